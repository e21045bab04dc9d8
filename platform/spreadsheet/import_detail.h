#pragma once
// The readers behind import.h, one per kind of file.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spreadsheet/import.h"

namespace platform::spreadsheet::detail {

void append_utf8(std::string& out, std::uint32_t code_point);
// Undoes the package format's _xHHHH_ escapes of characters XML cannot hold.
std::string decode_xstring(std::string_view s);

ReadResult xlsx_sheet_names(const std::filesystem::path& path, std::vector<std::string>& names);
ReadResult xlsx_read_sheet(const std::filesystem::path& path, std::string_view name, SheetCells& sheet);
ReadResult xls_sheet_names(const std::filesystem::path& path, std::vector<std::string>& names);
ReadResult xls_read_sheet(const std::filesystem::path& path, std::string_view name, SheetCells& sheet);

}  // namespace platform::spreadsheet::detail
