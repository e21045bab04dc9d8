// CSV name lists and the texts of cells.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile/text_encoding.h"
#include "platform/spreadsheet/import.h"
#include "platform/spreadsheet/import_detail.h"

namespace platform::spreadsheet {

namespace {

// UTF-16LE to UTF-8; a lone surrogate becomes U+FFFD, an odd last byte is
// dropped.
std::string utf16le_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  auto unit = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8);
  };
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

bool blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

std::string decode_csv_text(std::string_view bytes) {
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return utf16le_to_utf8(bytes.substr(2));
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  if (profile::detail::is_valid_utf8(bytes)) return std::string(bytes);
  return profile::detail::gb18030_to_utf8(bytes);
}

namespace {

// Reads the field at `at` up to the next "," or line end (left at `at`). A
// field that begins with a double quote runs to its closing quote, with
// doubled quotes read as one; what follows the closing quote is kept.
std::string read_field(std::string_view text, std::size_t& at, std::string_view eol) {
  std::string field;
  if (at < text.size() && text[at] == '"') {
    ++at;
    while (at < text.size()) {
      if (text[at] == '"') {
        if (at + 1 < text.size() && text[at + 1] == '"') {
          field += '"';
          at += 2;
          continue;
        }
        ++at;
        break;
      }
      field += text[at++];
    }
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
    if (c.row > first_row && c.column == first_column && !blank(c.text)) names.push_back(c.text);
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
