// Importing a name list of 100,000 names into the list-drawing page: the
// file read, decoded, split into names and listed.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_services.h"
#include "platform/spreadsheet/import.h"
#include "settings/Frm_set_center.h"
#include "settings/Main.h"
#include "settings/talk_list_two.h"

namespace {

constexpr int kNames = 100000;

std::string name_list() {
  std::string list = "姓名,部门\r\n";
  for (int i = 0; i < kNames; ++i) list += "讲者" + std::to_string(i) + ",部门" + std::to_string(i % 40) + "\r\n";
  return list;
}

void BM_ListPageImports100000NameCsv(benchmark::State& state) {
  bench::BenchServices s;
  settings::Program program;
  if (settings::Main(s, program) != settings::StartOutcome::shown) {
    state.SkipWithError("the settings program did not start");
    return;
  }
  const auto path = s.install_folder() / "names.csv";
  if (!s.files().write_file(path, name_list())) {
    state.SkipWithError("cannot write the list");
    return;
  }
  settings::talk_list_two page(*program.window);
  page.load();
  for (auto _ : state) {
    s.fake_dialogs().open_answers.push_back({path.string()});
    page.Com_select.press();
    if (page.List1.list_count() != kNames) state.SkipWithError("not every name listed");
  }
}
BENCHMARK(BM_ListPageImports100000NameCsv)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The reading alone: decoding and splitting the file into names.
void BM_CsvNames100000(benchmark::State& state) {
  const std::string bytes = name_list();
  for (auto _ : state) {
    const auto text = platform::spreadsheet::decode_csv_text(bytes);
    const auto names = platform::spreadsheet::csv_names(*text);
    if (names.size() != kNames) state.SkipWithError("not every name read");
    benchmark::DoNotOptimize(names.data());
  }
}
BENCHMARK(BM_CsvNames100000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
