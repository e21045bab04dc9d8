// The controller's two polls against the real registry store (SQLite in a
// temporary file) and the real INI files: the idle poll runs every 200 ms
// for as long as the clock waits, the show poll every 300 ms during a show.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "clock/Frmclock.h"
#include "common/zhucebiao.h"
#include "platform/registry/registry.h"
#include "platform/services/services.h"

namespace {

// The test bundle with the native registry store in place of the in-memory one.
class BenchServices : public platform::FakeServices {
 public:
  BenchServices() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zorvia-clock-bench-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
    registry_ = platform::registry::make_native_registry(dir_ / "registry.db");
    common::reg_create_key(registry(), common::kHkcu, common::kVelmora);
    common::reg_create_key(registry(), common::kHkcu, common::kRIRorividez);
    fake_desktop().add_window({.class_name = "PPTFrameClass", .title = "deck.pptx - PowerPoint"});
  }
  ~BenchServices() {
    registry_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::filesystem::path dir_;
};

void BM_IdlePollTick(benchmark::State& state) {
  BenchServices s;
  tavrel::Frmclock frm(s);
  frm.show();
  s.advance(750);  // settings-loading run, then waiting
  if (!frm.idle_poll_timer.enabled()) state.SkipWithError("controller not waiting");
  for (auto _ : state) s.advance(200);
}
BENCHMARK(BM_IdlePollTick)->Unit(benchmark::kMicrosecond);

void BM_ShowPollTick(benchmark::State& state) {
  BenchServices s;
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

}  // namespace

