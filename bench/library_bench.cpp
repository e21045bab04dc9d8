// Loading the preset library (the three lists from testData.db) with 5,000
// presets and 5,000 special-timing files, as the library window does each
// time it opens; moving a preset one place in a library of 10,000, as
// "上移"/"下移" do, in the library alone and through the library window;
// and exporting 100,000 presets to a new workbook, as the lists' "导出"
// does.
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_services.h"
#include "platform/services/fake_services.h"
#include "platform/database/transaction.h"
#include "settings/Frm_offtensetting_two.h"
#include "settings/Frm_set_center.h"
#include "settings/Main.h"
#include "settings/list_export.h"
#include "settings/preset_library.h"
#include "settings/preset_pages.h"

namespace {

void fill(platform::FakeServices& s, int presets, int files) {
  auto c = s.open_database(s.connection_text());
  if (!c) std::abort();
  auto t = platform::database::Transaction::begin(*c);
  for (int i = 1; i <= presets; ++i) {
    const std::string name = "预设 " + std::to_string(i);
    (void)c->append("clocksetting", {{"ID", i},
                                     {"clockname", name},
                                     {"setdate", "2026-12-14"},
                                     {"remark", "备注"},
                                     {"timeall", "00:15:00"},
                                     {"tiemone", 60},
                                     {"timetwo", 30},
                                     {"tiemthree", 5},
                                     {"checkvalue", "11110000011011111111111110"},
                                     {"optvalue", "10001"},
                                     {"Fontselect", "020080"}});
  }
  for (int i = 1; i <= files; ++i) {
    (void)c->append("file_list", {{"ID", i},
                                  {"fliename", "演示文稿 " + std::to_string(i) + ".pptx"},
                                  {"clockname", "预设 " + std::to_string(i)},
                                  {"remark", ""}});
  }
  if (!t || !t->commit()) std::abort();
}

void BM_LoadLibrary(benchmark::State& state) {
  platform::FakeServices s;
  fill(s, static_cast<int>(state.range(0)), static_cast<int>(state.range(0)));
  for (auto _ : state) {
    settings::PresetLibrary library(s);
    library.Form_Load();
    benchmark::DoNotOptimize(library.List1.rows.data());
    if (library.List1.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("rows lost");
  }
}
BENCHMARK(BM_LoadLibrary)->Arg(5000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One move of a preset in the middle of the list, its table rows stored;
// the moves go down and up by turns, so the row stays in the middle.
void BM_MoveLibraryPreset(benchmark::State& state) {
  platform::FakeServices s;
  const int rows = static_cast<int>(state.range(0));
  fill(s, rows, 0);
  settings::PresetLibrary library(s);
  library.Form_Load();
  if (library.List1.size() != static_cast<std::size_t>(rows)) state.SkipWithError("rows lost");
  const int middle = rows / 2;
  library.List1.select_only(middle);
  library.list_click("List1", middle);
  bool down = true;
  for (auto _ : state) {
    down ? library.Cmd_down_Click() : library.Cmd_up_Click();
    down = !down;
  }
  // Every move was stored: the row is where the moves left it, in the table too.
  auto c = s.open_database(s.connection_text());
  if (!c) std::abort();
  const int at = down ? middle : middle + 1;
  const std::string name = library.List1.rows[static_cast<std::size_t>(at)].name;
  auto found = c->query("select ID from clocksetting where clockname = ?", {name});
  if (name != "预设 " + std::to_string(middle + 1) || !found || found->size() != 1 ||
      (*found)[0][0].integer() != at + 1) {
    state.SkipWithError("a move was not stored");
  }
}
BENCHMARK(BM_MoveLibraryPreset)->Arg(10000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same move through the library window of the settings program: the
// click on "下移"/"上移" until the list shows the moved rows and the events
// it posted are handled.
void BM_MovePreset(benchmark::State& state) {
  bench::BenchServices s;
  const int rows = static_cast<int>(state.range(0));
  fill(s, rows, 0);
  settings::Program program;
  if (settings::Main(s, program) != settings::StartOutcome::shown) {
    state.SkipWithError("the settings program did not start");
    return;
  }
  std::unique_ptr<settings::Frm_offtensetting_two> window = settings::preset_library_for(*program.window);
  window->load();
  window->show();
  QCoreApplication::processEvents();
  platform::forms::ListBox& list = window->List1;
  if (list.list_count() != rows) state.SkipWithError("rows lost");
  const int middle = rows / 2;
  list.set_selected(middle, true);
  list.set_list_index(middle);
  QCoreApplication::processEvents();
  bool down = true;
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    (down ? window->Cmd_down : window->Cmd_up).press();
    QCoreApplication::processEvents();
    const auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    down = !down;
  }
  // Every move shows: the preset is where the moves left it, and focused.
  const int at = down ? middle : middle + 1;
  const std::string shown = list.list(at);
  if (shown.find("预设 " + std::to_string(middle + 1) + "\t") == std::string::npos || list.list_index() != at ||
      !list.selected(at)) {
    state.SkipWithError("the list does not show the move");
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) state.counters["longest_ms"] = ms.back();
  window->unload();
}
BENCHMARK(BM_MovePreset)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The table read, the sheet built and the .xlsx written, each time into a
// new file of the install folder.
void BM_ExportPresets(benchmark::State& state) {
  platform::FakeServices s;
  const int rows = static_cast<int>(state.range(0));
  fill(s, rows, 0);
  settings::PresetLibrary library(s);
  library.current_list = "List1";
  for (auto _ : state) {
    const auto table = library.export_rows();
    if (!table || table->size() != static_cast<std::size_t>(rows) + 1) {
      state.SkipWithError("rows lost");
      break;
    }
    settings::ExportSheet sheet(0, (*table)[0].size());
    for (const auto& r : *table) sheet.add_row(r);
    settings::export_to_excel(s, "sheet1", sheet);
  }
  std::size_t workbooks = 0;
  for (const auto& e : std::filesystem::directory_iterator(s.install_folder())) {
    workbooks += e.path().extension() == ".xlsx" ? 1 : 0;
  }
  if (workbooks != static_cast<std::size_t>(state.iterations())) state.SkipWithError("a workbook is missing");
}
BENCHMARK(BM_ExportPresets)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
