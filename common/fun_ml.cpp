/*
 * Measures and cuts UTF-8 text, takes document names out of window titles, and starts programs or
 * opens targets with a log line on failure. The character walks step by sequence_length, which
 * returns at least 1, so malformed bytes cannot stall them. Both title functions work on a copy,
 * strip the decorations with remove_all and then take off what encloses the name.
 */
#include "common/fun_ml.h"

#include "common/ppt_open_check.h"
#include "platform/database/database.h"
#include "platform/services/services.h"

namespace common {

std::string trim_line_end(std::string& text) {
  // The explicit length 3 keeps the NUL in the search set; without it the literal would end after
  // the line feed.
  const auto cut = text.find_first_of(std::string_view("\r\n\0", 3));
  if (cut != std::string::npos) text.erase(cut);
  return text;
}

namespace {

// Bytes of the UTF-8 sequence starting at text[i]; 1 for a byte that starts
// no valid sequence.
std::size_t sequence_length(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t n = 1;
  if (lead >= 0xF0 && lead <= 0xF4) n = 4;
  else if (lead >= 0xE0) n = lead <= 0xEF ? 3 : 1;
  else if (lead >= 0xC2) n = 2;
  // A sequence cut off by the end of the text counts as a single byte, so the loop below never
  // reads past the end.
  if (n == 1 || i + n > text.size()) return 1;
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

// Byte offset of the start of the last character (text not empty).
std::size_t last_char_start(std::string_view text) {
  std::size_t start = 0;
  // Has to walk from the front, since only a forward pass tells a stray continuation byte from
  // part of a character.
  for (std::size_t i = 0; i < text.size(); i += sequence_length(text, i)) start = i;
  return start;
}

// The text without its first and its last character; empty when fewer
// than two characters are there.
std::string drop_first_and_last(std::string_view text) {
  if (text_length(text) < 2) return {};
  const std::size_t first_end = sequence_length(text, 0);
  const std::size_t last = last_char_start(text);
  // A lone four-byte character has text_length 2 and passes the test above; here last is 0 and
  // first_end is 4, so the result is still empty.
  return last > first_end ? std::string(text.substr(first_end, last - first_end)) : std::string();
}

std::string_view trim_spaces(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::size_t text_length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = sequence_length(text, i);
    units += n == 4 ? 2 : 1;
    i += n;
  }
  return units;
}

char32_t char_at(std::string_view text, std::size_t n) {
  if (n < 1) return 0;
  std::size_t position = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = sequence_length(text, i);
    position += len == 4 ? 2 : 1;
    // Reached at the first character whose end covers n, so both positions of a four-byte
    // character give the same value.
    if (position >= n) {
      const auto lead = static_cast<unsigned char>(text[i]);
      if (len == 1) return lead < 0x80 ? char32_t(lead) : U'\uFFFD';
      // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
      // four. Each following byte then adds six bits.
      char32_t c = lead & (0x7F >> len);
      for (std::size_t k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
      return c;
    }
    i += len;
  }
  return 0;
}

bool start_logged(platform::Services& s, const std::filesystem::path& program, const std::vector<std::string>& args) {
  const auto started = s.launcher().start_program(program, args);
  if (!started) s.log().error("could not start " + program.string() + ": " + started.message);
  return started.ok;
}

bool open_logged(platform::Services& s, std::string_view target) {
  const auto opened = s.launcher().open_with_desktop(target);
  if (!opened) s.log().error("could not open " + std::string(target) + ": " + opened.message);
  return opened.ok;
}

bool remove_all(std::string& text, std::string_view what) {
  // An empty search text is found at every position without moving forward, so the loop below
  // would never end.
  if (what.empty()) return false;
  bool removed = false;
  std::string out;
  std::size_t from = 0;
  // The search goes on in the untouched source, so a match formed by joining the remains is not
  // removed: taking "ab" out of "aabb" leaves "ab".
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, from)) {
    out.append(text, from, at - from);
    from = at + what.size();
    removed = true;
  }
  if (!removed) return false;
  out.append(text, from);
  text = std::move(out);
  return true;
}

std::string show_title_to_name(std::string_view title) {
  const auto& d = TitleDecorations.slide_show;
  std::string text(title);
  // The older title form wraps the newer one: "...[PowerPoint 幻灯片放映 - [name]]";
  // its closing bracket goes with it.
  if (remove_all(text, d[0]) && !text.empty()) text.erase(last_char_start(text));
  for (std::size_t i = 1; i < d.size(); ++i) remove_all(text, d[i]);
  // Takes off one character at each end, whatever it is: "[Q3 report.pptx]" becomes "Q3
  // report.pptx".
  return drop_first_and_last(text);
}

std::string edit_title_to_name(std::string_view title) {
  const auto& d = TitleDecorations.editing;
  std::string text(title);
  for (std::size_t i = 0; i < 3; ++i) remove_all(text, d[i]);
  // Only one of the PowerPoint forms is taken away.
  if (!remove_all(text, d[3]) && !remove_all(text, d[4])) remove_all(text, d[5]);
  for (std::size_t i = 6; i < d.size(); ++i) remove_all(text, d[i]);
  std::string_view t = trim_spaces(text);
  // Comparing bytes is enough here, as an ASCII bracket never occurs inside a multi-byte UTF-8
  // sequence. Only one enclosing pair goes, and the spaces inside it are trimmed afterwards.
  if (t.size() >= 2 && t.front() == '[' && t.back() == ']') t = t.substr(1, t.size() - 2);
  return std::string(trim_spaces(t));
}

std::string db_connection_text(const platform::Services& s) {
  return platform::database::make_connection_text(s.install_file("testData.db"));
}

}  // namespace common
