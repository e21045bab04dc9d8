/*
 * Turns the text of a show script into a list of commands, or into one message about the first
 * line it cannot accept. parse_script walks the text line by line, splits a line into a word and
 * the rest, and checks the rest by what that word needs. A bad line ends the walk, and the
 * commands gathered before it are dropped, so a caller gets the whole script or an error.
 */
#include "host/script.h"

#include <charconv>

namespace zorvia_host {

namespace {

std::string_view trim(std::string_view s) {
  // The carriage return is trimmed too, so a script with CRLF line ends reads the same as one with
  // LF.
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

std::optional<long> whole_number(std::string_view s, long min, long max) {
  long value = 0;
  // from_chars skips no blanks and takes no plus sign, and stopping before the end counts as
  // failure: "+3", "3x" and "" give nothing, as does a value too large for long.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || value < min || value > max) return std::nullopt;
  return value;
}

}  // namespace

ScriptParse parse_script(std::string_view text) {
  using K = ScriptCommand::Kind;
  ScriptParse out;
  int line_no = 0;
  std::size_t at = 0;
  // When at equals the size, one more pass reads an empty last line and skips it; at then lies
  // past the end and the loop stops.
  while (at <= text.size() && out.error.empty()) {
    auto end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = trim(text.substr(at, end - at));
    at = end + 1;
    ++line_no;
    if (line.empty() || line[0] == '#') continue;
    const auto space = line.find_first_of(" \t");
    const std::string_view word = line.substr(0, space);
    // substr at npos would throw, so a word alone gets an empty argument. Blanks inside the
    // argument stay: "open my deck.pptx" gives "my deck.pptx".
    const std::string_view arg = space == std::string_view::npos ? std::string_view{} : trim(line.substr(space));
    const auto fail = [&](const std::string& why) { out.error = "line " + std::to_string(line_no) + ": " + why; };
    ScriptCommand c;
    c.line = line_no;
    struct Simple {
      std::string_view word;
      K kind;
    };
    static constexpr Simple kNoArgument[] = {{"edit", K::edit}, {"show", K::show}, {"next", K::next},
                                             {"prev", K::prev}, {"end", K::end},   {"quit", K::quit}};
    bool found = false;
    for (const auto& s : kNoArgument) {
      if (word != s.word) continue;
      found = true;
      c.kind = s.kind;
      if (!arg.empty()) fail("\"" + std::string(word) + "\" takes no argument (got \"" + std::string(arg) + "\")");
    }
    if (!found) {
      if (word == "open" || word == "await" || word == "click") {
        c.kind = word == "open" ? K::open : word == "await" ? K::await_file : K::click;
        c.text = arg;
        if (arg.empty()) fail("\"" + std::string(word) + "\" needs " + (word == "click" ? "a control id" : "a file"));
      } else if (word == "goto" || word == "wait") {
        c.kind = word == "goto" ? K::go_to : K::wait;
        // Slides count from 1, so "goto 0" is refused, while "wait 0" is accepted.
        const auto n = word == "goto" ? whole_number(arg, 1, 32767) : whole_number(arg, 0, 3600000);
        if (!n) {
          fail(word == "goto" ? "\"goto\" needs a slide number from 1 (got \"" + std::string(arg) + "\")"
                              : "\"wait\" needs milliseconds from 0 to 3600000 (got \"" + std::string(arg) + "\")");
        } else {
          c.number = *n;
        }
      } else if (word == "answer") {
        c.kind = K::answer;
        if (arg == "save") c.answer = platform::office::SaveAnswer::save;
        else if (arg == "discard") c.answer = platform::office::SaveAnswer::discard;
        else if (arg == "cancel") c.answer = platform::office::SaveAnswer::cancel;
        else fail("\"answer\" takes save, discard or cancel (got \"" + std::string(arg) + "\")");
      } else {
        fail("unknown command \"" + std::string(word) + "\"");
      }
    }
    if (out.error.empty()) out.commands.push_back(std::move(c));
  }
  if (!out.error.empty()) out.commands.clear();
  return out;
}

}  // namespace zorvia_host
