/*
 * Splits INI bytes into lines, classifies each one and rebuilds the file from them. `parse` fixes
 * the encoding and line end for the whole document, then `classify` gives every line its raw bytes
 * and a trimmed UTF-8 name and value. Lookups compare those decoded names, while `bytes` joins
 * only the raw parts, so an edit must replace a line through `classify` to keep both in step.
 * Sections are not stored as objects: they are index ranges that `find_header` and `section_end`
 * work out on each call, and an insert or erase makes earlier indexes stale.
 */
#include "platform/profile/ini_document.h"

#include <algorithm>

#include "platform/profile/text_encoding.h"

namespace platform::profile::detail {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::size_t npos = std::string::npos;

// Line feed is missing because `parse` has already split on it. A stray CR counts as blank, so it
// drops out of names and values but stays in the raw bytes.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

namespace {

bool has_line_break_or_nul(std::string_view text) {
  // The explicit length 3 keeps the NUL in the search set; built from the bare literal, the view
  // would end before it.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace

bool valid_section(std::string_view section) {
  const std::string_view name = trim(section);
  // The line break test looks at the untrimmed text, since `trim` would strip a CR at either end
  // and hide it.
  return !name.empty() && !has_line_break_or_nul(section) && name.find(']') == std::string_view::npos &&
         is_valid_utf8(section);
}

bool valid_key(std::string_view key) {
  const std::string_view name = trim(key);
  return !name.empty() && !has_line_break_or_nul(key) && name.find('=') == std::string_view::npos &&
         name.front() != '[' && name.front() != ';' && is_valid_utf8(key);
}

bool valid_value(std::string_view value) { return !has_line_break_or_nul(value) && is_valid_utf8(value); }

bool names_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// The order of the tests decides mixed lines: ";a=b" is a comment, and "[a=b" without a "]" stays
// `other` instead of becoming a key. Text after the "]" is ignored, so "[ Main ] x" is a header
// named "Main". A line "=5" is a key line with an empty name.
LineShape line_shape(std::string_view text) {
  text = trim(text);
  LineShape shape;
  if (text.empty()) {
    shape.kind = LineShape::Kind::blank;
  } else if (text.front() == ';') {
    shape.kind = LineShape::Kind::comment;
  } else if (text.front() == '[') {
    // A header without "]" is no header; the line is kept as it stands.
    const std::size_t close = text.find(']');
    if (close != npos) {
      shape.kind = LineShape::Kind::header;
      shape.name = trim(text.substr(1, close - 1));
    }
  } else if (const std::size_t eq = text.find('='); eq != npos) {
    shape.kind = LineShape::Kind::key;
    shape.name = trim(text.substr(0, eq));
    shape.value = trim(text.substr(eq + 1));
  }
  return shape;
}

// The cut comes before the trim, so blanks that stood just before the NUL go too.
std::string_view value_text(std::string_view value) { return trim(value.substr(0, value.find('\0'))); }

IniDocument::Line IniDocument::classify(std::string raw, std::string eol, Encoding encoding) {
  Line line;
  line.raw = std::move(raw);
  line.eol = std::move(eol);
  // Parse the decoded text: in GB18030 the bytes of "[", "]" can occur inside
  // a Chinese character.
  const std::string decoded = encoding == Encoding::utf8 ? std::string() : gb18030_to_utf8(line.raw);
  // The shape's views point into `line.raw` or the local `decoded`, so name and value are copied
  // into the line's own strings before returning.
  const LineShape shape =
      line_shape(encoding == Encoding::utf8 ? std::string_view(line.raw) : std::string_view(decoded));
  line.kind = shape.kind;
  line.name = shape.name;
  line.value = shape.value;
  return line;
}

IniDocument IniDocument::parse(std::string_view bytes) {
  IniDocument doc;
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    doc.bom_ = kUtf8Bom;
    bytes.remove_prefix(kUtf8Bom.size());
  }
  // Tested after the byte order mark is removed and once for all lines; plain ASCII counts as
  // UTF-8.
  doc.encoding_ = is_valid_utf8(bytes) ? Encoding::utf8 : Encoding::gb18030;
  doc.lines_.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
  bool newline_known = false;
  while (!bytes.empty()) {
    // "a=1\r\nb" gives the line "a=1" with end "\r\n" and the line "b" with an empty end. A final
    // line feed adds no empty line after it.
    const std::size_t lf = bytes.find('\n');
    std::string_view raw = lf == npos ? bytes : bytes.substr(0, lf);
    std::string_view eol = lf == npos ? "" : "\n";
    if (lf != npos && !raw.empty() && raw.back() == '\r') {
      raw.remove_suffix(1);
      eol = "\r\n";
    }
    // The first line end found becomes the one for new lines; in a mixed file the existing lines
    // keep their own.
    if (!newline_known && !eol.empty()) {
      doc.newline_ = eol;
      newline_known = true;
    }
    doc.lines_.push_back(classify(std::string(raw), std::string(eol), doc.encoding_));
    bytes.remove_prefix(lf == npos ? bytes.size() : lf + 1);
  }
  return doc;
}

std::string IniDocument::bytes() const {
  std::string out = bom_;
  for (const Line& line : lines_) {
    out += line.raw;
    out += line.eol;
  }
  return out;
}

std::string IniDocument::bytes_to_store() {
  std::string out = bytes();
  // A GB18030 file stays GB18030 while it is recognisable as such. Once a
  // change removed its last bytes that UTF-8 cannot hold, it would read as
  // UTF-8 and garble every Chinese value: it is then written whole in UTF-8,
  // which reads back exactly what the file held.
  if (encoding_ == Encoding::gb18030 && is_valid_utf8(out)) {
    convert_to_utf8();
    out = bytes();
  }
  return out;
}

std::vector<std::string> IniDocument::sections() const {
  std::vector<std::string> names;
  for (const Line& line : lines_) {
    if (line.kind == Kind::header) names.push_back(line.name);
  }
  return names;
}

void IniDocument::convert_to_utf8() {
  if (encoding_ == Encoding::utf8) return;
  for (Line& line : lines_) line = classify(gb18030_to_utf8(line.raw), std::move(line.eol), Encoding::utf8);
  encoding_ = Encoding::utf8;
}

std::size_t IniDocument::find_header(std::string_view section) const {
  section = trim(section);
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Kind::header && names_equal(lines_[i].name, section)) return i;
  }
  return npos;
}

// `header` must be a real index: npos + 1 wraps to 0, so callers test for npos first.
std::size_t IniDocument::section_end(std::size_t header) const {
  std::size_t i = header + 1;
  while (i < lines_.size() && lines_[i].kind != Kind::header) ++i;
  return i;
}

std::optional<std::string> IniDocument::find(std::string_view section, std::string_view key) const {
  key = trim(key);
  const std::size_t header = find_header(section);
  // Without the empty-key test, a blank key would match a line such as "=5".
  if (header == npos || key.empty()) return std::nullopt;
  const std::size_t end = section_end(header);
  for (std::size_t i = header + 1; i < end; ++i) {
    const Line& line = lines_[i];
    if (line.kind == Kind::key && names_equal(line.name, key)) {
      return std::string(value_text(line.value));
    }
  }
  return std::nullopt;
}

// Repeated keys are all listed, whereas `find` answers with the first one only.
std::vector<Entry> IniDocument::entries(std::string_view section) const {
  std::vector<Entry> result;
  const std::size_t header = find_header(section);
  if (header == npos) return result;
  const std::size_t end = section_end(header);
  for (std::size_t i = header + 1; i < end; ++i) {
    const Line& line = lines_[i];
    if (line.kind != Kind::key || line.name.empty()) continue;
    result.push_back({line.name, std::string(value_text(line.value))});
  }
  return result;
}

std::optional<std::string> IniDocument::encode(std::string_view text) const {
  if (encoding_ == Encoding::utf8) return std::string(text);
  return utf8_to_gb18030(text);
}

// Without this, text appended after an unterminated last line would run into it, as in "b=2[New]".
void IniDocument::end_last_line() {
  if (!lines_.empty() && lines_.back().eol.empty()) lines_.back().eol = newline_;
}

std::optional<bool> IniDocument::set(std::string_view section, std::string_view key, std::string_view value) {
  section = trim(section);
  key = trim(key);
  const std::size_t header = find_header(section);
  if (header == npos) {
    const auto header_raw = encode("[" + std::string(section) + "]");
    const auto key_raw = encode(std::string(key) + "=" + std::string(value));
    // Both lines are encoded before anything is touched, so a failure leaves the document
    // unchanged.
    if (!header_raw || !key_raw) return std::nullopt;
    end_last_line();
    lines_.push_back(classify(*header_raw, newline_, encoding_));
    lines_.push_back(classify(*key_raw, newline_, encoding_));
    return true;
  }
  const std::size_t end = section_end(header);
  // With the header at 0, "a=1" at 1, a blank at 2 and the next header at 3, this ends at 2. If
  // the section holds only blank lines, the key goes directly below the header.
  std::size_t insert_at = header + 1;
  for (std::size_t i = header + 1; i < end; ++i) {
    Line& line = lines_[i];
    if (line.kind == Kind::key && names_equal(line.name, key)) {
      // Keep the key as the file spells it.
      const auto raw = encode(line.name + "=" + std::string(value));
      if (!raw) return std::nullopt;
      // The whole line is compared, not just the value: setting "a = 1" to 1 rewrites it as "a=1"
      // and reports a change.
      if (*raw == line.raw) return false;
      line = classify(*raw, line.eol, encoding_);
      return true;
    }
    if (line.kind != Kind::blank) insert_at = i + 1;
  }
  // A new key goes after the last non-blank line of the section, so blank
  // lines before the next section stay where they are.
  const auto raw = encode(std::string(key) + "=" + std::string(value));
  if (!raw) return std::nullopt;
  // `insert_at` is at least `header + 1`, so the line before it exists. Its end is empty only when
  // it is the file's last line.
  if (lines_[insert_at - 1].eol.empty()) lines_[insert_at - 1].eol = newline_;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at), classify(*raw, newline_, encoding_));
  return true;
}

bool IniDocument::remove_key(std::string_view section, std::string_view key) {
  key = trim(key);
  const std::size_t header = find_header(section);
  if (header == npos || key.empty()) return false;
  const std::size_t end = section_end(header);
  const auto first = lines_.begin() + static_cast<std::ptrdiff_t>(header + 1);
  const auto last = lines_.begin() + static_cast<std::ptrdiff_t>(end);
  // Every copy of the key goes, so a duplicate cannot surface after a delete.
  const auto kept = std::remove_if(first, last, [&](const Line& line) {
    return line.kind == Kind::key && names_equal(line.name, key);
  });
  // `remove_if` has only moved the kept lines forward; the leftovers from `kept` to `last` must
  // still be erased.
  if (kept == last) return false;
  lines_.erase(kept, last);
  return true;
}

bool IniDocument::remove_section(std::string_view section) {
  // Every section of that name goes, so a later duplicate cannot surface.
  bool changed = false;
  // The search restarts from the top because the erase shifted the indexes. Each round removes at
  // least the header, so the loop ends.
  for (std::size_t header = find_header(section); header != npos; header = find_header(section)) {
    const std::size_t end = section_end(header);
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(end));
    changed = true;
  }
  return changed;
}

}  // namespace platform::profile::detail
