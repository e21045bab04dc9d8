// The statistics page listing and deleting 100,000 recorded runs, and a
// 10,000-name workbook read for the list drawing.
#include <QCoreApplication>
#include <QKeyEvent>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_services.h"
#include "platform/spreadsheet/export.h"
#include "platform/spreadsheet/import.h"
#include "settings/Frm_data_sum.h"
#include "settings/Frm_set_center.h"
#include "settings/Main.h"

namespace {

// Appends `n` recorded runs to timesum.
void fill_runs(bench::BenchServices& s, int n) {
  auto db = s.open_database(s.connection_text());
  (void)db->execute("begin");
  for (int i = 1; i <= n; ++i) {
    (void)db->append("timesum", {{"ID", i % 7 + 1},
                                 {"set_time", "00:20:00"},
                                 {"use_time", "00:19:42"},
                                 {"out_time", "00:00:00"},
                                 {"pause_time", "00:00:12"},
                                 {"filename", "季度汇报 " + std::to_string(i) + ".pptx"}});
  }
  (void)db->execute("commit");
}

// Starts the settings program for a page; false, with the benchmark marked
// failed, when it does not come up.
bool start_settings(bench::BenchServices& s, settings::Program& program, benchmark::State& state) {
  if (settings::Main(s, program) == settings::StartOutcome::shown) return true;
  state.SkipWithError("the settings program did not start");
  return false;
}

void BM_StatisticsPageLists100000Runs(benchmark::State& state) {
  bench::BenchServices s;
  fill_runs(s, 100000);
  settings::Program program;
  if (!start_settings(s, program, state)) return;
  settings::Frm_data_sum page(*program.window);
  for (auto _ : state) {
    page.load();
    if (page.List1.list_count() != 100000) state.SkipWithError("not every row listed");
    state.PauseTiming();
    page.unload();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StatisticsPageLists100000Runs)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Ctrl+A and "删除" on a list of 100,000 runs: every row deleted from the
// table and the list, the confirmation answered by the fake box.
void BM_StatisticsPageDeletes100000Runs(benchmark::State& state) {
  bench::BenchServices s;
  settings::Program program;
  if (!start_settings(s, program, state)) return;
  settings::Frm_data_sum page(*program.window);
  for (auto _ : state) {
    state.PauseTiming();
    fill_runs(s, 100000);
    page.load();
    // Ctrl+A, as the list view takes it.
    QKeyEvent ctrl_a(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(page.List1.widget(), &ctrl_a);
    if (page.List1.sel_count() != page.List1.list_count()) state.SkipWithError("Ctrl+A did not select every row");
    s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
    state.ResumeTiming();
    page.Command3.press();
    state.PauseTiming();
    if (page.List1.list_count() != 0) state.SkipWithError("rows left in the list");
    page.unload();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StatisticsPageDeletes100000Runs)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_ImportTenThousandNamesXlsx(benchmark::State& state) {
  namespace sheet = platform::spreadsheet;
  const auto dir = std::filesystem::temp_directory_path() / ("zorvia-bench-names-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "names.xlsx";
  // The workbook as a spreadsheet program writes it (shared strings), made
  // by Debian's openpyxl.
  const std::string script =
      "import openpyxl, sys\n"
      "wb = openpyxl.Workbook(); ws = wb.active; ws.title = '名单'\n"
      "ws.append(['姓名', '部门'])\n"
      "for i in range(10000): ws.append(['讲者%05d' % i, '部门%d' % (i % 40)])\n"
      "wb.save(sys.argv[1])\n";
  FILE* p = ::popen(("/usr/bin/python3 - '" + path.string() + "'").c_str(), "w");
  if (!p) {
    state.SkipWithError("python3 not found");
    return;
  }
  std::fwrite(script.data(), 1, script.size(), p);
  if (::pclose(p) != 0) {
    state.SkipWithError("cannot make the workbook (python3-openpyxl)");
    return;
  }
  for (auto _ : state) {
    std::vector<std::string> sheets;
    sheet::SheetCells cells;
    if (!sheet::read_sheet_names(path, sheets) || !sheet::read_sheet(path, sheets.at(0), cells)) {
      state.SkipWithError("the workbook cannot be read");
      break;
    }
    const auto names = sheet::sheet_names_column(cells);
    if (names.size() != 10000) state.SkipWithError("not every name read");
    benchmark::DoNotOptimize(names.data());
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_ImportTenThousandNamesXlsx)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
