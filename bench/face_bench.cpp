// One counting tick of the crystal and of the progress face, drawing
// included: the tick runs every 100 ms for the whole of a show.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <type_traits>

#include "clock/Frmclock.h"
#include "clock/time_Progress.h"
#include "clock/time_crystal.h"
#include "platform/services/services.h"

namespace {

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
  frm.run.full_screen_width = 1920;
  frm.run.full_screen_height = 1040;
  frm.run.show_name = "deck.pptx";
  frm.current_settings = common::default_clock_settings();
  frm.current_settings.Fontselect[0] = static_cast<char>('0' + face_kind);
  frm.current_settings.Time_all = *platform::convert::TimeValue::from_seconds(23 * 3600);
  frm.run.run_set_time = "23:00:00";
  face.load_window();
  face.start_setup();
  s.advance(1000);  // set up and placed
  for (auto _ : state) {
    s.vclock().move(100);
    face.tick_timer_Timer();
  }
  if (!face.tick_timer.enabled()) state.SkipWithError("the face stopped counting");
}

void BM_CrystalTick(benchmark::State& state) { run_ticks<tavrel::time_crystal>(state, 0, ZORVIA_BENCH_MEDIA); }
BENCHMARK(BM_CrystalTick)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ProgressTick(benchmark::State& state) { run_ticks<tavrel::time_Progress>(state, 3, ZORVIA_BENCH_MEDIA); }
BENCHMARK(BM_ProgressTick)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
