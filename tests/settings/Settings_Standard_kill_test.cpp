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
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/iniset.h"
#include "platform/convert/convert.h"
#include "platform/registry/registry.h"
#include "platform/services/fake_services.h"
#include "settings/Frm_set_center.h"
#include "settings/Main.h"
#include "settings/Settings_Standard.h"
#include "settings/mod_Setting.h"
#include "native_store_services.h"
#include "tests/support/interleaved_store.h"

namespace settings {
namespace {

using testing::NativeStoreServices;

// The record and the page indicator's texts in force, as a reader takes them.
struct Saved {
  ClockSettings record;
  std::vector<std::string> texts;
  bool operator==(const Saved&) const = default;
};

// A save killed at any moment leaves the record and the page indicator's
// texts as they were or as saved, all 24 values and the texts together,
// never some of each. The page saves in a child process that is killed
// after a delay spread over the time a whole save takes, and then right
// before each change it makes to the registry.
TEST(StandardPageKillTest, ASaveKilledAtAnyMomentLeavesTheOldRecordOrTheNewOne) {
  NativeStoreServices s;
  ClockSettings old_record = load_defaults();
  old_record.tellShowtime = 9;
  ASSERT_TRUE(save_all_settings(s, old_record));
  const std::vector<std::string> old_texts = {"Old", "of", "old."};
  // The stored state before each save: the old record and texts, no note.
  const auto store_old = [&] {
    std::vector<std::string> note{std::string(common::kPageIndicatorNote)};
    for (std::string_view key : common::kPageIndicatorKeys) note.push_back(common::page_indicator_note_name(key));
    EXPECT_TRUE(save_all_settings(s, old_record, note));
    std::vector<platform::profile::Edit> edits;
    for (std::size_t i = 0; i < old_texts.size(); ++i) {
      edits.push_back(platform::profile::Edit::set("pageset", common::kPageIndicatorKeys[i], old_texts[i]));
    }
    EXPECT_TRUE(s.profile().apply(s.install_file(common::kTimeData), edits));
  };
  store_old();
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
  p.Text6[1].set_text("New");
  p.Text6[2].set_text("/");
  p.Text6[3].set_text("new.");

  // Read through a connection opened after the child ended, as another
  // program would.
  const auto stored = [&] {
    s.reopen_registry();
    Saved r;
    settings::load_all_settings(s, r.record);
    for (std::size_t i = 0; i < old_texts.size(); ++i) {
      r.texts.push_back(common::page_indicator_text(s, common::kPageIndicatorKeys[i], ""));
    }
    return r;
  };
  const auto save_in_child = [&](long kill_after_us) {
    store_old();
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
  store_old();
  const Saved old_stored = stored();
  const long whole = static_cast<long>(save_in_child(-1));
  const Saved new_record = stored();
  ASSERT_EQ(old_stored.record.tellShowtime, 9);
  ASSERT_EQ(old_stored.texts, old_texts);
  ASSERT_NE(new_record.record.Time_all, old_stored.record.Time_all);
  ASSERT_EQ(new_record.record.tellShowtime, 7);
  ASSERT_EQ(new_record.record.tellShowtittle, "New title");
  ASSERT_EQ(new_record.record.pichigh, 45);
  ASSERT_EQ(new_record.texts, (std::vector<std::string>{"New", "/", "new."}));

  std::mt19937 random(20261215);
  std::uniform_int_distribution<long> delay(0, whole + whole / 5);
  int old_seen = 0;
  int new_seen = 0;
  // Spread kills until both ends were seen: kills fell before the commit
  // and after it.
  for (int run = 0; run < 200 && (run < 24 || old_seen == 0 || new_seen == 0); ++run) {
    const long after = run == 0 ? 0 : delay(random);
    save_in_child(after);
    const Saved got = stored();
    const bool is_old = got == old_stored;
    const bool is_new = got == new_record;
    ASSERT_TRUE(is_old || is_new) << "a mix after a kill at " << after << " us: Time_all "
                                  << platform::convert::time_text(got.record.Time_all) << ", tellShowtime "
                                  << got.record.tellShowtime << ", pichigh " << got.record.pichigh
                                  << ", texts " << got.texts[0] << " " << got.texts[1] << " " << got.texts[2];
    (is_new ? new_seen : old_seen)++;
  }
  EXPECT_GT(old_seen, 0) << "no kill fell before the commit";
  EXPECT_GT(new_seen, 0) << "no kill fell after the commit";
  RecordProperty("old_after_kill", old_seen);
  RecordProperty("new_after_kill", new_seen);

  // A kill between any two changes of the stores (the file's replacement
  // falls between two of the registry's): the child stops before its n-th
  // change of the registry and is killed there, for every n the save has.
  int stops = 0;
  for (int n = 1; n < 100; ++n) {
    SCOPED_TRACE("killed before registry change " + std::to_string(n));
    store_old();
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(pipe_fds[0]);
      s.reopen_registry(true);
      // Before the n-th change the child tells the parent and waits there.
      s.wrap_registry([&](std::unique_ptr<platform::registry::Registry> inner) {
        auto stopping = std::make_unique<zorvia::test::InterleavedRegistry>(std::move(inner));
        stopping->before_each_change([left = n, fd = pipe_fds[1]]() mutable {
          if (--left != 0) return;
          const char reached = 1;
          if (::write(fd, &reached, 1) != 1) ::_exit(3);
          for (;;) ::pause();
        });
        return stopping;
      });
      p.Command1.press();
      ::_exit(0);
    }
    ::close(pipe_fds[1]);
    char reached = 0;
    const bool stopped = ::read(pipe_fds[0], &reached, 1) == 1;
    ::close(pipe_fds[0]);
    if (stopped) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const Saved got = stored();
    EXPECT_TRUE(got == old_stored || got == new_record)
        << "a mix: tellShowtime " << got.record.tellShowtime << ", texts " << got.texts[0] << " " << got.texts[1]
        << " " << got.texts[2];
    if (!stopped) {
      EXPECT_TRUE(got == new_record) << "the save ran to its end";
      break;
    }
    ++stops;
  }
  EXPECT_GE(stops, 2) << "the save changes the registry fewer times than it stores";
}

}  // namespace
}  // namespace settings
