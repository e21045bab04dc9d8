#pragma once
// Reading name lists: the worksheets of .xlsx and .xls workbooks, and CSV
// files in any of the encodings a user's list arrives in.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace platform::spreadsheet {

// A cell's text. Cells that show the same shared string of a workbook hold
// one copy of it between them, so a long string shown by many cells costs
// its length once; other text is the cell's own copy. Either way a cell
// holds a share of what keeps the text and where the text stands in it, so
// a sheet of many cells stays small and cheap to grow. A caller that wants
// a string of its own copies it with str().
class SharedText {
 public:
  SharedText() = default;
  SharedText(std::string text) {
    if (text.empty()) return;
    auto kept = std::make_shared<const std::string>(std::move(text));
    text_ = *kept;
    owner_ = std::move(kept);
  }
  SharedText(const char* text) : SharedText(std::string(text)) {}
  // `text`, kept alive by `owner`, which holds it.
  SharedText(std::shared_ptr<const void> owner, std::string_view text)
      : owner_(text.empty() ? nullptr : std::move(owner)), text_(owner_ ? text : std::string_view()) {}

  std::string str() const { return std::string(text_); }
  std::string_view view() const { return text_; }
  std::size_t size() const { return text_.size(); }
  // True when both hold the very same copy.
  bool shares_with(const SharedText& other) const { return owner_ && text_.data() == other.text_.data() && text_.size() == other.text_.size(); }

  friend bool operator==(const SharedText& a, const SharedText& b) { return a.text_ == b.text_; }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.text_ == b; }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.text_ == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.text_ == b; }
  friend std::ostream& operator<<(std::ostream& out, const SharedText& t) { return out << t.text_; }

 private:
  std::shared_ptr<const void> owner_;  // null: no text
  std::string_view text_;
};

// One cell that holds something, as text (numbers as plain digits).
struct CellText {
  std::uint32_t row = 0;  // from 0
  std::uint32_t column = 0;
  SharedText text;
  friend bool operator==(const CellText&, const CellText&) = default;
};

// A worksheet's cells in row order, then column order.
struct SheetCells {
  std::vector<CellText> cells;
};

// What a name list may hold. A longer name or a longer list is refused
// before anything of it is shown: no list of speakers comes near them.
inline constexpr std::size_t kMaxNameChars = 1000;
inline constexpr std::size_t kMaxNames = 1048576;
// How many worksheets a workbook may list.
inline constexpr std::size_t kMaxSheets = 10000;
// The error number of a list refused for what it holds.
inline constexpr int kListRefused = 5;
// The error number of an .xls workbook whose reader gave no answer: it
// could not be started, was stopped at a limit or ended on the file; the
// description says which.
inline constexpr int kReaderStopped = 4;
// The error number of a read given up because its caller asked it to stop
// (the window it was for closed): nothing of it is kept.
inline constexpr int kReadCancelled = 6;

struct ReadResult {
  bool ok = true;
  int code = 0;             // the reader's error number
  std::string description;  // why it failed
  explicit operator bool() const { return ok; }
};

enum class WorkbookKind { xlsx, xls, other };

// .xls workbooks are read by a program of their own, kXlsReaderName, which
// stands beside the running program; set_xls_reader names another (a
// program that does not stand in the install folder, such as a test).
inline constexpr std::string_view kXlsReaderName = "zorvia-xls-reader";
void set_xls_reader(std::filesystem::path program);
std::filesystem::path xls_reader();
// By the path's extension, in any letter case.
WorkbookKind workbook_kind(const std::filesystem::path& path);

// Every read below gives up soon after `stop` is requested, from any
// thread: within a piece of a part inflated or a line of a list, and an
// .xls reader program is ended. It then answers kReadCancelled and leaves
// what it was to fill as it was.

// The worksheet names of a workbook, in tab order; a workbook that lists
// more than kMaxSheets is refused.
ReadResult read_sheet_names(const std::filesystem::path& path, std::vector<std::string>& names,
                            const std::stop_token& stop = {});
// The cells of the worksheet called `name`; the sheet is refused when the
// names of its first column break the limits of a name list (see
// check_names_column). An .xlsx worksheet is read as its part is inflated,
// never held whole: it is bounded by its rows (a sheet holds 1,048,576), by
// what its cells hold and by the elements its part holds, and its part by
// 1 GiB, past which no workbook a person keeps goes; each is refused with
// its reason.
ReadResult read_sheet(const std::filesystem::path& path, std::string_view name, SheetCells& sheet,
                      const std::stop_token& stop = {});

// The names of the worksheet called `name`, as sheet_names_column gives
// them from read_sheet's cells and refused as read_sheet refuses the sheet;
// a workbook whose reader can keeps only the cells the names need, and
// counts only those against what a sheet may hold: columns beside the
// names are read past.
ReadResult read_names_column(const std::filesystem::path& path, std::string_view name, std::vector<std::string>& names,
                             const std::stop_token& stop = {});

// How a look through a workbook's sheets for a name ended: one holds a
// name, none does, or the look stopped at its limit before it could tell.
enum class NamesFound { yes, no, undecided };

// Whether a worksheet after the first `skipped` ones (in tab order) yields
// a name: a name of its names column, as read_names_column gives it, that
// holds_name takes for one. A sheet refused or unreadable yields none. The
// look reads no more than a share of what one sheet read may (of .xlsx
// worksheet parts, bytes; of an .xls sheet, the cells it spans), each sheet
// counted at least a fixed share of that; past it, or stopped, the answer
// is undecided.
NamesFound later_sheets_hold_names(const std::filesystem::path& path, std::size_t skipped,
                                   const std::stop_token& stop = {});

// A name ends at a line break: a carriage return inside a line or a cell
// ends it as a line feed does. Whether the text up to its first line break
// is a name (not empty, not spaces alone).
bool holds_name(std::string_view text);
// Each name cut at its first line break; those that are no name then are
// dropped.
void end_names_at_line_breaks(std::vector<std::string>& names);

// The names of a sheet's used range: its first row is the header, its
// first column holds the names; cells that are empty or blank are skipped.
std::vector<std::string> sheet_names_column(const SheetCells& sheet);
// Refuses a sheet whose names column holds a name longer than
// kMaxNameChars (its row named, from 1) or more than kMaxNames names.
ReadResult check_names_column(const SheetCells& sheet);

// A CSV file's bytes as UTF-8: FF FE gives UTF-16LE, FE FF UTF-16BE, EF BB
// BF UTF-8 (the mark dropped). Without a mark, a file that holds a NUL byte
// is UTF-16 when its first line break is LF at a code-unit position (0A 00
// little-endian, 00 0A big-endian) or its first line has a zero byte in
// every second position; other files are UTF-8 when valid, else GB18030.
// Nothing when the bytes are no text in any of these (a picture, say).
// Bytes handed over that are UTF-8 already become the text without a copy.
std::optional<std::string> decode_csv_text(std::string bytes);

// The names of a CSV text, one record per line: lines end at LF, with or
// without a CR before it (a CR alone ends no line); the first line is the header;
// the first field of each later line is a name unless it is empty or
// blank. A field that begins with a double quote closed on the same line
// is a quoted field (it may hold commas, and "" stands for a quote); a
// quote not closed on its line is an ordinary character of the name. The
// apostrophe that an export put before "=", "+", "-" or "@" is dropped.
// The list is refused, naming why, when a name is longer than kMaxNameChars
// (its line named, the header being line 1) or it holds more than kMaxNames.
ReadResult read_csv_names(std::string_view text, std::vector<std::string>& names, const std::stop_token& stop = {});
// The names as read_csv_names reads them; none when the list is refused.
std::vector<std::string> csv_names(std::string_view text);

}  // namespace platform::spreadsheet
