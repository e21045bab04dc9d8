// CSV name lists and the texts of cells.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/profile/text_encoding.h"
#include "platform/spreadsheet/import.h"
#include "platform/spreadsheet/import_detail.h"
#include "platform/system/huge_pages.h"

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

// The first row and the first column of a sheet's used range.
std::pair<std::uint32_t, std::uint32_t> used_range_corner(const SheetCells& sheet) {
  std::uint32_t first_row = UINT32_MAX;
  std::uint32_t first_column = UINT32_MAX;
  for (const CellText& c : sheet.cells) {
    first_row = std::min(first_row, c.row);
    first_column = std::min(first_column, c.column);
  }
  return {first_row, first_column};
}

}  // namespace

std::optional<std::string> decode_csv_text(std::string bytes) {
  const std::string_view view = bytes;
  if (view.size() >= 2 && view[0] == '\xFF' && view[1] == '\xFE') return utf16_to_utf8(view.substr(2), Order::little);
  if (view.size() >= 2 && view[0] == '\xFE' && view[1] == '\xFF') return utf16_to_utf8(view.substr(2), Order::big);
  // A NUL byte belongs to no 8-bit text: UTF-16, or no text at all.
  if (view.find('\0') != std::string_view::npos) {
    const auto order = unmarked_utf16(view);
    if (!order) return std::nullopt;
    return utf16_to_utf8(view, *order);
  }
  const std::size_t mark = view.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  // UTF-8 text is the list itself: kept where it lies, not copied.
  if (profile::detail::is_valid_utf8(view.substr(mark))) {
    bytes.erase(0, mark);
    return bytes;
  }
  return profile::detail::gb18030_to_utf8_strict(view.substr(mark));
}

namespace {

// The field that begins at `at` of a line, up to the next ","; `at` is
// left on that "," or at the line's end. A field that begins with a double
// quote closed on the same line is a quoted field: it may hold commas, a
// doubled quote stands for one, and what follows the closing quote is kept.
// A quote not closed on its line is an ordinary character.
// The field is told by where it lies in the line, so a field of any length
// is measured before anything is copied.
struct Field {
  std::string_view quoted;  // between the quotes, a quote still doubled
  std::string_view rest;    // up to the comma

  bool blank() const { return quoted.find_first_not_of(' ') == std::string_view::npos && spaces_only(rest); }
  // How many characters the field holds, counted up to one past `limit`.
  std::size_t characters_up_to(std::size_t limit) const;
  std::string text() const {
    std::string out;
    out.reserve(quoted.size() + rest.size());
    for (std::size_t i = 0; i < quoted.size(); ++i) {
      out += quoted[i];
      if (quoted[i] == '"') ++i;  // a doubled quote
    }
    out.append(rest);
    return out;
  }

 private:
  static bool spaces_only(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }
};

Field read_field(std::string_view line, std::size_t& at) {
  Field field;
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
    field.quoted = line.substr(at + 1, close - at - 1);
    at = close + 1;
  } else if (line.compare(at, 2, "'=") == 0 || line.compare(at, 2, "'+") == 0 || line.compare(at, 2, "'-") == 0 ||
             line.compare(at, 2, "'@") == 0) {
    ++at;  // the apostrophe an export put before a formula character
  }
  const std::size_t comma = std::min(line.find(',', at), line.size());
  field.rest = line.substr(at, comma - at);
  at = comma;
  return field;
}

}  // namespace

namespace {

// How many characters a name of UTF-8 text holds, counted up to one past
// `limit`.
std::size_t characters_up_to(std::string_view name, std::size_t limit) {
  std::size_t count = 0;
  for (const char c : name) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++count > limit) break;
  }
  return count;
}

std::size_t Field::characters_up_to(std::size_t limit) const {
  // Each doubled quote stands for one character.
  std::size_t count = 0;
  for (std::size_t i = 0; i < quoted.size() && count <= limit; ++i) {
    if ((static_cast<unsigned char>(quoted[i]) & 0xC0) != 0x80) ++count;
    if (quoted[i] == '"') ++i;
  }
  if (count > limit) return count;
  return count + spreadsheet::characters_up_to(rest, limit - count);
}

ReadResult name_too_long(std::uint64_t row) {
  return {false, kListRefused,
          "第 " + std::to_string(row) + " 行的姓名超过 " + std::to_string(kMaxNameChars) + " 个字符"};
}

ReadResult too_many_names() {
  return {false, kListRefused, "名单超过 " + std::to_string(kMaxNames) + " 个姓名"};
}

}  // namespace

ReadResult read_csv_names(std::string_view text, std::vector<std::string>& names, const std::stop_token& stop) {
  // Lines end at LF, with or without a CR before it, mixed in one text; a
  // name is the first field of its line, so it never holds a line break.
  // Room for a name on every line, up to as many as a list may hold, laid
  // out once.
  std::vector<std::string> found;
  system::reserve_in_huge_pages(
      found, std::min<std::size_t>(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')), kMaxNames));
  std::uint64_t row = 1;
  std::size_t at = text.find('\n');  // the header is never a name
  while (at != std::string_view::npos && at + 1 < text.size()) {
    if (stop.stop_requested()) return {false, kReadCancelled, "读取已取消"};
    ++at;
    ++row;
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::size_t in_line = 0;
    const Field first = read_field(line, in_line);
    if (!first.blank()) {
      if (first.characters_up_to(kMaxNameChars) > kMaxNameChars) return name_too_long(row);
      if (found.size() == kMaxNames) return too_many_names();
      found.push_back(first.text());
    }
    at = end < text.size() ? end : std::string_view::npos;
  }
  // A list of mostly empty lines keeps no room for the names it lacks.
  if (found.capacity() > 2 * found.size()) found.shrink_to_fit();
  names = std::move(found);
  return {};
}

std::vector<std::string> csv_names(std::string_view text) {
  std::vector<std::string> names;
  (void)read_csv_names(text, names);
  return names;
}

ReadResult check_names_column(const SheetCells& sheet) {
  const auto [first_row, first_column] = used_range_corner(sheet);
  std::size_t count = 0;
  for (const CellText& c : sheet.cells) {
    if (c.row <= first_row || c.column != first_column || blank(c.text.view())) continue;
    if (characters_up_to(c.text.view(), kMaxNameChars) > kMaxNameChars) return name_too_long(std::uint64_t{c.row} + 1);
    if (++count > kMaxNames) return too_many_names();
  }
  return {};
}

std::vector<std::string> sheet_names_column(const SheetCells& sheet) {
  if (sheet.cells.empty()) return {};
  const auto corner = used_range_corner(sheet);
  const auto is_name = [&](const CellText& c) {
    return c.row > corner.first && c.column == corner.second && !blank(c.text.view());
  };
  // Counted first, so a long list is laid out once rather than moved as it grows.
  std::vector<std::string> names;
  system::reserve_in_huge_pages(names,
                                static_cast<std::size_t>(std::count_if(sheet.cells.begin(), sheet.cells.end(), is_name)));
  for (const CellText& c : sheet.cells) {
    if (is_name(c)) names.push_back(c.text.str());
  }
  return names;
}

namespace {

// Where the first line break stands in `text`, or its size.
std::size_t line_end(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
  return i;
}

}  // namespace

bool holds_name(std::string_view text) { return !blank(text.substr(0, line_end(text))); }

void end_names_at_line_breaks(std::vector<std::string>& names) {
  // In one pass, each name looked at once: those kept move up in order.
  std::size_t kept = 0;
  for (std::string& name : names) {
    const std::size_t end = line_end(name);
    if (blank(std::string_view(name).substr(0, end))) continue;
    name.resize(end);
    if (&names[kept] != &name) names[kept] = std::move(name);
    ++kept;
  }
  names.erase(names.begin() + static_cast<std::ptrdiff_t>(kept), names.end());
}

namespace detail {

void NamesColumn::reserve(std::size_t cells) {
  system::reserve_in_huge_pages(rows_, cells);
  system::reserve_in_huge_pages(texts_, cells);
}

void NamesColumn::add(std::uint32_t row, std::uint32_t column, std::string text) {
  first_row_ = std::min(first_row_, row);
  if (column > column_) return;
  if (column < column_) {
    column_ = column;
    rows_.clear();
    texts_.clear();
    in_order_ = true;
  }
  if (!rows_.empty() && row < rows_.back()) in_order_ = false;
  rows_.push_back(row);
  texts_.push_back(std::move(text));
}

ReadResult NamesColumn::finish(std::vector<std::string>& names) {
  // Rows stand in order in any sheet a spreadsheet program wrote; cells of
  // one row keep the order they were read in.
  std::vector<std::size_t> order;
  if (!in_order_) {
    order.resize(rows_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return rows_[a] < rows_[b]; });
  }
  std::vector<std::string> found;
  std::size_t count = 0;
  for (std::size_t k = 0; k < rows_.size(); ++k) {
    const std::size_t i = in_order_ ? k : order[k];
    if (rows_[i] <= first_row_ || blank(texts_[i])) continue;
    if (characters_up_to(texts_[i], kMaxNameChars) > kMaxNameChars) return name_too_long(std::uint64_t{rows_[i]} + 1);
    if (count == kMaxNames) return too_many_names();
    // In order, a name moves to where it stands among the names, never
    // past its own place.
    if (!in_order_) found.push_back(std::move(texts_[i]));
    else if (count != i) texts_[count] = std::move(texts_[i]);
    ++count;
  }
  const std::size_t kept = rows_.size();
  if (in_order_) {
    texts_.resize(count);
    found = std::move(texts_);
  }
  // A column of mostly blank cells keeps no room for the names it lacks.
  if (kept > 2 * count) found.shrink_to_fit();
  names = std::move(found);
  return {};
}

ReadResult too_many_sheets() {
  return {false, kListRefused, "工作簿的工作表超过 " + std::to_string(kMaxSheets) + " 个"};
}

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
