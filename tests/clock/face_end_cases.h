#pragma once
// What every clock face does over a run and at its time-out, shared by the
// run tests of the glass face and of the crystal and progress faces: the
// count texts, the sound file names and the table of end actions.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "clock/Frmclock.h"
#include "common/iniset.h"
#include "platform/services/fake_services.h"
#include "common/zhucebiao.h"
#include "platform/services/services.h"

namespace face_runs {

inline std::string hms(int seconds) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", seconds / 3600, seconds % 3600 / 60, seconds % 60);
  return buf;
}

inline std::string file_of(const platform::sound::FakeSound::Call& c) { return c.file.filename().string(); }

struct EndCase {
  const char* name;
  std::int16_t end_event;
  int second_record;
  bool handmode;
  bool counts_on;
  bool parked;
  bool saved;
  bool cleared;
  bool chain_now;
  bool second_wait;
  int times_up;
};

inline const EndCase kEndCases[] = {
    {"count_up", 0, 0, false, true, false, false, false, false, false, 0},
    {"end_show", 1, 0, false, false, true, true, true, false, false, 0},
    {"end_show_emergency", 1, 0, true, false, true, true, true, false, false, 1},
    {"quit_host", 2, 0, false, false, true, true, true, false, false, 0},
    {"chain_count_up", 3, 0, false, true, false, false, false, false, true, 0},
    {"chain_wait", 3, 1, false, false, true, false, false, false, true, 0},
    {"chain_now", 3, 2, false, false, true, true, false, true, false, 0},
    {"stop", 5, 0, false, false, true, true, true, false, false, 0},
};

// A 10-second run of a show that ends by the case.
inline void arrange_end(const EndCase& c, platform::FakeServices& s, tavrel::Frmclock& frm) {
  frm.current_settings.Time_all = *platform::convert::TimeValue::from_seconds(10);
  frm.current_settings.EndEvent = c.end_event;
  auto& reg = s.registry();
  common::reg_create_key(reg, common::kHkcu, common::kVelmora);
  common::reg_write(reg, common::kHkcu, common::kVelmora, "second_Record", c.second_record, common::REG_DWORD);
  common::reg_write(reg, common::kHkcu, common::kVelmora, "handmode", c.handmode ? 1 : 0, common::REG_DWORD);
  common::reg_write(reg, common::kHkcu, common::kVelmora, "pptname", std::string("deck.pptx"), common::REG_SZ);
}

// What the time-out left, as the case expects it.
template <class FaceWindow>
void expect_end(const EndCase& c, platform::FakeServices& s, tavrel::Frmclock& frm, FaceWindow& face,
                int times_up_shown, int screen_w_px) {
  EXPECT_FALSE(face.tick_timer.enabled());
  EXPECT_EQ(face.overtime_timer.enabled(), c.counts_on);
  EXPECT_EQ(face.left() < -screen_w_px * 15, c.parked) << face.left();
  const std::string set_time = common::ini_access(s, "readpart", common::kTimeData, "clocksite", "set_time", "");
  EXPECT_EQ(!set_time.empty(), c.saved);
  const auto pptname = common::reg_read(s.registry(), common::kHkcu, common::kVelmora, "pptname");
  EXPECT_EQ(std::holds_alternative<std::monostate>(pptname), c.cleared);
  EXPECT_EQ(frm.clock_end_timer.enabled(), c.chain_now);
  EXPECT_EQ(frm.second_clock_timer.enabled(), c.second_wait);
  EXPECT_EQ(times_up_shown, c.times_up);
  EXPECT_EQ(frm.run.count_base_ms, frm.run.count_elapsed_ms);
}

// A 10-second run with end action `end_event` that goes into the database
// too (the record switch on).
inline void arrange_recorded_run(platform::FakeServices& s, tavrel::Frmclock& frm, std::int16_t end_event) {
  common::reg_fallback_write(s.registry(), common::kVelmora, "Time_Record", 1, common::REG_DWORD);
  frm.current_settings.Time_all = *platform::convert::TimeValue::from_seconds(10);
  frm.current_settings.EndEvent = end_event;
  frm.run.run_set_time = "00:00:10";
}

// How many runs the database holds.
inline std::size_t recorded_runs(platform::FakeServices& s) {
  auto db = s.open_database(s.connection_text());
  if (!db.ok()) return 0;
  auto rows = db->query("select ID from timesum");
  return rows.ok() ? rows.value().size() : 0;
}

// `poll` runs from inside the next run of the handler of `timer`, through
// the handler's first event pump, as a poll falling due then does.
inline void poll_inside_next_tick(platform::FakeServices& s, platform::forms::Timer& timer,
                                  std::function<void()> poll) {
  auto armed = std::make_shared<bool>(true);
  timer.on_timer = [&s, armed, poll = std::move(poll), tick = timer.on_timer] {
    if (*armed) s.scheduler().start_single_shot(0, poll);
    *armed = false;
    tick();
  };
}

// After a show that is gone with the clock told to close (neither exitpptpd
// nor clockopen is in the store): the run is recorded once, the next poll
// has closed the program, and nothing of the run is left in the store.
inline void expect_closed_once(platform::FakeServices& s, tavrel::Frmclock& frm) {
  frm.idle_poll_timer.on_timer();
  ASSERT_TRUE(frm.ended());
  EXPECT_EQ(recorded_runs(s), 1u);
  for (const char* name : {"handname", "time", "pptname"}) {
    EXPECT_EQ(common::value_text(common::reg_read(s.registry(), common::kHkcu, common::kVelmora, name)), "") << name;
  }
}

// The closing poll runs from inside the next tick of `timer`: the tick ends
// the run once when it resumes, and a later poll closes.
inline void close_from_inside_tick(platform::FakeServices& s, tavrel::Frmclock& frm, platform::forms::Timer& timer) {
  poll_inside_next_tick(s, timer, [&frm] { frm.show_poll_timer.on_timer(); });
  s.advance(1000);
  EXPECT_EQ(recorded_runs(s), 1u);
  EXPECT_FALSE(timer.enabled());
  expect_closed_once(s, frm);
}

}  // namespace face_runs
