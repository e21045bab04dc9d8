// Loading the preset library (the three lists from testData.db) with 5,000
// presets and 5,000 special-timing files, as the library window does each
// time it opens.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/services/services.h"
#include "platform/database/transaction.h"
#include "settings/preset_library.h"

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

}  // namespace
