#pragma once
// Exports a table to a spreadsheet: a new workbook in the install folder
// that no earlier export used, opened with the desktop's application for
// workbooks (or named in a self-closing message when there is none). Shared
// by the preset library and the statistics page.

#include <filesystem>
#include <string_view>

#include "platform/services/services.h"
#include "platform/spreadsheet/export.h"

namespace settings {

using platform::spreadsheet::ExportSheet;

// The workbook's MIME type, as the desktop knows it.
inline constexpr std::string_view kWorkbookMime = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
inline constexpr std::string_view kCsvMime = "text/csv";

// Writes `table` (row 0 its headers) into a new workbook with one sheet
// called `name`, file `<name>-<yyyymmdd-hhmmss>.xlsx` of the install folder.
// A header row alone is refused with "没有要导出的数据"; a table longer than a
// worksheet goes into a new CSV file instead; a file that cannot be written
// is reported ("Error: ", its number, two line breaks, the description).
void export_to_excel(platform::Services& s, std::string_view name, const ExportSheet& table);

// Writes `table` as a new CSV file at `path`; false, after a message box
// with the failure's description, when it cannot (an existing file is
// never replaced).
bool ListviewToCSV(platform::Services& s, const ExportSheet& table, const std::filesystem::path& path);

// Opens a written file with the desktop's application for `mime`; without
// one, without a desktop or when the opener ends with an error, a
// self-closing message names the file.
void show_exported_file(platform::Services& s, const std::filesystem::path& path, std::string_view mime);

}  // namespace settings
