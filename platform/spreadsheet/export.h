#pragma once
// Writing tables out for a spreadsheet program: new .xlsx workbooks (texts
// as text cells, numbers as number cells, never a formula) and CSV files
// that a spreadsheet program opens without running anything.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/clock/clock.h"

namespace platform::spreadsheet {

// A cell value: a text, or a number where the caller puts one.
using Cell = std::variant<std::string, double>;

// A table of cells, row 0 the column headers, one record per further row;
// every row has the same number of columns.
class ExportSheet {
 public:
  ExportSheet() = default;
  ExportSheet(std::size_t rows, std::size_t columns)
      : columns_(columns), cells_(rows * columns, Cell(std::string())) {}

  std::size_t rows() const { return columns_ == 0 ? 0 : cells_.size() / columns_; }
  std::size_t columns() const { return columns_; }
  Cell& at(std::size_t row, std::size_t column) { return cells_[row * columns_ + column]; }
  const Cell& at(std::size_t row, std::size_t column) const { return cells_[row * columns_ + column]; }
  // Appends a row of texts (cut or padded to the sheet's columns).
  void add_row(const std::vector<std::string>& texts);
  // Makes room for `rows` rows in all, so a long sheet is not moved as it grows.
  void reserve_rows(std::size_t rows) { cells_.reserve(rows * columns_); }

 private:
  std::size_t columns_ = 0;
  std::vector<Cell> cells_;
};

// The most rows one worksheet holds.
inline constexpr std::size_t kWorksheetMaxRows = 1048576;

struct WriteResult {
  bool ok = true;
  std::string description;  // why it failed
  int code = 0;             // the system's or the writer's error number
  explicit operator bool() const { return ok; }
};

// A number as a cell shows it: whole numbers as plain digits, others in
// their shortest exact form.
std::string number_text(double v);

// How a CSV file ends: with one empty line after the last row (the preset
// and statistics lists), or with the last row's CR LF (drawing results).
enum class CsvEnd { empty_line, last_row };

// The CSV bytes of a sheet: UTF-8 with a byte-order mark, cells separated
// by ",", CR LF after every line and, by `end`, an empty line. A
// text holding a comma, a double quote, a CR or an LF is quoted with its
// quotes doubled; a text that begins with "=", "+", "-", "@", TAB or CR
// gets a leading apostrophe so that no spreadsheet program runs it.
std::string csv_text(const ExportSheet& sheet, CsvEnd end = CsvEnd::empty_line);

// Writes a new .xlsx workbook with one worksheet `sheet_name` (a name a
// worksheet cannot bear gives "Sheet1"), the table from A1. Fails, and
// leaves any existing file as it was, when `path` exists.
WriteResult write_xlsx(const std::filesystem::path& path, std::string_view sheet_name, const ExportSheet& sheet);

// Writes csv_text(sheet, end) into a new file at `path`; fails when it
// exists.
WriteResult write_new_csv(const std::filesystem::path& path, const ExportSheet& sheet,
                          CsvEnd end = CsvEnd::empty_line);

// `<folder>/<stem>-<yyyymmdd-hhmmss><extension>`, or with "-2", "-3", ...
// after the time when an earlier export already took the name.
std::filesystem::path new_export_path(const std::filesystem::path& folder, std::string_view stem,
                                      const clock::LocalDateTime& now, std::string_view extension);

// "yyyymmdd-hhmmss".
std::string time_stamp(const clock::LocalDateTime& t);

}  // namespace platform::spreadsheet
