#include "platform/profile/ini_text.h"

#include <cstring>

#include "platform/profile/ini_document.h"
#include "platform/profile/text_encoding.h"

namespace platform::profile::detail {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::size_t npos = std::string_view::npos;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::optional<IniText> IniText::of(std::string_view bytes) {
  IniText text(bytes);
  if (!is_valid_utf8(text.body_)) return std::nullopt;
  return text;
}

IniText IniText::of_utf8(std::string_view bytes) { return IniText(bytes); }

IniText::IniText(std::string_view bytes) {
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) bom_ = kUtf8Bom.size();
  body_ = bytes.substr(bom_);
  // New lines take the line end of the file's first line that has one.
  if (const std::size_t lf = body_.find('\n'); lf != npos && lf > 0 && body_[lf - 1] == '\r') newline_ = "\r\n";
}

IniText::Line IniText::line_at(std::size_t at) const {
  Line line;
  line.begin = at;
  const std::size_t lf = body_.find('\n', at);
  if (lf == npos) {
    line.raw = body_.substr(at);
    line.end = body_.size();
    return line;
  }
  std::size_t raw_end = lf;
  if (raw_end > at && body_[raw_end - 1] == '\r') --raw_end;
  line.raw = body_.substr(at, raw_end - at);
  line.end = lf + 1;
  line.has_eol = true;
  return line;
}

std::size_t IniText::find_header(std::size_t from, std::string_view section, bool any) const {
  // Only a line whose first non-blank character is "[" can be a header, so
  // the search jumps from "[" to "[" rather than looking at every line.
  const char* const data = body_.data();
  std::size_t at = from;
  while (at < body_.size()) {
    const void* hit = std::memchr(data + at, '[', body_.size() - at);
    if (hit == nullptr) return npos;
    const std::size_t bracket = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
    std::size_t begin = bracket;
    while (begin > from && is_blank(data[begin - 1])) --begin;
    const bool first_on_line = begin == 0 || data[begin - 1] == '\n';
    if (!first_on_line) {
      at = bracket + 1;
      continue;
    }
    const Line line = line_at(begin);
    const LineShape shape = line_shape(line.raw);
    if (shape.kind == LineShape::Kind::header && (any || names_equal(shape.name, section))) return begin;
    at = line.end;
  }
  return npos;
}

std::optional<std::string_view> IniText::find(std::string_view section, std::string_view key) const {
  key = trim(key);
  const std::size_t header = find_header(0, trim(section));
  if (header == npos || key.empty()) return std::nullopt;
  for (std::size_t at = line_at(header).end; at < body_.size();) {
    const Line line = line_at(at);
    const LineShape shape = line_shape(line.raw);
    if (shape.kind == LineShape::Kind::header) break;
    if (shape.kind == LineShape::Kind::key && names_equal(shape.name, key)) return value_text(shape.value);
    at = line.end;
  }
  return std::nullopt;
}

bool IniText::set(std::string& bytes, std::string_view section, std::string_view key, std::string_view value) {
  section = trim(section);
  key = trim(key);
  std::string replacement;
  std::size_t from = 0;   // offset in body_ of the bytes replaced
  std::size_t count = 0;  // how many are replaced
  const std::size_t header = find_header(0, section);
  if (header == npos) {
    from = body_.size();
    if (!body_.empty() && body_.back() != '\n') replacement += newline_;
    replacement.append("[").append(section).append("]").append(newline_);
    replacement.append(key).append("=").append(value).append(newline_);
  } else {
    // A new key goes after the last non-blank line of the section, so blank
    // lines before the next section stay where they are.
    Line last = line_at(header);
    bool found = false;
    for (std::size_t at = last.end; at < body_.size();) {
      const Line line = line_at(at);
      const LineShape shape = line_shape(line.raw);
      if (shape.kind == LineShape::Kind::header) break;
      if (shape.kind == LineShape::Kind::key && names_equal(shape.name, key)) {
        // Keep the key as the file spells it.
        replacement.append(shape.name).append("=").append(value);
        if (replacement == line.raw) return false;
        from = line.begin;
        count = line.raw.size();
        found = true;
        break;
      }
      if (shape.kind != LineShape::Kind::blank) last = line;
      at = line.end;
    }
    if (!found) {
      from = last.end;
      if (!last.has_eol) replacement += newline_;
      replacement.append(key).append("=").append(value).append(newline_);
    }
  }
  bytes.replace(bom_ + from, count, replacement);
  *this = IniText(bytes);
  return true;
}

void IniText::erase(std::string& bytes, std::size_t from, std::size_t count) {
  bytes.erase(bom_ + from, count);
  *this = IniText(bytes);
}

bool IniText::remove_key(std::string& bytes, std::string_view section, std::string_view key) {
  key = trim(key);
  const std::size_t header = find_header(0, trim(section));
  if (header == npos || key.empty()) return false;
  // Every copy of the key goes, so a duplicate cannot surface after a delete.
  bool changed = false;
  for (std::size_t at = line_at(header).end; at < body_.size();) {
    const Line line = line_at(at);
    const LineShape shape = line_shape(line.raw);
    if (shape.kind == LineShape::Kind::header) break;
    if (shape.kind == LineShape::Kind::key && names_equal(shape.name, key)) {
      erase(bytes, line.begin, line.end - line.begin);
      changed = true;
      continue;  // the next line now starts at the same offset
    }
    at = line.end;
  }
  return changed;
}

bool IniText::remove_section(std::string& bytes, std::string_view section) {
  section = trim(section);
  // Every section of that name goes, so a later duplicate cannot surface.
  bool changed = false;
  for (std::size_t header = find_header(0, section); header != npos; header = find_header(header, section)) {
    const std::size_t next = find_header(line_at(header).end, {}, true);
    erase(bytes, header, (next == npos ? body_.size() : next) - header);
    changed = true;
  }
  return changed;
}

}  // namespace platform::profile::detail
