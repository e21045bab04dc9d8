// The controller's two polls against the real registry store (SQLite in a
// temporary file) and the real INI files: the idle poll runs every 200 ms
// for as long as the clock waits, the show poll every 300 ms during a show;
// and the run start's INI writes.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/bench_services.h"
#include "clock/Frmclock.h"
#include "common/iniset.h"
#include "common/menu_ml.h"
#include "common/zhucebiao.h"

namespace {

using bench::BenchServices;

void BM_IdlePollTick(benchmark::State& state) {
  BenchServices s(platform::system::Durability::run_time);
  tavrel::Frmclock frm(s);
  frm.show();
  s.advance(750);  // settings-loading run, then waiting
  if (!frm.idle_poll_timer.enabled()) state.SkipWithError("controller not waiting");
  for (auto _ : state) s.advance(200);
}
BENCHMARK(BM_IdlePollTick)->Unit(benchmark::kMicrosecond);

void BM_ShowPollTick(benchmark::State& state) {
  BenchServices s(platform::system::Durability::run_time);
  tavrel::Frmclock frm(s);
  frm.show();
  s.advance(750);
  auto& reg = s.registry();
  common::reg_write(reg, common::kHkcu, common::kVelmora, "exitpptpd", 1, common::REG_DWORD);
  common::reg_write(reg, common::kHkcu, common::kVelmora, "pptname", std::string("deck.pptx"), common::REG_SZ);
  s.advance(200);  // the run starts
  if (!frm.show_poll_timer.enabled() || frm.idle_poll_timer.enabled()) state.SkipWithError("controller not running");
  for (auto _ : state) s.advance(300);
}
BENCHMARK(BM_ShowPollTick)->Unit(benchmark::kMicrosecond);

// The run start's changes of TimeData.db: the settings copied for the add-in
// and the clean-up of the last run's values, each file replaced once.
void BM_RunStartIniWrites(benchmark::State& state) {
  BenchServices s(platform::system::Durability::run_time);
  common::ClockSettings cur = common::default_clock_settings();
  const auto time_data = s.install_file(common::kTimeData);
  for (auto _ : state) {
    state.PauseTiming();
    // What the last run left: its remaining time and page times.
    s.profile().write(time_data, "time", "time", "1234");
    s.profile().write(time_data, "pagetime", "1", "00:00:10");
    cur.EndEvent = static_cast<std::int16_t>(cur.EndEvent == 1 ? 2 : 1);  // a changed copy each time
    state.ResumeTiming();
    common::copy_setting_for_addin(s, cur);
    const platform::profile::Edit clean_up[] = {platform::profile::Edit::remove_section("time"),
                                                 platform::profile::Edit::remove_section("timer"),
                                                 platform::profile::Edit::remove_section("pagetime")};
    s.profile().apply(time_data, clean_up);
  }
}
BENCHMARK(BM_RunStartIniWrites)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

