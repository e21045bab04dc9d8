#pragma once
// The readers behind import.h, one per kind of file.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/import.h"

namespace platform::spreadsheet::detail {

// What a worksheet may expand to. A workbook stores a shared string once
// however many cells show it, so a file of a few KB can stand for gigabytes
// of cells; a sheet past these is refused rather than built. Its cells'
// text counts in bytes, a shared string's for every cell that shows it,
// though those cells hold one copy between them: whoever takes the cells'
// text (a names column) makes a copy per cell. The cells themselves count
// by number: a full list of names with a second column fits.
// An .xlsx workbook's shared-string table counts against the same text
// budget before the sheet's cells do, entries and bytes: a part of a few KB
// can list millions of empty strings, each of which costs a record.
inline constexpr std::uint64_t kMaxSheetBytes = 64ull << 20;
inline constexpr std::uint64_t kMaxCells = 2ull << 20;

// A spreadsheet program holds at most 32,767 characters in a cell; these
// bytes hold that many of any script. A cell's text past them is cut there
// and the sheet refused, naming the row. Text is collected from a part only
// up to kMaxRawText, which even written with _xHHHH_ escapes is more.
inline constexpr std::size_t kMaxCellBytes = 4 * 32767;
inline constexpr std::size_t kMaxRawText = 1u << 20;

inline constexpr std::string_view kTooMuchText = "工作表的单元格文字超过 64 MiB";
inline constexpr std::string_view kTooManyCells = "工作表超过 2097152 个单元格";
inline constexpr std::string_view kTooManySharedStrings = "共享字符串的文字超过 64 MiB";

// An .xlsx worksheet or shared-strings part past this is refused unread.
// Both are read as they are inflated, so what they cost in memory is what
// the limits above let them build; this bounds the time. A sheet of the
// most rows a spreadsheet program holds, a name and a class in each,
// written with every character as a reference (as openpyxl writes Chinese
// text), takes a sixth of it.
inline constexpr std::uint64_t kMaxSheetPartBytes = 1ull << 30;
inline constexpr std::string_view kWorksheetPartTooLarge = "工作表部件大于 1 GiB";
inline constexpr std::string_view kSharedStringsPartTooLarge = "共享字符串部件大于 1 GiB";
// The rows a worksheet holds; a row past them refuses the sheet.
inline constexpr std::uint32_t kMaxRows = 1048576;
inline constexpr std::string_view kTooManyRows = "工作表超过 1048576 行";
// The elements a worksheet part may hold, whatever they are: each costs its
// parse, cells that hold nothing and elements no reader knows included. The
// most rows a sheet holds, each with ten texts written inline (a row, and
// a cell, its string and its text for each), come within it; a part of 1
// GiB of empty cells holds three times as many.
inline constexpr std::uint64_t kMaxSheetElements = 32ull << 20;
inline constexpr std::string_view kTooManyElements = "工作表部件超过 33554432 个元素";

// What the parse of a worksheet part may cost beyond its size (see
// platform::xml::Limits), each refused with what it counts.
inline constexpr std::string_view kTooManyExpatElements = "工作表部件超过 4194304 个需逐字解析的元素";
inline constexpr std::string_view kUtf16PartTooLarge = "UTF-16 编码的工作表部件大于 256 MiB";
inline constexpr std::string_view kTooManyValueReferences = "工作表部件的属性值超过 16777216 个字符引用";
inline constexpr std::string_view kTooManyAttributes = "工作表部件超过 67108864 个属性";

// What a look through a workbook's later sheets for a name may read (see
// later_sheets_hold_names): of an .xlsx workbook 16 MiB of worksheet parts
// (a tenth of the part of the longest list a sheet holds), of an .xls
// workbook a quarter of the cells of one sheet, so that a workbook whose
// first sheet is read at its limit is still read and looked through within
// the time of a read. Each
// sheet counts at least a sixty-fourth of it, so a workbook of many small
// sheets is looked through in bounded time as well. A look that stops
// there opens the workbook, as one that finds a name does: only a workbook
// found to hold no name is left unopened.
inline constexpr std::uint64_t kMaxLookBytes = 16ull << 20;
inline constexpr std::uint64_t kLookSheetBytes = kMaxLookBytes / 64;
inline constexpr std::uint64_t kMaxLookCells = kMaxCells / 4;
inline constexpr std::uint64_t kLookSheetCells = kMaxLookCells / 64;

// Counts a sheet's cells (and a workbook's shared strings) against the
// limits above before they are made.
class SheetBudget {
 public:
  // One more cell of text_bytes; false, and nothing counted, past a limit.
  bool take_cell(std::size_t text_bytes) {
    if (cells_ == kMaxCells) {
      refusal_ = kTooManyCells;
      return false;
    }
    if (!take(text_bytes)) return false;
    ++cells_;
    return true;
  }
  // Text of text_bytes and a record of record_bytes that stands for it;
  // false, and nothing counted, when they would go past the text budget.
  bool take(std::size_t text_bytes, std::size_t record_bytes = 0) {
    const std::uint64_t cost = static_cast<std::uint64_t>(text_bytes) + record_bytes;
    if (cost > kMaxSheetBytes - used_) {
      refusal_ = kTooMuchText;
      return false;
    }
    used_ += cost;
    return true;
  }
  // Why the last take failed.
  std::string_view refusal() const { return refusal_; }

 private:
  std::uint64_t used_ = 0;
  std::uint64_t cells_ = 0;
  std::string_view refusal_;
};

// A sheet's names column gathered as its cells are read, when the names
// are all that is wanted: of the cells that hold something, only those of
// the leftmost column seen so far are kept, as the text a name takes, and a
// cell further left drops them.
class NamesColumn {
 public:
  void reserve(std::size_t cells);
  // Notes a cell that holds something, before its text is taken: whether
  // it stands in the names column as far as the cells so far tell (add
  // keeps it), or beside it (add would drop it).
  bool wants(std::uint32_t row, std::uint32_t column) {
    first_row_ = std::min(first_row_, row);
    return column <= column_;
  }
  void add(std::uint32_t row, std::uint32_t column, std::string text);
  // The names in row order below the used range's first row, without the
  // blank ones; refused as check_names_column refuses the sheet's cells.
  ReadResult finish(std::vector<std::string>& names);

 private:
  std::uint32_t first_row_ = UINT32_MAX;  // of every cell that holds something
  std::uint32_t column_ = UINT32_MAX;     // the leftmost of them
  bool in_order_ = true;                  // rows_ never went down
  std::vector<std::uint32_t> rows_;       // those of the cells kept, beside their texts
  std::vector<std::string> texts_;
};

// The refusal of a workbook that lists more than kMaxSheets.
ReadResult too_many_sheets();

void append_utf8(std::string& out, std::uint32_t code_point);
// Undoes the package format's _xHHHH_ escapes of characters XML cannot hold.
std::string decode_xstring(std::string_view s);

// What a number format shows a cell's number as: the number itself, or the
// day (and time of day) it counts from the workbook's first day.
enum class CellShows : std::uint8_t { number, date, time, date_time };
// By the number of a format every spreadsheet program knows.
CellShows builtin_format_shows(std::uint32_t id);
// By a format's code ("yyyy-mm-dd", "h:mm:ss", "0.00").
CellShows format_code_shows(std::string_view code);
// The serial day number as such a cell shows it, the way the .xls reader
// gives it: "2024-03-01", "12:30:01" or "2024-03-01 12:30:01"; nothing for
// a number no date stands for. Days count from 1899-12-31 in the 1900
// system (which holds 1900-02-29), from 1904-01-01 in the 1904 system.
std::optional<std::string> date_time_text(double serial, CellShows shows, bool from_1904);

ReadResult xlsx_sheet_names(const std::filesystem::path& path, std::vector<std::string>& names,
                            const std::stop_token& stop = {});
ReadResult xlsx_read_sheet(const std::filesystem::path& path, std::string_view name, SheetCells& sheet,
                           const std::stop_token& stop = {});
ReadResult xlsx_read_names(const std::filesystem::path& path, std::string_view name, std::vector<std::string>& names,
                           const std::stop_token& stop = {});
NamesFound xlsx_later_sheets_hold_names(const std::filesystem::path& path, std::size_t skipped,
                                        const std::stop_token& stop = {});
ReadResult xls_sheet_names(const std::filesystem::path& path, std::vector<std::string>& names,
                           const std::stop_token& stop = {});
ReadResult xls_read_sheet(const std::filesystem::path& path, std::string_view name, SheetCells& sheet,
                          const std::stop_token& stop = {});

// The .xls reader's parts. xls_sheet_names and xls_read_sheet start the
// reader program (xls_reader()) with what to read and read its answer from
// a pipe:
//   zorvia-xls-reader names FILE
//   zorvia-xls-reader sheet FILE SHEET
//   zorvia-xls-reader later FILE SKIPPED
// The reader writes xls_names_answer, xls_sheet_answer or xls_later_answer
// to its standard output and ends with 0. The fuzz target runs these parts
// in one process.
inline constexpr std::string_view kXlsReaderNames = "names";
inline constexpr std::string_view kXlsReaderSheet = "sheet";
inline constexpr std::string_view kXlsReaderLater = "later";
// The limits the reader sets on itself before it opens the file: its
// processor time, against a file that keeps freexl busy (the densest sheet
// within the limits above, 65,536 rows of 32 numbers, takes some 5 s of it
// in the sanitizer build; a busy machine stretches the wait, not the
// processor time), and its address space (what such a sheet takes, some
// 0.5 GB, with room to spare; not in a sanitizer build, whose shadow memory
// alone is larger).
inline constexpr int kXlsReaderCpuSeconds = 30;
inline constexpr std::uint64_t kXlsReaderAddressSpace = 4ull << 30;
// The reader's exit status when memory ran out.
inline constexpr int kXlsReaderOutOfMemory = 3;
// FREEXL_OK when freexl may be handed the file, else the error to report.
int xls_container_check(const std::filesystem::path& path);
// The cells the largest worksheet's dimensions span, rows times columns, as
// the workbook's records give them (0 when they give none): what freexl
// lays out on opening it, read without freexl.
std::uint64_t xls_largest_sheet_span(const std::filesystem::path& path);
// What the reader answers, and its reading by the program (nullopt: no
// answer came).
std::string xls_names_answer(const std::filesystem::path& path);
std::string xls_encode_names(const ReadResult& r, const std::vector<std::string>& names);
ReadResult xls_names_from_answer(std::optional<std::string_view> answer, std::vector<std::string>& names);
std::string xls_sheet_answer(const std::filesystem::path& path, std::string_view name);
std::string xls_encode_sheet(const ReadResult& r, const SheetCells& sheet);
ReadResult xls_sheet_from_answer(std::optional<std::string_view> answer, SheetCells& sheet);
std::string xls_later_answer(const std::filesystem::path& path, std::size_t skipped);
NamesFound xls_later_from_answer(std::optional<std::string_view> answer);
NamesFound xls_later_sheets_hold_names(const std::filesystem::path& path, std::size_t skipped,
                                       const std::stop_token& stop = {});

}  // namespace platform::spreadsheet::detail
