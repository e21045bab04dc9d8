// CSV name lists and the texts of cells.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile/text_encoding.h"
#include "platform/spreadsheet/import.h"
#include "platform/spreadsheet/import_detail.h"

namespace platform::spreadsheet {

namespace {

enum class Order { little, big };

std::uint32_t utf16_unit(std::string_view bytes, std::size_t i, Order order) {
  const auto b0 = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]));
  const auto b1 = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1]));
  return order == Order::little ? b0 | (b1 << 8) : (b0 << 8) | b1;
}

// UTF-16 to UTF-8; nothing when the text holds a NUL character or a lone
// surrogate, which no name list does. An odd last byte is dropped.
std::optional<std::string> utf16_to_utf8(std::string_view bytes, Order order) {
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](std::size_t i) { return utf16_unit(bytes, i, order); };
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const std::uint32_t u = unit(i);
    if (u == 0 || (u >= 0xDC00 && u <= 0xDFFF)) return std::nullopt;
    if (u >= 0xD800 && u <= 0xDBFF) {
      const std::uint32_t low = i + 3 < bytes.size() ? unit(i + 2) : 0;
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      detail::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
      i += 2;
      continue;
    }
    detail::append_utf8(out, u);
  }
  return out;
}

// UTF-16 without a mark shows in its first line break, LF at a code-unit
// position (0A 00 little-endian, 00 0A big-endian), whatever the header's
// script; or in a Latin first line: a zero byte in every second position,
// the first of each pair for big-endian, the second for little-endian.
std::optional<Order> unmarked_utf16(std::string_view bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    if (bytes[i] == '\n' && bytes[i + 1] == '\0') return Order::little;
    if (bytes[i] == '\0' && bytes[i + 1] == '\n') return Order::big;
  }
  for (const Order order : {Order::little, Order::big}) {
    const std::size_t zero = order == Order::little ? 1 : 0;
    std::size_t units = 0;
    bool all_zero = true;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2, ++units) {
      const std::uint32_t u = utf16_unit(bytes, i, order);
      if (u == '\n' || u == '\r') break;
      if (bytes[i + zero] != '\0' || u == 0) {
        all_zero = false;
        break;
      }
    }
    if (all_zero && units > 0) return order;
  }
  return std::nullopt;
}

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

std::optional<std::string> decode_csv_text(std::string_view bytes) {
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return utf16_to_utf8(bytes.substr(2), Order::little);
  if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') return utf16_to_utf8(bytes.substr(2), Order::big);
  // A NUL byte belongs to no 8-bit text: UTF-16, or no text at all.
  if (bytes.find('\0') != std::string_view::npos) {
    const auto order = unmarked_utf16(bytes);
    if (!order) return std::nullopt;
    return utf16_to_utf8(bytes, *order);
  }
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (profile::detail::is_valid_utf8(bytes)) return std::string(bytes);
  return profile::detail::gb18030_to_utf8_strict(bytes);
}

namespace {

// The field that begins at `at` of a line, up to the next ","; `at` is
// left on that "," or at the line's end. A field that begins with a double
// quote closed on the same line is a quoted field: it may hold commas, a
// doubled quote stands for one, and what follows the closing quote is kept.
// A quote not closed on its line is an ordinary character.
std::string read_field(std::string_view line, std::size_t& at) {
  std::string field;
  std::size_t close = std::string_view::npos;
  if (at < line.size() && line[at] == '"') {
    for (std::size_t i = at + 1; i < line.size(); ++i) {
      if (line[i] != '"') continue;
      if (i + 1 < line.size() && line[i + 1] == '"') {
        ++i;
        continue;
      }
      close = i;
      break;
    }
  }
  if (close != std::string_view::npos) {
    for (++at; at < close; ++at) {
      field += line[at];
      if (line[at] == '"') ++at;  // a doubled quote
    }
    at = close + 1;
  } else if (line.compare(at, 2, "'=") == 0 || line.compare(at, 2, "'+") == 0 || line.compare(at, 2, "'-") == 0 ||
             line.compare(at, 2, "'@") == 0) {
    ++at;  // the apostrophe an export put before a formula character
  }
  const std::size_t comma = std::min(line.find(',', at), line.size());
  field.append(line.substr(at, comma - at));
  at = comma;
  return field;
}

}  // namespace

namespace {

// `name` without the line end `eol` ("\r\n" or "\n"), also where taking one
// out brings a CR and an LF together.
std::string without_line_ends(std::string_view name, std::string_view eol) {
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    if (c == '\n' && (eol == "\n" || (!out.empty() && out.back() == '\r'))) {
      if (eol != "\n") out.pop_back();
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

std::vector<std::string> csv_names(std::string_view text) {
  // Lines end at CR LF when the text holds one (two or more lines), else at
  // LF; a name is the first field of its line, so it never holds a break.
  const std::string_view eol = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  std::vector<std::string> names;
  std::size_t at = text.find(eol);  // the header is never a name
  while (at != std::string_view::npos) {
    at += eol.size();
    if (at >= text.size()) break;
    const std::size_t end = std::min(text.find(eol, at), text.size());
    std::size_t in_line = 0;
    std::string first = read_field(text.substr(at, end - at), in_line);
    // Quotes taken out can join a lone CR to a lone LF; a name written back
    // into a list must still be one line.
    first = without_line_ends(first, eol);
    if (!blank(first)) names.push_back(std::move(first));
    at = end < text.size() ? end : std::string_view::npos;
  }
  return names;
}

std::vector<std::string> sheet_names_column(const SheetCells& sheet) {
  if (sheet.cells.empty()) return {};
  std::uint32_t first_row = UINT32_MAX;
  std::uint32_t first_column = UINT32_MAX;
  for (const CellText& c : sheet.cells) {
    first_row = std::min(first_row, c.row);
    first_column = std::min(first_column, c.column);
  }
  std::vector<std::string> names;
  for (const CellText& c : sheet.cells) {
    if (c.row > first_row && c.column == first_column && !blank(c.text.view())) names.push_back(c.text.str());
  }
  return names;
}

namespace detail {

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace detail

}  // namespace platform::spreadsheet
