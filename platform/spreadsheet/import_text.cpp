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

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD, an odd last byte is
// dropped.
std::string utf16_to_utf8(std::string_view bytes, Order order) {
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](std::size_t i) { return utf16_unit(bytes, i, order); };
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const std::uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      const std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        detail::append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    detail::append_utf8(out, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
  }
  return out;
}

// UTF-16 without a mark shows in its first line: a zero byte in every
// second position (the high byte of each character of a Latin header), the
// first of each pair for big-endian, the second for little-endian.
std::optional<Order> unmarked_utf16(std::string_view bytes) {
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

std::string decode_csv_text(std::string_view bytes) {
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return utf16_to_utf8(bytes.substr(2), Order::little);
  if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') return utf16_to_utf8(bytes.substr(2), Order::big);
  if (const auto order = unmarked_utf16(bytes)) return utf16_to_utf8(bytes, *order);
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (profile::detail::is_valid_utf8(bytes)) return std::string(bytes);
  return profile::detail::gb18030_to_utf8(bytes);
}

namespace {

// The closing quote of a quoted field that opens at `open`, when the field
// is one: closed on its own line, or on a later line right before a "," or
// a line end. A quote left open is then an ordinary character, so a stray
// quote cannot swallow the rest of the list.
std::optional<std::size_t> closing_quote(std::string_view text, std::size_t open, std::string_view eol) {
  std::size_t i = open + 1;
  while (i < text.size()) {
    if (text[i] != '"') {
      ++i;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '"') {
      i += 2;
      continue;
    }
    const std::size_t line_end = text.find(eol, open);
    if (line_end == std::string_view::npos || i < line_end) return i;
    const std::size_t after = i + 1;
    if (after == text.size() || text[after] == ',' || text.compare(after, eol.size(), eol) == 0) return i;
    return std::nullopt;
  }
  return std::nullopt;
}

// Reads the field at `at` up to the next "," or line end (left at `at`). A
// quoted field runs to its closing quote, with doubled quotes read as one;
// what follows the closing quote is kept.
std::string read_field(std::string_view text, std::size_t& at, std::string_view eol) {
  std::string field;
  const auto close = at < text.size() && text[at] == '"' ? closing_quote(text, at, eol) : std::nullopt;
  if (close) {
    for (++at; at < *close; ++at) {
      field += text[at];
      if (text[at] == '"') ++at;  // a doubled quote
    }
    at = *close + 1;
  } else if (text.compare(at, 2, "'=") == 0 || text.compare(at, 2, "'+") == 0 || text.compare(at, 2, "'-") == 0 ||
             text.compare(at, 2, "'@") == 0) {
    ++at;  // the apostrophe an export put before a formula character
  }
  while (at < text.size() && text[at] != ',' && text.compare(at, eol.size(), eol) != 0) field += text[at++];
  return field;
}

}  // namespace

std::vector<std::string> csv_names(std::string_view text) {
  // Lines end at CR LF when the text holds one (two or more lines), else at LF.
  const std::string_view eol = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  std::vector<std::string> names;
  std::size_t at = 0;
  bool header = true;
  while (at < text.size()) {
    std::string first = read_field(text, at, eol);
    while (at < text.size() && text[at] == ',') {
      ++at;
      (void)read_field(text, at, eol);
    }
    at = std::min(text.size(), at + eol.size());
    if (header) {
      header = false;
      continue;
    }
    if (!blank(first)) names.push_back(std::move(first));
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
