// .xlsx workbooks: the zip package with minizip, its parts with expat.
#include <unzip.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/export.h"
#include "platform/spreadsheet/import.h"
#include "platform/spreadsheet/import_detail.h"
#include "platform/system/huge_pages.h"
#include "platform/xml/inflated.h"
#include "platform/xml/xml.h"

namespace platform::spreadsheet {

namespace {

constexpr std::string_view kMainNs = platform::xml::kSpreadsheetNs;
constexpr std::string_view kRelNs = platform::xml::kRelationshipsNs;
constexpr std::string_view kPackageRelNs = platform::xml::kPackageRelationshipsNs;
// The parts read whole (the workbook, its relationships) come nowhere near
// this; a larger one is taken for a damaged or hostile package rather than
// inflated. The parts read as they are inflated have limits of their own.
constexpr std::uint64_t kMaxPartBytes = 64ull << 20;
constexpr std::uint32_t kMaxRows = detail::kMaxRows;
constexpr std::uint32_t kMaxColumns = 16384;

ReadResult damaged(std::string why) { return {false, 1, "无法读取的工作簿：" + std::move(why)}; }

static_assert(platform::xml::Limits{}.expat_elements == 4194304 && platform::xml::Limits{}.utf16_bytes == 256u << 20 &&
              platform::xml::Limits{}.value_references == 16777216 && platform::xml::Limits{}.attributes == 67108864,
              "the refusals name the limits");
// What a worksheet part refused at `bound` shows; empty for none.
std::string_view part_refusal(platform::xml::Bound bound) {
  switch (bound) {
    case platform::xml::Bound::none: return {};
    case platform::xml::Bound::expat_elements: return detail::kTooManyExpatElements;
    case platform::xml::Bound::utf16_bytes: return detail::kUtf16PartTooLarge;
    case platform::xml::Bound::value_references: return detail::kTooManyValueReferences;
    case platform::xml::Bound::attributes: return detail::kTooManyAttributes;
  }
  return {};
}
ReadResult cancelled() { return {false, kReadCancelled, "读取已取消"}; }

class Package {
 public:
  explicit Package(const std::filesystem::path& path) : zip_(unzOpen64(path.c_str())) {}
  ~Package() {
    if (zip_) unzClose(zip_);
  }
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;
  bool valid() const { return zip_ != nullptr; }

  // The part's bytes; false when it is missing or damaged. Part names
  // compare without regard to case, as the package format says.
  bool read(const std::string& name, std::string& out) {
    if (unzLocateFile(zip_, name.c_str(), 2) != UNZ_OK) return false;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    if (info.uncompressed_size > kMaxPartBytes) return false;
    if (unzOpenCurrentFile(zip_) != UNZ_OK) return false;
    out.assign(static_cast<std::size_t>(info.uncompressed_size), '\0');
    const int got = out.empty() ? 0 : unzReadCurrentFile(zip_, out.data(), static_cast<unsigned>(out.size()));
    char extra = 0;
    const int more = unzReadCurrentFile(zip_, &extra, 1);
    const int closed = unzCloseCurrentFile(zip_);  // reports a CRC mismatch
    return got >= 0 && static_cast<std::size_t>(got) == out.size() && more == 0 && closed == UNZ_OK;
  }

  enum class Part { ok, unreadable, too_large, refused, stopped };
  // The part through the handler as it is inflated, so a large one is never
  // held whole: unreadable when it is missing or damaged; too_large when
  // its entry says it is larger than `max_bytes` (it is not inflated);
  // refused when the parse refused it or the handler gave up on it; stopped
  // once `stop` is requested. A handler with expect_bytes is told the
  // part's size first.
  // `bound`, when given, is set to the limit of a skimmed part that refused
  // it, if one did.
  template <class H>
  Part parse(const std::string& name, H& handler, std::uint64_t max_bytes, const std::stop_token& stop = {},
             platform::xml::Bound* bound = nullptr) {
    if (stop.stop_requested()) return Part::stopped;
    if (unzLocateFile(zip_, name.c_str(), 2) != UNZ_OK) return Part::unreadable;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return Part::unreadable;
    if (info.uncompressed_size > max_bytes) return Part::too_large;
    if constexpr (requires { handler.expect_bytes(info.uncompressed_size); }) handler.expect_bytes(info.uncompressed_size);
    const platform::xml::Inflated inflated = platform::xml::parse_inflated(zip_, info.uncompressed_size, handler, stop, bound);
    if (stop.stop_requested()) return Part::stopped;
    switch (inflated) {
      case platform::xml::Inflated::ok: return handler.failed ? Part::refused : Part::ok;
      case platform::xml::Inflated::damaged: return Part::unreadable;
      case platform::xml::Inflated::refused: return Part::refused;
    }
    return Part::refused;
  }

 private:
  unzFile zip_;
};

using platform::xml::attr;
using platform::xml::Attributes;
using platform::xml::in;
using platform::xml::is;
using platform::xml::Name;

// A part through the handler; false when it is not well-formed or the
// handler found it unusable.
template <class H>
bool parse_xml(std::string_view text, H& handler) {
  return platform::xml::parse(text, handler) && !handler.failed;
}

struct Relationships {
  bool failed = false;
  std::map<std::string, std::string> targets;  // Id -> Target
  std::map<std::string, std::string> types;    // Id -> Type
  void on_start(Name n, const Attributes& a) {
    if (!in(n, kPackageRelNs) || !is(n.second, "Relationship")) return;
    const std::string id = attr(a, {}, "Id");
    targets[id] = attr(a, {}, "Target");
    types[id] = attr(a, {}, "Type");
  }
  void on_end(Name) {}
  void on_text(std::string_view) {}
};

struct SheetList {
  bool failed = false;
  bool too_many = false;  // more than kMaxSheets
  bool date1904 = false;  // dates count from 1904-01-01
  std::vector<std::pair<std::string, std::string>> sheets;  // name, relationship id
  void on_start(Name n, const Attributes& a) {
    if (in(n, kMainNs) && is(n.second, "workbookPr")) {
      const std::string v = attr(a, {}, "date1904");
      date1904 = v == "1" || v == "true";
    }
    if (!in(n, kMainNs) || !is(n.second, "sheet")) return;
    if (sheets.size() == kMaxSheets) {
      failed = too_many = true;
      return;
    }
    sheets.emplace_back(attr(a, {}, "name"), attr(a, kRelNs, "id"));
  }
  void on_end(Name) {}
  void on_text(std::string_view) {}
};

// `s` after `text`, which holds no more than kMaxRawText.
void append_bounded(std::string& text, std::string_view s) {
  text.append(s.substr(0, detail::kMaxRawText - std::min(text.size(), detail::kMaxRawText)));
}

// Text runs of a string item (shared or inline), without phonetic runs.
struct TextCollector {
  int in_t = 0;
  int in_phonetic = 0;
  std::string text;
  void reset() {
    in_t = in_phonetic = 0;
    text.clear();
  }
  void start(Name n) {
    if (!in(n, kMainNs)) return;
    if (is(n.second, "rPh")) ++in_phonetic;
    if (is(n.second, "t") && in_phonetic == 0) ++in_t;
  }
  void end(Name n) {
    if (!in(n, kMainNs)) return;
    if (is(n.second, "rPh") && in_phonetic > 0) --in_phonetic;
    if (is(n.second, "t") && in_t > 0 && in_phonetic == 0) --in_t;
  }
  void add(std::string_view s) {
    if (in_t > 0) append_bounded(text, s);
  }
};

// Texts of cells that show no shared string, each kept once: what the
// store holds never moves once it is shared, so a cell holds a pointer into
// it and a share of the whole store rather than an allocation of its own.
class OwnTexts {
 public:
  void add(std::string text) { texts_->push_back(std::move(text)); }
  SharedText last() const { return SharedText(texts_, texts_->back()); }

 private:
  std::shared_ptr<std::deque<std::string>> texts_ = std::make_shared<std::deque<std::string>>();
};

// A workbook's shared strings, laid end to end: a table of a million short
// names is two arrays rather than a string object for each. It is filled
// before any cell shares it, and a cell holds a pointer into it and a share
// of the whole table.
class SharedTable {
 public:
  // Room for `entries` of `bytes` of text between them, laid out once.
  void reserve(std::size_t entries, std::size_t bytes) {
    system::reserve_in_huge_pages(table_->ends, entries);
    system::reserve_in_huge_pages(table_->text, bytes);
  }
  // The text stays within what a workbook's budget allows, far below 4 GiB.
  void add(std::string_view text) {
    table_->text.append(text);
    table_->ends.push_back(static_cast<std::uint32_t>(table_->text.size()));
  }
  std::size_t size() const { return table_->ends.size(); }
  std::string_view view(std::size_t i) const {
    const std::uint32_t begin = i == 0 ? 0 : table_->ends[i - 1];
    return std::string_view(table_->text).substr(begin, table_->ends[i] - begin);
  }
  SharedText at(std::size_t i) const { return SharedText(table_, view(i)); }

 private:
  struct Table {
    std::string text;                // every entry's, one after another
    std::vector<std::uint32_t> ends;  // where each entry's text ends
  };
  std::shared_ptr<Table> table_ = std::make_shared<Table>();
};

struct SharedStrings {
  bool failed = false;
  bool too_large = false;  // the table would go past the workbook's budget
  detail::SheetBudget* budget = nullptr;
  SharedTable items;  // each held once, by every cell that shows it
  bool in_si = false;
  TextCollector t;
  // What one entry counts for besides its text: its record in the table.
  // Small enough that the longest list of names fits with its sheet; a
  // fixed figure, so that what a workbook may hold does not change with how
  // this build lays out the table.
  static constexpr std::size_t kEntryBytes = 32;
  // The table holds no more entries than its budget pays for, nor than
  // the part can spell ("<si/>"): room for them is laid out once.
  static constexpr std::size_t kMinEntryBytes = 5;
  // Only the text of <t> reaches an entry; of the other elements, only an
  // entry and a phonetic run change what is read (see TextCollector).
  static bool reads_text_in(std::string_view local) { return is(local, "t"); }
  static bool heeds(std::string_view local) { return is(local, "si") || is(local, "rPh"); }
  void expect_bytes(std::uint64_t bytes) {
    items.reserve(static_cast<std::size_t>(std::min(bytes / kMinEntryBytes, detail::kMaxSheetBytes / kEntryBytes)),
                  static_cast<std::size_t>(std::min(bytes, detail::kMaxSheetBytes)));
  }
  void on_start(Name n, const Attributes&) {
    if (in(n, kMainNs) && is(n.second, "si")) {
      in_si = true;
      t.reset();
      return;
    }
    if (in_si) t.start(n);
  }
  void on_end(Name n) {
    if (in(n, kMainNs) && is(n.second, "si")) {
      in_si = false;
      // Most hold no escape, and are taken as they stand.
      std::string decoded;
      const bool escaped = t.text.find('_') != std::string::npos;
      if (escaped) decoded = detail::decode_xstring(t.text);
      const std::string_view text = escaped ? std::string_view(decoded) : std::string_view(t.text);
      if (!budget->take(text.size(), kEntryBytes)) {
        failed = too_large = true;
        return;
      }
      items.add(text);
      return;
    }
    if (in_si) t.end(n);
  }
  void on_text(std::string_view s) {
    if (in_si) t.add(s);
  }
};

// What each cell style shows its number as, from the workbook's styles
// part: a style's number format is one every program knows by number or
// one the part spells out.
struct Styles {
  bool failed = false;
  // No workbook comes near these; styles past them show plain numbers.
  static constexpr std::size_t kMaxStyles = 1u << 20;
  static constexpr std::size_t kMaxFormats = 1u << 16;
  std::map<std::uint32_t, detail::CellShows> formats;  // those the part spells out, by number
  std::vector<std::uint32_t> style_formats;             // each cell style's format number
  bool in_cell_styles = false;
  void on_start(Name n, const Attributes& a) {
    if (!in(n, kMainNs)) return;
    if (is(n.second, "numFmt") && formats.size() < kMaxFormats) {
      formats[number_attr(a, "numFmtId")] = detail::format_code_shows(attr(a, {}, "formatCode"));
    } else if (is(n.second, "cellXfs")) {
      in_cell_styles = true;
    } else if (is(n.second, "xf") && in_cell_styles && style_formats.size() < kMaxStyles) {
      style_formats.push_back(number_attr(a, "numFmtId"));
    }
  }
  void on_end(Name n) {
    if (in(n, kMainNs) && is(n.second, "cellXfs")) in_cell_styles = false;
  }
  void on_text(std::string_view) {}

  detail::CellShows shows(std::uint32_t style) const {
    if (style >= style_formats.size()) return detail::CellShows::number;
    const std::uint32_t id = style_formats[style];
    const auto spelled = formats.find(id);
    return spelled != formats.end() ? spelled->second : detail::builtin_format_shows(id);
  }

 private:
  static std::uint32_t number_attr(const Attributes& a, std::string_view name) {
    return static_cast<std::uint32_t>(std::strtoul(attr(a, {}, name).c_str(), nullptr, 10));
  }
};

// A whole number of up to 15 digits without leading zeros, as a
// spreadsheet program writes most numbers: number_text would give these
// very digits back, so they are taken as they stand.
bool plain_whole_number(std::string_view v) {
  if (!v.empty() && v.front() == '-') v.remove_prefix(1);
  return !v.empty() && v.size() <= 15 && (v.front() != '0' || v.size() == 1) &&
         std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "AB12" -> column 27, row 11 (from 0); false for anything else. A row past
// the last a sheet holds gives kMaxRows.
bool parse_reference(std::string_view r, std::uint32_t& row, std::uint32_t& column) {
  std::size_t i = 0;
  std::uint32_t col = 0;
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  while (i < r.size() && letter(r[i])) {
    col = col * 26 + static_cast<std::uint32_t>((r[i] & ~0x20) - 'A' + 1);
    if (col > kMaxColumns || ++i > 3) return false;
  }
  if (col == 0 || i == r.size()) return false;
  std::uint32_t rw = 0;
  for (; i < r.size(); ++i) {
    if (r[i] < '0' || r[i] > '9') return false;
    rw = std::min(rw * 10 + static_cast<std::uint32_t>(r[i] - '0'), kMaxRows + 1);
  }
  if (rw == 0) return false;
  row = rw - 1;
  column = col - 1;
  return true;
}

// The number a text of one to nine decimal digits and nothing else spells,
// as strtoul reads it; false for any other text, which is left to strtoul.
bool few_digits(std::string_view text, std::uint32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  std::uint32_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
  }
  value = v;
  return true;
}
// The same of a text ended by a null, looked at no further than its tenth byte.
bool few_digits(const char* text, std::uint32_t& value) {
  std::size_t n = 0;
  while (n < 10 && text[n] != '\0') ++n;
  return n < 10 && few_digits(std::string_view(text, n), value);
}

struct SheetReader {
  bool failed = false;
  bool too_large = false;  // the cells would go past kMaxSheetBytes
  bool too_many_rows = false;  // a row past kMaxRows
  bool too_many_elements = false;  // more than kMaxSheetElements
  std::uint64_t elements = 0;
  detail::SheetBudget* budget = nullptr;  // the workbook's, shared strings already counted
  const SharedTable* shared = nullptr;
  const Styles* styles = nullptr;
  bool date1904 = false;
  OwnTexts own;  // the text of cells that show no shared string
  std::vector<CellText> cells;
  // When set, the cells go here as names instead, and `cells` stays empty.
  detail::NamesColumn* names = nullptr;
  std::optional<std::uint32_t> cut_row;  // that of the first cell cut at kMaxCellBytes
  // The cell being read.
  bool in_cell = false;
  bool in_v = false;
  bool in_is = false;
  // What the cell's t attribute says it holds; a number when it says
  // nothing this reader knows.
  enum class Type : std::uint8_t { number, shared, inline_string, string, boolean };
  Type type = Type::number;
  std::string value;
  std::uint32_t style = 0;
  TextCollector inline_text;
  std::uint32_t row = 0;
  std::uint32_t column = 0;
  std::uint32_t next_row = 0;     // a <row> without r follows the last
  std::uint32_t next_column = 0;  // a <c> without r follows the last

  // A cell that holds text takes at least kMinCellBytes of the part
  // ("<c><v>1</v></c>"), so the cells of a part of `bytes` are laid out once
  // rather than moved at every growth: only the room they fill is touched.
  static constexpr std::uint64_t kMinCellBytes = 15;
  std::uint64_t part_bytes = 0;   // the size of the part read
  bool part_over_limit = false;   // the part was larger than the read allowed
  // Only the text of a value (<v>) or of a string's text (<t>) reaches a
  // cell.
  static bool reads_text_in(std::string_view local) { return is(local, "v") || is(local, "t"); }
  void expect_bytes(std::uint64_t bytes) {
    part_bytes = bytes;
    const auto most = static_cast<std::size_t>(std::min(bytes / kMinCellBytes, detail::kMaxCells));
    // A names column holds a name a row in any sheet a program wrote.
    if (names) names->reserve(std::min<std::size_t>(most, kMaxRows));
    else system::reserve_in_huge_pages(cells, most);
  }

  void on_start(Name n, const Attributes& a) {
    if (failed) return;
    if (++elements > detail::kMaxSheetElements) {
      failed = too_many_elements = true;
      return;
    }
    if (!in(n, kMainNs)) return;
    if (is(n.second, "row")) {
      const XML_Char* r = nullptr;
      a.each_plain([&](std::string_view name, const XML_Char* v) {
        if (is(name, "r")) r = v;
      });
      if (r && *r) {
        // Most are a few digits, read here; any other is read by strtoul.
        std::uint32_t few = 0;
        unsigned long v = 0;
        if (few_digits(r, few)) {
          v = few;
        } else {
          char* end = nullptr;
          v = std::strtoul(r, &end, 10);
          if (*end != '\0' || *r < '0' || *r > '9') v = 0;
        }
        if (v == 0) {
          failed = true;
          return;
        }
        next_row = static_cast<std::uint32_t>(std::min<unsigned long>(v - 1, kMaxRows));
      }
      // A row without r follows the last, which may have been the last a
      // sheet holds.
      if (next_row >= kMaxRows) {
        failed = too_many_rows = true;
        return;
      }
      row = next_row++;
      next_column = 0;
    } else if (is(n.second, "c")) {
      // A sheet holds a cell for every name: its attributes are read in one
      // pass, where they stand.
      std::string_view r;
      std::string_view t;
      const XML_Char* s = nullptr;
      a.each_plain([&](std::string_view name, const XML_Char* v) {
        if (is(name, "r")) r = v;
        else if (is(name, "t")) t = v;
        else if (is(name, "s")) s = v;
      });
      std::uint32_t rr = row;
      std::uint32_t cc = next_column;
      if (!r.empty() && !parse_reference(r, rr, cc)) {
        failed = true;
        return;
      }
      if (rr >= kMaxRows) {
        failed = too_many_rows = true;
        return;
      }
      if (cc >= kMaxColumns) {
        failed = true;
        return;
      }
      column = cc;
      next_column = cc + 1;
      row = rr;
      in_cell = true;
      type = cell_type(t);
      style = 0;
      if (s && !few_digits(s, style)) style = static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10));
      value.clear();
      inline_text.reset();
    } else if (in_cell && is(n.second, "v")) {
      in_v = true;
    } else if (in_cell && is(n.second, "is")) {
      in_is = true;
    } else if (in_is) {
      inline_text.start(n);
    }
  }

  void on_end(Name n) {
    if (!in(n, kMainNs) || failed) return;
    if (is(n.second, "v")) {
      in_v = false;
    } else if (is(n.second, "is")) {
      in_is = false;
    } else if (in_is) {
      inline_text.end(n);
    } else if (is(n.second, "c") && in_cell) {
      in_cell = false;
      if (names && beside_names()) return;
      std::optional<std::size_t> shared_index;
      std::string own_text;
      if (!cell_text(shared_index, own_text)) return;
      const std::string_view shown = shared_index ? shared->view(*shared_index) : std::string_view(own_text);
      const std::size_t size = shown.size();
      if (size == 0) return;
      if (size > detail::kMaxCellBytes) {
        own_text = std::string(shown.substr(0, detail::kMaxCellBytes));
        shared_index.reset();
        if (!cut_row) cut_row = row;
      }
      // Beside the names a cell is read past: it is neither kept nor
      // counted.
      if (names && !names->wants(row, column)) return;
      if (!budget->take_cell(std::min(size, detail::kMaxCellBytes))) {
        failed = too_large = true;
        return;
      }
      if (names) {
        names->add(row, column, shared_index ? std::string(shared->view(*shared_index)) : std::move(own_text));
        return;
      }
      SharedText text;
      if (shared_index) {
        text = shared->at(*shared_index);
      } else {
        own.add(std::move(own_text));
        text = own.last();
      }
      cells.push_back({row, column, std::move(text)});
    }
  }

  void on_text(std::string_view s) {
    if (in_v) append_bounded(value, s);
    if (in_is) inline_text.add(s);
  }

  // Whether the cell just read can be passed over, unmade, when only the
  // names are kept: it holds nothing, or stands beside the names and holds
  // no more than a cell may. Its text would hold something exactly when
  // what it was written as does, and be no longer than that (a shared
  // string's is looked at when it is made).
  bool beside_names() {
    if (type == Type::shared) return false;
    const std::string& written = type == Type::inline_string ? inline_text.text : value;
    if (written.empty()) return true;
    return written.size() <= detail::kMaxCellBytes && !names->wants(row, column);
  }

  static Type cell_type(std::string_view t) {
    if (is(t, "s")) return Type::shared;
    if (is(t, "inlineStr")) return Type::inline_string;
    if (is(t, "str") || is(t, "e") || is(t, "d")) return Type::string;
    if (is(t, "b")) return Type::boolean;
    return Type::number;
  }

  // A number cell's date or time, when its style shows one.
  std::optional<std::string> date_time() const {
    const detail::CellShows shows = styles ? styles->shows(style) : detail::CellShows::number;
    if (shows == detail::CellShows::number || value.empty()) return std::nullopt;
    char* end = nullptr;
    const double serial = std::strtod(value.c_str(), &end);
    if (*end != '\0') return std::nullopt;
    return detail::date_time_text(serial, shows, date1904);
  }

  // The number of the shared string the cell shows in `shared_index`, or
  // its own text in `text`; false when the cell is damaged.
  bool cell_text(std::optional<std::size_t>& shared_index, std::string& text) {
    if (type == Type::inline_string) {
      text = detail::decode_xstring(inline_text.text);
    } else if (type == Type::shared) {
      // One without a value (<c t="s"/>, <v/>) shows no string: an empty
      // cell, as the format allows.
      if (value.empty()) return true;
      std::uint32_t few = 0;
      unsigned long i = 0;
      const char* end = value.c_str() + value.size();
      if (few_digits(value, few)) {
        i = few;
      } else {
        char* read_to = nullptr;
        i = std::strtoul(value.c_str(), &read_to, 10);
        end = read_to;
      }
      if (*end != '\0' || !shared || i >= shared->size()) {
        failed = true;
        return false;
      }
      // The cell shares the table's copy, but the sheet is still counted as
      // if each cell held its own, so what a sheet may stand for stays the same
      // whichever way a workbook stores its text.
      shared_index = i;
    } else if (type == Type::string) {
      text = detail::decode_xstring(value);
    } else if (type == Type::boolean) {
      text = value == "1" ? "True" : value.empty() ? "" : "False";
    } else if (const auto shown = date_time(); shown) {
      text = *shown;
    } else if (plain_whole_number(value)) {
      text = value;
    } else {
      // A number, shown with plain digits.
      char* end = nullptr;
      const double d = std::strtod(value.c_str(), &end);
      text = value.empty() || *end != '\0' ? value : number_text(d);
    }
    return true;
  }
};

// A relationship target relative to the folder of the part that holds it.
std::string resolve(std::string_view folder, std::string_view target) {
  if (!target.empty() && target.front() == '/') return std::string(target.substr(1));
  std::vector<std::string> parts;
  auto push = [&](std::string_view path) {
    std::size_t at = 0;
    while (at <= path.size()) {
      const std::size_t slash = std::min(path.find('/', at), path.size());
      const std::string_view piece = path.substr(at, slash - at);
      if (piece == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!piece.empty() && piece != ".") {
        parts.emplace_back(piece);
      }
      at = slash + 1;
    }
  };
  push(folder);
  push(target);
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

struct Book {
  std::vector<std::pair<std::string, std::string>> sheets;  // name, part name
  std::string shared_strings;                               // part name, empty when none
  std::string styles;                                       // part name, empty when none
  bool date1904 = false;
};

ReadResult open_book(Package& zip, Book& book) {
  if (!zip.valid()) return damaged("不是 zip 压缩包");
  std::string xml;
  std::string workbook_part = "xl/workbook.xml";
  if (zip.read("_rels/.rels", xml)) {
    Relationships rels;
    if (parse_xml(xml, rels)) {
      for (const auto& [id, type] : rels.types) {
        if (type.size() >= 15 && type.compare(type.size() - 15, 15, "/officeDocument") == 0) {
          workbook_part = resolve("", rels.targets[id]);
        }
      }
    }
  }
  if (!zip.read(workbook_part, xml)) return damaged("缺少工作簿部件");
  SheetList list;
  if (!parse_xml(xml, list)) {
    if (list.too_many) return detail::too_many_sheets();
    return damaged("工作簿部件格式不正确");
  }
  const std::string folder = workbook_part.substr(0, workbook_part.rfind('/') == std::string::npos ? 0 : workbook_part.rfind('/'));
  const std::string rels_part = (folder.empty() ? "" : folder + "/") + "_rels/" +
                                workbook_part.substr(workbook_part.rfind('/') == std::string::npos ? 0 : workbook_part.rfind('/') + 1) + ".rels";
  Relationships rels;
  if (!zip.read(rels_part, xml) || !parse_xml(xml, rels)) return damaged("缺少工作簿关系部件");
  for (const auto& [id, type] : rels.types) {
    if (type.ends_with("/sharedStrings")) book.shared_strings = resolve(folder, rels.targets[id]);
    if (type.ends_with("/styles")) book.styles = resolve(folder, rels.targets[id]);
  }
  book.date1904 = list.date1904;
  for (const auto& [name, id] : list.sheets) {
    const auto t = rels.targets.find(id);
    if (t == rels.targets.end()) return damaged("工作表缺少其部件");
    book.sheets.emplace_back(name, resolve(folder, t->second));
  }
  return {};
}

// A workbook opened for its sheets: its parts, and the shared strings and
// styles that every sheet's cells are read through.
class OpenBook {
 public:
  // A read that gives up once `stop` is requested.
  OpenBook(const std::filesystem::path& path, std::stop_token stop) : zip_(path), stop_(std::move(stop)) {}

  // The workbook part and its relationships.
  ReadResult open() { return open_book(zip_, book_); }
  const Book& book() const { return book_; }

  // The shared strings and the styles, which every sheet reads through.
  ReadResult read_common() {
    shared_.budget = &budget_;
    if (!book_.shared_strings.empty()) {
      const Package::Part part = zip_.parse(book_.shared_strings, shared_, detail::kMaxSheetPartBytes, stop_);
      if (part == Package::Part::stopped) return cancelled();
      if (shared_.too_large) return damaged(std::string(detail::kTooManySharedStrings));
      if (part == Package::Part::too_large) return damaged(std::string(detail::kSharedStringsPartTooLarge));
      if (part != Package::Part::ok) return damaged("共享字符串部件无法读取");
    }
    // Styles only change how numbers show: a workbook whose styles cannot be
    // read shows plain numbers.
    if (!book_.styles.empty()) {
      const Package::Part part = zip_.parse(book_.styles, styles_, kMaxPartBytes, stop_);
      if (part == Package::Part::stopped) return cancelled();
      if (part != Package::Part::ok) styles_ = {};
    }
    return {};
  }

  // The cells of the worksheet part `part` through `reader`, which keeps
  // them as it was set to; each sheet counts against a budget of its own,
  // which the shared strings' share opens. A part over `max_bytes` is
  // refused as too large.
  ReadResult read(const std::string& part, SheetReader& reader,
                  std::uint64_t max_bytes = detail::kMaxSheetPartBytes) {
    detail::SheetBudget budget = budget_;
    reader.budget = &budget;
    reader.shared = &shared_.items;
    reader.styles = &styles_;
    reader.date1904 = book_.date1904;
    platform::xml::Bound bound = platform::xml::Bound::none;
    const Package::Part read = zip_.parse(part, reader, max_bytes, stop_, &bound);
    reader.budget = nullptr;
    reader.shared = nullptr;
    reader.styles = nullptr;
    if (read == Package::Part::stopped) return cancelled();
    if (reader.too_large) return damaged(std::string(budget.refusal()));
    if (reader.too_many_rows) return damaged(std::string(detail::kTooManyRows));
    if (reader.too_many_elements) return damaged(std::string(detail::kTooManyElements));
    if (const std::string_view over = part_refusal(bound); !over.empty()) return damaged(std::string(over));
    if (read == Package::Part::too_large) {
      reader.part_over_limit = true;
      return damaged(std::string(detail::kWorksheetPartTooLarge));
    }
    if (read == Package::Part::unreadable) return damaged("工作表部件无法读取");
    if (read == Package::Part::refused) return damaged("工作表部件格式不正确");
    return {};
  }

 private:
  Package zip_;
  std::stop_token stop_;
  Book book_;
  detail::SheetBudget budget_;  // what the shared strings took
  SharedStrings shared_;
  Styles styles_;
};

// The cells of the sheet called `name` through `reader`, which keeps them
// as it was set to.
ReadResult read_cells(const std::filesystem::path& path, std::string_view name, SheetReader& reader,
                      const std::stop_token& stop) {
  OpenBook open(path, stop);
  if (ReadResult r = open.open(); !r) return r;
  const auto& sheets = open.book().sheets;
  const auto it = std::find_if(sheets.begin(), sheets.end(), [&](const auto& s) { return s.first == name; });
  if (it == sheets.end()) return {false, 2, "没有工作表 " + std::string(name)};
  if (ReadResult r = open.read_common(); !r) return r;
  return open.read(it->second, reader);
}

ReadResult cut_cell(std::uint32_t row) {
  return {false, kListRefused, "第 " + std::to_string(std::uint64_t{row} + 1) + " 行的单元格超过 32767 个字符"};
}

}  // namespace

namespace detail {

ReadResult xlsx_sheet_names(const std::filesystem::path& path, std::vector<std::string>& names,
                            const std::stop_token& stop) {
  if (stop.stop_requested()) return cancelled();
  Package zip(path);
  Book book;
  if (ReadResult r = open_book(zip, book); !r) return r;
  names.clear();
  for (const auto& s : book.sheets) names.push_back(s.first);
  return {};
}

ReadResult xlsx_read_sheet(const std::filesystem::path& path, std::string_view name, SheetCells& sheet,
                           const std::stop_token& stop) {
  SheetReader reader;
  if (ReadResult r = read_cells(path, name, reader, stop); !r) return r;
  // Cells stand in order in any sheet a spreadsheet program wrote.
  const auto in_order = [](const CellText& a, const CellText& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  };
  if (!std::is_sorted(reader.cells.begin(), reader.cells.end(), in_order)) {
    std::stable_sort(reader.cells.begin(), reader.cells.end(), in_order);
  }
  SheetCells read{std::move(reader.cells)};
  if (reader.cut_row) {
    // A name that long is refused as any long name; another cell, as what
    // no spreadsheet program writes.
    if (ReadResult names = check_names_column(read); !names) return names;
    return cut_cell(*reader.cut_row);
  }
  sheet = std::move(read);
  return {};
}

ReadResult xlsx_read_names(const std::filesystem::path& path, std::string_view name, std::vector<std::string>& names,
                           const std::stop_token& stop) {
  NamesColumn column;
  SheetReader reader;
  reader.names = &column;
  if (ReadResult r = read_cells(path, name, reader, stop); !r) return r;
  std::vector<std::string> found;
  if (ReadResult r = column.finish(found); !r) return r;
  if (reader.cut_row) return cut_cell(*reader.cut_row);
  names = std::move(found);
  return {};
}

NamesFound xlsx_later_sheets_hold_names(const std::filesystem::path& path, std::size_t skipped,
                                         const std::stop_token& stop) {
  // A workbook whose own parts cannot be read has no sheet to give a name.
  OpenBook open(path, stop);
  if (!open.open() || open.book().sheets.size() <= skipped) return NamesFound::no;
  if (const ReadResult common = open.read_common(); !common) {
    return common.code == kReadCancelled ? NamesFound::undecided : NamesFound::no;
  }
  std::uint64_t left = kMaxLookBytes;
  const auto& sheets = open.book().sheets;
  for (std::size_t i = skipped; i < sheets.size(); ++i) {
    if (left < kLookSheetBytes) return NamesFound::undecided;
    NamesColumn column;
    SheetReader reader;
    reader.names = &column;
    const ReadResult r = open.read(sheets[i].second, reader, left);
    // A part larger than what is left of the look is not read.
    if (reader.part_over_limit || r.code == kReadCancelled) return NamesFound::undecided;
    left -= std::min(left, std::max(reader.part_bytes, kLookSheetBytes));
    std::vector<std::string> names;
    if (!r || reader.cut_row || !column.finish(names)) continue;
    if (std::any_of(names.begin(), names.end(), [](const std::string& n) { return holds_name(n); })) {
      return NamesFound::yes;
    }
  }
  return NamesFound::no;
}

std::string decode_xstring(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // The characters up to each "_" are taken in one go.
  std::size_t i = 0;
  for (std::size_t mark = s.find('_'); mark != std::string_view::npos; mark = s.find('_', i)) {
    out.append(s.substr(i, mark - i));
    i = mark;
    if (i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_' &&
        std::all_of(s.begin() + static_cast<std::ptrdiff_t>(i + 2), s.begin() + static_cast<std::ptrdiff_t>(i + 6),
                    [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; })) {
      const auto cp = static_cast<std::uint32_t>(std::strtoul(std::string(s.substr(i + 2, 4)).c_str(), nullptr, 16));
      append_utf8(out, cp >= 0xD800 && cp <= 0xDFFF ? 0xFFFD : cp);
      i += 7;
      continue;
    }
    out += s[i++];
  }
  out.append(s.substr(i));
  return out;
}

}  // namespace detail

}  // namespace platform::spreadsheet
