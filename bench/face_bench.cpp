// One counting tick of the crystal, the progress and the primary glass face,
// drawing included: the tick runs every 100 ms for the whole of a show.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>
#include <type_traits>

#include "bench/bench_services.h"
#include "clock/Frmclock.h"
#include "clock/time_Progress.h"
#include "clock/time_crystal.h"
#include "clock/time_glass.h"
#include "common/iniset.h"
#include "platform/services/fake_services.h"

namespace {

// A 23-hour run on a full-HD screen, so the count never ends while measured.
void prepare_long_run(tavrel::Frmclock& frm) {
  frm.run.full_screen_width = 1920;
  frm.run.full_screen_height = 1040;
  frm.run.show_name = "deck.pptx";
  frm.current_settings = common::default_clock_settings();
  frm.current_settings.Time_all = *platform::convert::TimeValue::from_seconds(23 * 3600);
  frm.run.run_set_time = "23:00:00";
}

// Sets the face up, then times its counting ticks 100 ms apart.
template <class FaceT>
void count_ticks(benchmark::State& state, platform::FakeServices& s, FaceT& face) {
  face.load_window();
  face.start_setup();
  s.advance(1000);  // set up and placed
  for (auto _ : state) {
    s.vclock().move(100);
    face.tick_timer_Timer();
  }
  if (!face.tick_timer.enabled()) state.SkipWithError("the face stopped counting");
}

template <class FaceT>
void run_ticks(benchmark::State& state, int face_kind, const char* media) {
  platform::FakeServices s;
  // The shipped pictures, as the program loads them.
  s.files().make_folders(s.install_folder() / "crystal");
  for (int i = 0; i < 14; ++i) {
    if (i == 10) continue;
    const auto name = tavrel::time_crystal::picture_file(i);
    std::filesystem::copy_file(std::filesystem::path(media) / "crystal" / name, s.install_folder() / "crystal" / name,
                               std::filesystem::copy_options::overwrite_existing);
  }
  FaceT face(s);
  tavrel::ClockWindowSet set;
  if constexpr (std::is_same_v<FaceT, tavrel::time_crystal>) {
    set.crystal = &face;
  } else {
    set.progress = &face;
  }
  tavrel::Frmclock frm(s, set);
  face.attach(frm);
  prepare_long_run(frm);
  frm.current_settings.Fontselect[0] = static_cast<char>('0' + face_kind);
  count_ticks(state, s, face);
}

void BM_CrystalTick(benchmark::State& state) { run_ticks<tavrel::time_crystal>(state, 0, ZORVIA_BENCH_MEDIA); }
BENCHMARK(BM_CrystalTick)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ProgressTick(benchmark::State& state) { run_ticks<tavrel::time_Progress>(state, 3, ZORVIA_BENCH_MEDIA); }
BENCHMARK(BM_ProgressTick)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The primary glass face with the real registry store and INI files, at a
// small and at a grown TimeData.db: half of the ticks publish the remaining
// time, so the file's size must not set the tick's cost.
void BM_GlassTick(benchmark::State& state) {
  bench::BenchServices s(platform::system::Durability::run_time);
  const auto time_data = s.install_file(common::kTimeData);
  {
    // Stored settings and records fill the file to the size asked.
    std::vector<platform::profile::Edit> fill;
    std::size_t bytes = 0;
    for (int i = 0; bytes < static_cast<std::size_t>(state.range(0)); ++i) {
      fill.push_back(platform::profile::Edit::set("records", "r" + std::to_string(i), "00:12:34,00:00:05,deck.pptx"));
      bytes += fill.back().key.size() + fill.back().value.size() + 2;
    }
    s.profile().apply(time_data, fill);
  }
  tavrel::time_glass glass(s);
  tavrel::ClockWindowSet set;
  set.glass = &glass;
  tavrel::Frmclock frm(s, set);
  glass.attach(frm);
  prepare_long_run(frm);
  frm.run.active_face = common::FaceCode::glass;
  frm.current_settings.Fontselect = "110081";
  count_ticks(state, s, glass);
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(time_data));
}
BENCHMARK(BM_GlassTick)
    ->Arg(2 * 1024)
    ->Arg(300 * 1024)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
