// A save of the standard page killed at any moment, on the program's own
// store. It runs in a program of its own: the page saves in a forked child,
// and a thread that earlier tests left behind could hold a lock the child
// then waits on for ever.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "platform/convert/convert.h"
#include "platform/registry/registry.h"
#include "platform/services/fake_services.h"
#include "settings/Frm_set_center.h"
#include "settings/Main.h"
#include "settings/Settings_Standard.h"
#include "settings/mod_Setting.h"
#include "native_store_services.h"

namespace settings {
namespace {

using testing::NativeStoreServices;

// A save killed at any moment leaves the record as it was or as saved, all
// 24 values, never some of each. The page saves in a child process that is
// killed after a delay spread over the time a whole save takes.
TEST(StandardPageKillTest, ASaveKilledAtAnyMomentLeavesTheOldRecordOrTheNewOne) {
  NativeStoreServices s;
  ClockSettings old_record = load_defaults();
  old_record.tellShowtime = 9;
  ASSERT_TRUE(save_all_settings(s, old_record));
  Program program;
  ASSERT_EQ(Main(s, program), StartOutcome::shown);
  program.window->set_page(2, [](Frm_set_center& m) { return std::make_unique<Settings_Standard>(m); });
  program.window->Label1[2].on_click();
  auto* page = dynamic_cast<Settings_Standard*>(program.window->page(2));
  ASSERT_NE(page, nullptr);
  Settings_Standard& p = *page;
  // New values spread over the record.
  p.Text2[1].set_text("1");
  p.Text2[2].set_text("2");
  p.Text2[4].set_text("120");
  p.Text1[4].set_text("7");
  p.Text5[1].set_text("New title");
  p.Text1[6].set_text("45");
  p.Option1[1].set_value(true);

  // Read through a connection opened after the child ended, as another
  // program would.
  const auto stored = [&] {
    s.reopen_registry();
    ClockSettings r;
    settings::load_all_settings(s, r);
    return r;
  };
  const auto save_in_child = [&](long kill_after_us) {
    EXPECT_TRUE(save_all_settings(s, old_record));
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
      s.reopen_registry(true);
      p.Command1.press();
      ::_exit(0);
    }
    if (kill_after_us >= 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(kill_after_us));
      ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  };
  ASSERT_TRUE(save_all_settings(s, old_record));
  const ClockSettings old_stored = stored();
  const long whole = static_cast<long>(save_in_child(-1));
  const ClockSettings new_record = stored();
  ASSERT_EQ(old_stored.tellShowtime, 9);
  ASSERT_NE(new_record.Time_all, old_stored.Time_all);
  ASSERT_EQ(new_record.tellShowtime, 7);
  ASSERT_EQ(new_record.tellShowtittle, "New title");
  ASSERT_EQ(new_record.pichigh, 45);

  std::mt19937 random(20261215);
  std::uniform_int_distribution<long> delay(0, whole + whole / 5);
  int old_seen = 0;
  int new_seen = 0;
  // Spread kills until both ends were seen: kills fell before the commit
  // and after it.
  for (int run = 0; run < 200 && (run < 24 || old_seen == 0 || new_seen == 0); ++run) {
    const long after = run == 0 ? 0 : delay(random);
    save_in_child(after);
    const ClockSettings got = stored();
    const bool is_old = got == old_stored;
    const bool is_new = got == new_record;
    ASSERT_TRUE(is_old || is_new) << "a mix after a kill at " << after << " us: Time_all "
                                  << platform::convert::time_text(got.Time_all) << ", tellShowtime "
                                  << got.tellShowtime << ", pichigh " << got.pichigh;
    (is_new ? new_seen : old_seen)++;
  }
  EXPECT_GT(old_seen, 0) << "no kill fell before the commit";
  EXPECT_GT(new_seen, 0) << "no kill fell after the commit";
  RecordProperty("old_after_kill", old_seen);
  RecordProperty("new_after_kill", new_seen);
}

}  // namespace
}  // namespace settings
