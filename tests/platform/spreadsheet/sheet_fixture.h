#pragma once
// A private folder per test, whole-file reads and writes, and the
// independent readers (Python's openpyxl and csv modules) the tests check
// written files with.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/file_bytes.h"

namespace platform::spreadsheet::test {

namespace fs = std::filesystem;

using zorvia::test::TempDir;

inline void put(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string slurp(const fs::path& file) { return zorvia::test::file_bytes(file); }

// The standard output of a command; the test fails when it exits non-zero.
inline std::string run(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) {
    ADD_FAILURE() << "cannot run " << command;
    return out;
  }
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int rc = ::pclose(p);
  EXPECT_EQ(rc, 0) << command;
  return out;
}

inline std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

inline fs::path source_folder() { return fs::path(ZORVIA_SHEET_TEST_DIR); }

inline std::string python() { return ZORVIA_PYTHON; }

// A cell of a fixture workbook: row and column from 0, a text or a number,
// and the number format it is shown with (none: the default).
struct FixtureCell {
  int row;
  int column;
  std::variant<std::string, double> value;
  std::string format = {};
};
struct FixtureSheet {
  std::string name;
  std::vector<FixtureCell> cells;
  // One text of fill_length letters in the first fill_count cells of column
  // A, which the writer stores once.
  int fill_count = 0;
  int fill_length = 0;
};

inline std::string json_string(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Writes a workbook (.xlsx with openpyxl, .xls with xlwt).
inline void make_workbook(const fs::path& path, const std::vector<FixtureSheet>& sheets) {
  std::string json = "{\"path\": " + json_string(path.string()) + ", \"sheets\": [";
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    json += (i ? ", " : "") + std::string("{\"name\": ") + json_string(sheets[i].name) + ", \"cells\": [";
    for (std::size_t j = 0; j < sheets[i].cells.size(); ++j) {
      const FixtureCell& c = sheets[i].cells[j];
      json += (j ? ", [" : "[") + std::to_string(c.row) + ", " + std::to_string(c.column) + ", ";
      if (const double* d = std::get_if<double>(&c.value)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.17g", *d);
        json += buf;
      } else {
        json += json_string(std::get<std::string>(c.value));
      }
      if (!c.format.empty()) json += ", " + json_string(c.format);
      json += "]";
    }
    json += "]";
    if (sheets[i].fill_count > 0) {
      json += ", \"fill\": [" + std::to_string(sheets[i].fill_count) + ", " + std::to_string(sheets[i].fill_length) + "]";
    }
    json += "}";
  }
  json += "]}";
  const std::string command = python() + " " + quoted(source_folder() / "make_workbook.py");
  FILE* p = ::popen(command.c_str(), "w");
  ASSERT_NE(p, nullptr);
  std::fwrite(json.data(), 1, json.size(), p);
  ASSERT_EQ(::pclose(p), 0) << "cannot make " << path;
}

}  // namespace platform::spreadsheet::test
