// Reading the workbooks testers found costing gigabytes and minutes: each
// hostile one should be refused within 2 s and 200 MB of growth, and the
// sound one made the same way read. The growth of one reading, run in a
// child process, is the counter peak_growth_MiB.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/spreadsheet/import.h"
#include "platform/system/system.h"
#include "tests/platform/spreadsheet/hostile_workbooks.h"
#include "tests/support/memory_growth.h"
#include "tests/support/temp_dir.h"

namespace {

namespace sheet = platform::spreadsheet;

bool read_as_expected(const std::filesystem::path& file, const sheet::test::HostileWorkbook& book) {
  sheet::SheetCells cells;
  const sheet::ReadResult r = sheet::read_sheet(file, "名单", cells);
  if (*book.says == '\0') return r && sheet::sheet_names_column(cells) == std::vector<std::string>{"张三"};
  return !r && r.description.find(book.says) != std::string::npos;
}

void BM_ReadHostileWorkbook(benchmark::State& state) {
  static const auto books = sheet::test::hostile_workbooks();
  const auto& book = books[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(book.what);
  zorvia::test::TempDir dir;
  const auto file = dir.path() / "hostile.xlsx";
  if (!platform::system::make_system_file_system()->write_file(file, book.package)) {
    state.SkipWithError("cannot write the workbook");
    return;
  }
  const auto growth = zorvia::test::memory_growth([&](std::string&) { return read_as_expected(file, book); });
  if (!growth.ran || !growth.result) {
    state.SkipWithError("not read as expected");
    return;
  }
  for (auto _ : state) {
    if (!read_as_expected(file, book)) {
      state.SkipWithError("not read as expected");
      break;
    }
  }
  state.counters["peak_growth_MiB"] = static_cast<double>(growth.peak_mib);
  state.counters["package_KB"] = static_cast<double>(book.package.size()) / 1024;
}
BENCHMARK(BM_ReadHostileWorkbook)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// Name lists in every format that testers found freezing the page for
// seconds to minutes, and the lists at their limits: each should be read or
// refused within 2 s and 200 MB of growth.
const std::vector<sheet::test::HostileList>& hostile_lists() {
  static const auto lists = sheet::test::hostile_lists();
  return lists;
}

void BM_ReadHostileList(benchmark::State& state) {
  const auto& list = hostile_lists()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(list.what);
  zorvia::test::TempDir dir;
  const auto file = dir.path() / list.file;
  if (!platform::system::make_system_file_system()->write_file(file, list.bytes)) {
    state.SkipWithError("cannot write the list");
    return;
  }
  const auto growth =
      zorvia::test::memory_growth([&](std::string& why) { return sheet::test::reads_as_expected(file, list, why); });
  if (!growth.ran || !growth.result) {
    state.SkipWithError("not read as expected");
    return;
  }
  for (auto _ : state) {
    std::string why;
    if (!sheet::test::reads_as_expected(file, list, why)) {
      state.SkipWithError("not read as expected");
      break;
    }
  }
  state.counters["peak_growth_MiB"] = static_cast<double>(growth.peak_mib);
  state.counters["file_KB"] = static_cast<double>(list.bytes.size()) / 1024;
}
BENCHMARK(BM_ReadHostileList)
    ->DenseRange(0, static_cast<int>(hostile_lists().size()) - 1)
    ->Unit(benchmark::kMillisecond);

// .xls workbooks whose sheets span more cells than a sheet may hold: 65,536
// rows by 90 numbers (about 100 MB), and a few KB whose one far cell makes
// its sheet span 65,536 rows by 256 columns. Each should be refused within
// 2 s and 200 MB of growth, the reader's child counted.
struct LargeXls {
  const char* what;
  const char* sheet;  // the "sheets" of make_workbook.py's description
};
const LargeXls kLargeXls[] = {
    {"65536-rows-by-90-numbers",
     R"({"name": "名单", "cells": [[0, 0, "姓名"]], "grid": [65535, 90]})"},
    {"one-cell-at-65536-by-256",
     R"({"name": "名单", "cells": [[0, 0, "姓名"], [1, 0, "张三"], [65535, 255, 1.5]]})"},
};

bool make_xls(const std::filesystem::path& file, const LargeXls& book) {
  const std::string json = "{\"path\": \"" + file.string() + "\", \"sheets\": [" + book.sheet + "]}";
  FILE* p = ::popen(ZORVIA_PYTHON " '" ZORVIA_SHEET_SCRIPT "'", "w");
  if (!p) return false;
  std::fwrite(json.data(), 1, json.size(), p);
  return ::pclose(p) == 0;
}

bool refused_as_too_large(const std::filesystem::path& file, std::string& why) {
  sheet::SheetCells cells;
  const sheet::ReadResult r = sheet::read_sheet(file, "名单", cells);
  why = r ? "read" : r.description;
  return !r && r.description.find("2097152") != std::string::npos;
}

void BM_ReadLargeXls(benchmark::State& state) {
  const LargeXls& book = kLargeXls[state.range(0)];
  state.SetLabel(book.what);
  zorvia::test::TempDir dir;
  const auto file = dir.path() / "large.xls";
  if (!make_xls(file, book)) {
    state.SkipWithError("cannot make the workbook");
    return;
  }
  const auto growth = zorvia::test::memory_growth([&](std::string& why) { return refused_as_too_large(file, why); });
  if (!growth.ran || !growth.result) {
    state.SkipWithError("not refused as too large");
    return;
  }
  for (auto _ : state) {
    std::string why;
    if (!refused_as_too_large(file, why)) {
      state.SkipWithError("not refused as too large");
      break;
    }
  }
  state.counters["peak_growth_MiB"] = static_cast<double>(growth.peak_mib);
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
}
BENCHMARK(BM_ReadLargeXls)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
