// A delete of the preset library killed at any moment, on the program's own
// registry store and testData.db. A program of its own: the delete runs in a
// forked child, and a thread that earlier tests left behind could hold a
// lock the child then waits on for ever.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/zhucebiao.h"
#include "native_store_services.h"
#include "settings/preset_library.h"

namespace settings {
namespace {

namespace db = platform::database;
using testing::NativeStoreServices;
using Stored = std::vector<std::pair<std::string, long long>>;

// Six presets, rows 2 and 3 deleted: every kill leaves the six rows as they
// were, or the four that remain numbered 1 to 4 with the clock's reload
// flag raised; never a gap, an old number or new rows without the flag.
TEST(PresetLibraryKillTest, ADeleteKilledAtAnyMomentLeavesTheOldRowsOrTheNewOnesWithTheFlag) {
  NativeStoreServices s(true);
  s.vclock().set_local({2026, 12, 14, 9, 30, 0});
  const auto connect = [&] {
    auto c = s.open_database(s.connection_text());
    EXPECT_TRUE(c.ok()) << c.message();
    return std::move(c).value();
  };
  const Stored six = {{"P1", 1}, {"P2", 2}, {"P3", 3}, {"P4", 4}, {"P5", 5}, {"P6", 6}};
  const Stored four = {{"P1", 1}, {"P4", 2}, {"P5", 3}, {"P6", 4}};
  const auto put_back = [&] {
    auto c = connect();
    ASSERT_TRUE(c.execute("delete from clocksetting").ok());
    for (const auto& [name, id] : six) {
      ASSERT_TRUE(c.append("clocksetting", {{"ID", id}, {"clockname", name}, {"setdate", "2026-12-14"}}).ok());
    }
    (void)s.registry().shell_delete("HKCU\\Velmora\\oftentime_change");
  };
  const auto stored = [&] {
    Stored out;
    auto rows = connect().query("select clockname, ID from clocksetting order by ID, rowid");
    EXPECT_TRUE(rows.ok()) << rows.message();
    for (const db::Row& r : *rows) out.emplace_back(r[0].text(), *r[1].integer());
    return out;
  };
  const auto flag = [&] {
    s.reopen_registry();
    auto v = s.registry().shell_read("HKCU\\Velmora\\oftentime_change");
    return v ? common::value_text(*v) : std::string("<missing>");
  };
  const auto delete_in_child = [&](long kill_after_us) {
    put_back();
    PresetLibrary lib(s, "   ");
    EXPECT_TRUE(lib.Form_Load());
    lib.List1.selected.assign(lib.List1.size(), false);
    lib.List1.selected[1] = lib.List1.selected[2] = true;
    lib.list_click("List1", 1);
    s.fake_message_boxes().push_answer(platform::forms::kAnswerYes);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
      s.reopen_registry(true);
      lib.Cmd_del_Click();
      ::_exit(lib.List1.size() == four.size() ? 0 : 1);
    }
    if (kill_after_us >= 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(kill_after_us));
      ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (kill_after_us < 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  };

  const long whole = static_cast<long>(delete_in_child(-1));
  ASSERT_EQ(stored(), four);
  ASSERT_EQ(flag(), "True");

  std::mt19937 random(20261216);
  std::uniform_int_distribution<long> delay(0, whole + whole / 5);
  int old_seen = 0;
  int new_seen = 0;
  for (int run = 0; run < 200 && (run < 24 || old_seen == 0 || new_seen == 0); ++run) {
    const long after = run == 0 ? 0 : delay(random);
    delete_in_child(after);
    const Stored got = stored();
    const std::string raised = flag();
    const bool is_old = got == six;
    const bool is_new = got == four && raised == "True";
    std::string rows;
    for (const auto& [name, id] : got) rows += name + "=" + std::to_string(id) + " ";
    ASSERT_TRUE(is_old || is_new) << "after a kill at " << after << " us: " << rows << "flag " << raised;
    (is_new ? new_seen : old_seen)++;
  }
  EXPECT_GT(old_seen, 0) << "no kill fell before the commit";
  EXPECT_GT(new_seen, 0) << "no kill fell after the commit";
  RecordProperty("old_after_kill", old_seen);
  RecordProperty("new_after_kill", new_seen);
}

}  // namespace
}  // namespace settings
