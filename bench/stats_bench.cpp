// The statistics page opening on 100,000 and 1,000,000 recorded runs,
// deleting and exporting them, and a 10,000-name workbook read for the list
// drawing; and what a save of the settings program and a run record cost
// with the syncs that put them on the disk.
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QItemSelectionModel>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <optional>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_services.h"
#include "common/ClockRunState.h"
#include "common/Mod_clock_record.h"
#include "common/zhucebiao.h"
#include "platform/spreadsheet/export.h"
#include "platform/spreadsheet/import.h"
#include "settings/Frm_data_sum.h"
#include "settings/Frm_set_center.h"
#include "settings/Main.h"
#include "settings/Settings_Simple.h"
#include "settings/talk_list_two.h"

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

// The processor time this thread has used, in milliseconds: beside the
// wall time it tells the program's own cost from the wait for a busy
// machine's cores.
double thread_cpu_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The pages of memory this thread has been given so far: on a virtual
// machine each new page can cost more than the work written to it.
double thread_page_faults() {
  rusage u{};
  ::getrusage(RUSAGE_THREAD, &u);
  return static_cast<double>(u.ru_minflt + u.ru_majflt);
}

// The longest step of a fill, by the wall clock and by processor time.
struct Steps {
  double longest_ms = 0;
  double longest_cpu_ms = 0;
};

// Lets the page's fill run step by step to its end, as the event loop
// would between steps; gives the longest step (the time the window did not
// answer), with the events pending after each step (the paint of the rows
// added) handled within it.
Steps run_fill(bench::BenchServices& s, settings::Frm_data_sum& page) {
  Steps steps;
  while (page.fill_timer.running()) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = thread_cpu_ms();
    s.advance(page.fill_timer.interval());
    QCoreApplication::processEvents();
    steps.longest_ms =
        std::max(steps.longest_ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    steps.longest_cpu_ms = std::max(steps.longest_cpu_ms, thread_cpu_ms() - c0);
  }
  return steps;
}

// The longest time the event loop went unserved while it watched: a 1 ms
// timer notes every time it gets its turn.
class LoopBlocks {
 public:
  LoopBlocks() {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { note(); });
  }
  void start() {
    last_ = std::chrono::steady_clock::now();
    timer_.start(1);
  }
  // Stops watching; gives the longest block in milliseconds.
  double stop() {
    note();
    timer_.stop();
    return longest_;
  }

 private:
  void note() {
    const auto now = std::chrono::steady_clock::now();
    longest_ = std::max(longest_, std::chrono::duration<double, std::milli>(now - last_).count());
    last_ = now;
  }
  QTimer timer_;
  std::chrono::steady_clock::time_point last_;
  double longest_ = 0;
};

// Filters the paint of one widget: set once it has been painted.
class PaintSeen : public QObject {
 public:
  explicit PaintSeen(QWidget* w) : w_(w) { w_->installEventFilter(this); }
  ~PaintSeen() override { w_->removeEventFilter(this); }
  bool seen = false;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == w_ && e->type() == QEvent::Paint) seen = true;
    return false;
  }

 private:
  QWidget* w_;
};

// The processor and wall time bench/stats_python.py takes to read and
// format the runs of `file` (it prints them); nothing when it cannot run or
// lists another number of rows.
struct PythonReading {
  double cpu_ms = 0;
  double wall_ms = 0;
};
std::optional<PythonReading> python_reading(const std::filesystem::path& file, int runs) {
  const std::string command = "/usr/bin/python3 '" ZORVIA_STATS_PYTHON "' '" + file.string() + "'";
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return std::nullopt;
  PythonReading took;
  int rows = 0;
  const bool read = std::fscanf(p, "%lf %lf %d", &took.cpu_ms, &took.wall_ms, &rows) == 3;
  if (::pclose(p) != 0 || !read || rows != runs || took.cpu_ms <= 0 || took.wall_ms <= 0) return std::nullopt;
  return took;
}

// The click on the panel's entry "计时统计" until the page's list has been
// painted, and then the rest of the list filled step by step. On a real or
// virtual display (QT_QPA_PLATFORM=xcb) the paint reaches the X server.
void open_page_benchmark(benchmark::State& state, int runs) {
  bench::BenchServices s;
  fill_runs(s, runs);
  settings::Program program;
  if (!start_settings(s, program, state)) return;
  program.window->set_page(6, [](settings::Frm_set_center& m) { return std::make_unique<settings::Frm_data_sum>(m); });
  Steps longest;
  double filled_ms = 0;
  double filled_cpu_ms = 0;
  double filled_page_faults = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    const double c0 = thread_cpu_ms();
    const double f0 = thread_page_faults();
    program.window->Label1[6].on_click();
    auto* page = dynamic_cast<settings::Frm_data_sum*>(program.window->page(6));
    if (!page) {
      state.SkipWithError("the page did not open");
      break;
    }
    auto* list = qobject_cast<QAbstractScrollArea*>(page->List1.widget());
    if (!list) {
      state.SkipWithError("the list is no scroll area");
      break;
    }
    PaintSeen painted(list->viewport());
    const auto give_up = t0 + std::chrono::seconds(30);
    while (!painted.seen && std::chrono::steady_clock::now() < give_up) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (!painted.seen) state.SkipWithError("the list was never painted");
    const auto shown = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(shown - t0).count());
    const Steps steps = run_fill(s, *page);
    longest.longest_ms = std::max(longest.longest_ms, steps.longest_ms);
    longest.longest_cpu_ms = std::max(longest.longest_cpu_ms, steps.longest_cpu_ms);
    filled_ms = std::max(filled_ms, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    filled_cpu_ms = std::max(filled_cpu_ms, thread_cpu_ms() - c0);
    filled_page_faults = std::max(filled_page_faults, thread_page_faults() - f0);
    if (page->List1.list_count() != runs) state.SkipWithError("not every row listed");
    page->Command2.press();
    QCoreApplication::processEvents();
  }
  state.counters["longest_step_ms"] = longest.longest_ms;
  state.counters["longest_step_cpu_ms"] = longest.longest_cpu_ms;
  state.counters["filled_ms"] = filled_ms;
  state.counters["filled_cpu_ms"] = filled_cpu_ms;
  state.counters["filled_page_faults"] = filled_page_faults;
  // Python's sqlite3 reading the same file and formatting the same rows, in
  // the same minutes and with the file as warm as the page had it: the
  // page's processor and wall time against it.
  if (const auto python = python_reading(s.install_file("testData.db"), runs)) {
    state.counters["python_cpu_ms"] = python->cpu_ms;
    state.counters["python_ms"] = python->wall_ms;
    state.counters["cpu_to_python"] = filled_cpu_ms / python->cpu_ms;
    state.counters["wall_to_python"] = filled_ms / python->wall_ms;
  }
}

void BM_StatisticsPageOpens100000Runs(benchmark::State& state) { open_page_benchmark(state, 100000); }
BENCHMARK(BM_StatisticsPageOpens100000Runs)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)
    ->Repetitions(5)->ReportAggregatesOnly(true);

void BM_StatisticsPageOpens1000000Runs(benchmark::State& state) { open_page_benchmark(state, 1000000); }
// Each repetition is listed: the first is the open in a fresh process, the
// one a user waits for, whose memory is new to the process.
BENCHMARK(BM_StatisticsPageOpens1000000Runs)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)
    ->Repetitions(3);

// Shift-selects `chosen` of `runs` listed runs and presses "删除": the
// rows deleted from the table and the list, the confirmation answered by
// the fake box.
void delete_benchmark(benchmark::State& state, int runs, int chosen) {
  bench::BenchServices s;
  settings::Program program;
  if (!start_settings(s, program, state)) return;
  settings::Frm_data_sum page(*program.window);
  double longest_block = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fill_runs(s, runs);
    page.load();
    run_fill(s, page);
    // Ctrl+A when every row goes, else the first rows in one range, as a
    // shift-click makes it.
    if (chosen == runs) {
      QKeyEvent ctrl_a(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
      QCoreApplication::sendEvent(page.List1.widget(), &ctrl_a);
    } else if (auto* view = qobject_cast<QAbstractItemView*>(page.List1.widget())) {
      const QItemSelection range(view->model()->index(0, 0), view->model()->index(chosen - 1, 0));
      view->selectionModel()->select(range, QItemSelectionModel::Select);
    }
    if (page.List1.sel_count() != chosen) state.SkipWithError("the rows were not selected");
    s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
    LoopBlocks blocks;
    state.ResumeTiming();
    blocks.start();
    page.Command3.press();
    state.PauseTiming();
    longest_block = std::max(longest_block, blocks.stop());
    if (page.List1.list_count() != runs - chosen) state.SkipWithError("the rows were not deleted");
    page.unload();
    if (auto db = s.open_database(s.connection_text())) (void)db->execute("delete from timesum");
    state.ResumeTiming();
  }
  state.counters["longest_block_ms"] = longest_block;
}

void BM_StatisticsPageDeletes50000Of100000Runs(benchmark::State& state) { delete_benchmark(state, 100000, 50000); }
BENCHMARK(BM_StatisticsPageDeletes50000Of100000Runs)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_StatisticsPageDeletes100000Runs(benchmark::State& state) { delete_benchmark(state, 100000, 100000); }
BENCHMARK(BM_StatisticsPageDeletes100000Runs)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)
    ->ReportAggregatesOnly(true);

// "导出" on a list of 100,000 runs: a new workbook in the install folder.
void BM_StatisticsPageExports100000Runs(benchmark::State& state) {
  bench::BenchServices s;
  fill_runs(s, 100000);
  settings::Program program;
  if (!start_settings(s, program, state)) return;
  settings::Frm_data_sum page(*program.window);
  page.load();
  run_fill(s, page);
  double longest_block = 0;
  for (auto _ : state) {
    LoopBlocks blocks;
    blocks.start();
    page.Command1.press();
    state.PauseTiming();
    longest_block = std::max(longest_block, blocks.stop());
    std::size_t workbooks = 0;
    for (const auto& e : std::filesystem::directory_iterator(s.install_folder())) {
      if (e.path().extension() == ".xlsx") {
        ++workbooks;
        std::filesystem::remove(e.path());
      }
    }
    if (workbooks != 1) state.SkipWithError("no workbook written");
    state.ResumeTiming();
  }
  state.counters["longest_block_ms"] = longest_block;
}
BENCHMARK(BM_StatisticsPageExports100000Runs)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)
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

// A CSV list of a million names imported into the list drawing page
// ("抽签"): the file read, decoded and split, and the names listed, from the
// press on "导入" until the list holds them all. The longest time the event
// loop went unserved is reported beside it. The same file is left for
// `python3 -c 'import csv…'` to read when ZORVIA_BENCH_KEEP_NAMES names a
// path.
void BM_ImportMillionNamesCsv(benchmark::State& state) {
  constexpr int kNames = 1000000;
  bench::BenchServices s;
  const std::filesystem::path path = s.install_folder() / "lists" / "names.csv";
  std::filesystem::create_directories(path.parent_path());
  {
    std::string text = "姓名,部门\n";
    for (int i = 0; i < kNames; ++i) text += "讲者" + std::to_string(i) + ",部门" + std::to_string(i % 40) + "\n";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
      state.SkipWithError("cannot write the list");
      return;
    }
  }
  if (const char* keep = std::getenv("ZORVIA_BENCH_KEEP_NAMES")) {
    std::error_code ec;
    std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing, ec);
  }
  settings::Program program;
  if (!start_settings(s, program, state)) return;
  program.window->set_page(1, [](settings::Frm_set_center& m) { return std::make_unique<settings::talk_list_two>(m); });
  program.window->Label1[1].on_click();
  auto* page = dynamic_cast<settings::talk_list_two*>(program.window->page(1));
  if (!page) {
    state.SkipWithError("the page did not open");
    return;
  }
  double longest_block = 0;
  for (auto _ : state) {
    s.fake_dialogs().open_answers.push_back({path.string()});
    LoopBlocks blocks;
    blocks.start();
    page->Com_select.press();
    longest_block = std::max(longest_block, blocks.stop());
    if (page->List1.list_count() != kNames) state.SkipWithError("not every name listed");
  }
  state.counters["longest_block_ms"] = longest_block;
}
BENCHMARK(BM_ImportMillionNamesCsv)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// One 应用 of the simple settings page: the 24 values of the record in one
// store transaction and the two page flags, each commit synced, on the disk
// of the temporary folder. The page is opened again between two saves,
// outside the time measured.
void BM_SimplePageApply(benchmark::State& state) {
  bench::BenchServices s;
  settings::Program program;
  if (!start_settings(s, program, state)) return;
  program.window->set_page(3, [](settings::Frm_set_center& m) { return std::make_unique<settings::Settings_Simple>(m); });
  for (auto _ : state) {
    state.PauseTiming();
    program.window->Label1[3].on_click();
    auto* page = dynamic_cast<settings::Settings_Simple*>(program.window->page(3));
    if (!page || !page->loaded()) {
      state.SkipWithError("the page did not open");
      break;
    }
    state.ResumeTiming();
    page->Command1.press();
    if (page->loaded()) state.SkipWithError("the page refused the save");
  }
}
BENCHMARK(BM_SimplePageApply)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The record the clock writes at a run's end: [clocksite] of TimeData.db
// (one durable INI replacement per value), the position and sound values in
// the store (the clock's, not synced) and the row of timesum (synced).
void BM_RunRecord(benchmark::State& state) {
  bench::BenchServices s(platform::system::Durability::run_time);
  if (!s.registry().shell_write("HKCU\\Velmora\\Time_Record", 1, "REG_DWORD")) {
    state.SkipWithError("Time_Record not stored");
    return;
  }
  common::ClockRunState run;
  run.run_set_time = "0:15:00";
  run.count_base_ms = 900000;
  run.run_file = "deck.pptx";
  for (auto _ : state) {
    ++run.run_id;
    common::save_run_record(s, run, 100, 200, "end.wav");
    if (run.pending_record) state.SkipWithError("the run record was not written");
  }
}
BENCHMARK(BM_RunRecord)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
