#pragma once
// Reading name lists: the worksheets of .xlsx and .xls workbooks, and CSV
// files in any of the encodings a user's list arrives in.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform::spreadsheet {

// One cell that holds something, as text (numbers as plain digits).
struct CellText {
  std::uint32_t row = 0;  // from 0
  std::uint32_t column = 0;
  std::string text;
  friend bool operator==(const CellText&, const CellText&) = default;
};

// A worksheet's cells in row order, then column order.
struct SheetCells {
  std::vector<CellText> cells;
};

struct ReadResult {
  bool ok = true;
  int code = 0;             // the reader's error number
  std::string description;  // why it failed
  explicit operator bool() const { return ok; }
};

enum class WorkbookKind { xlsx, xls, other };
// By the path's extension, in any letter case.
WorkbookKind workbook_kind(const std::filesystem::path& path);

// The worksheet names of a workbook, in tab order.
ReadResult read_sheet_names(const std::filesystem::path& path, std::vector<std::string>& names);
// The cells of the worksheet called `name`.
ReadResult read_sheet(const std::filesystem::path& path, std::string_view name, SheetCells& sheet);

// The names of a sheet's used range: its first row is the header, its
// first column holds the names; cells that are empty or blank are skipped.
std::vector<std::string> sheet_names_column(const SheetCells& sheet);

// A CSV file's bytes as UTF-8: FF FE gives UTF-16LE, FE FF UTF-16BE, EF BB
// BF UTF-8 (the mark dropped); without a mark, a first line with a zero
// byte in every second position is UTF-16 (LE or BE by which one), else
// UTF-8 when the bytes are valid UTF-8, else GB18030.
std::string decode_csv_text(std::string_view bytes);

// The names of a CSV text: lines end at CR LF when that gives two or more
// lines, else at LF; the first line is the header; the first field of each
// later line is a name unless it is empty or blank. A field that begins
// with a double quote is an RFC 4180 quoted field (it may hold commas and
// quotes, and line breaks when its closing quote is followed by "," or a
// line end); a quote not closed that way is an ordinary character. The
// apostrophe that an export put before "=",
// "+", "-" or "@" is dropped.
std::vector<std::string> csv_names(std::string_view text);

}  // namespace platform::spreadsheet
