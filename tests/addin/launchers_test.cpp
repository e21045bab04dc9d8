// The launchers and showbutton's action: missing programs, programs that
// run already, and the clock asked to show itself or started.

#include "addin/launchers.h"
#include "addin_fixture.h"
#include "common/iniset.h"

namespace addin_test {
namespace {

class Launchers : public AddinTest {
 protected:
  // A program in its own folder, recorded in the key's pathget.
  std::filesystem::path install(std::string_view key, std::string_view program) {
    const auto folder = s.install_folder() / std::string(key);
    EXPECT_TRUE(s.files().make_folders(folder));
    set("pathget", folder.string(), key);
    const auto file = folder / std::string(program);
    EXPECT_TRUE(s.files().write_file(file, "x"));
    s.fake_launcher().add_program(file);
    return file;
  }
};

TEST_F(Launchers, AMissingProgramStartsNothing) {
  set("pathget", (s.install_folder() / "none").string(), "Velmora");
  quorin::open_settings(*m);
  quorin::open_lumtrel(*m);  // no pathget at all
  EXPECT_TRUE(started().empty());
  EXPECT_TRUE(s.fake_message_boxes().calls().empty());
}

TEST_F(Launchers, ARunningSettingsProgramIsEndedThroughItsLockAndStartedAgain) {
  install("Velmora", "Mernoc");
  s.fake_locks().set_running("Mernoc", true);
  quorin::open_settings(*m);
  EXPECT_EQ(s.fake_locks().ended, std::vector<std::string>{"mernoc"});
  EXPECT_EQ(started(), std::vector<std::string>{"Mernoc"});
  // Nothing was ended by its name.
  EXPECT_TRUE(s.fake_processes().ended.empty());
}

TEST_F(Launchers, ARunningLumtrelIsEndedByItsExecutableAndStartedAgain) {
  const auto file = install("Brisquet", "Lumtrel");
  s.fake_processes().executables[file] = {4242};
  s.fake_processes().executables["/elsewhere/Lumtrel"] = {77};
  quorin::open_lumtrel(*m);
  EXPECT_EQ(s.fake_processes().ended, std::vector<std::int64_t>{4242});
  EXPECT_EQ(started(), std::vector<std::string>{"Lumtrel"});
}

TEST_F(Launchers, RunningVarnothIsLeftAloneAndRunningKestrumIsExplained) {
  s.fake_processes().executables[install("Dolvane", "Varnoth")] = {10};
  s.fake_processes().executables[install("Kestrum", "Kestrum")] = {11};
  quorin::open_varnoth(*m);
  EXPECT_TRUE(s.fake_message_boxes().calls().empty());
  quorin::open_kestrum(*m);
  ASSERT_EQ(s.fake_message_boxes().calls().size(), 1u);
  EXPECT_EQ(s.fake_message_boxes().calls()[0].text,
            "时钟已运行！\r\r如果隐藏，请执行快捷键显示时钟\r\r或在任务栏通知区域右键托盘显示时钟\r");
  EXPECT_EQ(s.fake_message_boxes().calls()[0].title, "Zorvia");
  EXPECT_TRUE(started().empty());
  EXPECT_TRUE(s.fake_processes().ended.empty());
}

TEST_F(Launchers, ANewerSettingsVersionStopsEveryLauncher) {
  install("Velmora", "Mernoc");
  set("pptvision", std::string("10"));
  quorin::open_settings(*m);
  EXPECT_TRUE(started().empty());
  EXPECT_EQ(s.fake_message_boxes().calls().at(0).text, "请使用最新版本");
}

TEST_F(Launchers, ARelativeOrEmptyFolderNamesNoProgram) {
  EXPECT_FALSE(quorin::program_in("", "Mernoc"));
  EXPECT_FALSE(quorin::program_in("bin", "Mernoc"));
  EXPECT_EQ(quorin::program_in("/opt/z/", "Mernoc"), quorin::program_in("/opt/z", "Mernoc"));
}

TEST_F(Launchers, ShowtimeAsksARunningClockToShowItself) {
  add_program("tavrel");
  s.fake_locks().set_running("tavrel", true);
  set("exitpptpd", 1);
  quorin::do_showtime(*m);
  EXPECT_EQ(text("timershow"), "True");
  EXPECT_EQ(common::ini_access(s.profile(), "readpart", s.install_file("TimeData.db"), "timer", "timershow", ""), "True");
  EXPECT_EQ(text("exitpptpd"), "1");
  EXPECT_TRUE(started().empty());
  EXPECT_TRUE(s.fake_message_boxes().calls().empty());
}

TEST_F(Launchers, ShowtimeExplainsAndStartsAClockThatDoesNotRun) {
  add_program("tavrel");
  set("exitpptpd", 1);
  s.fake_message_boxes().while_shown = [&](const auto&) { EXPECT_TRUE(started().empty()); };
  quorin::do_showtime(*m);
  EXPECT_FALSE(text("exitpptpd"));
  ASSERT_EQ(s.fake_message_boxes().calls().size(), 1u);
  const auto& box = s.fake_message_boxes().calls()[0];
  EXPECT_EQ(box.title, "提示");
  EXPECT_EQ(box.text.rfind("工具属性，需计时程序随PPT程序一并运行\r\rtavrel.exe未运行或被杀毒软件禁用\r\r", 0), 0u);
  EXPECT_EQ(std::count(box.text.begin(), box.text.end(), '\r'), 10);
  EXPECT_EQ(started(), std::vector<std::string>{"tavrel"});
  EXPECT_FALSE(text("timershow"));
  // The deletion and the box are told.
  EXPECT_TRUE(s.fake_log().contains("does not run; the show's begin value exitpptpd is deleted, the user is told"));
}

// Pressed just after the show's begin on a busy machine: the clock the begin
// started is there as a process but has not reached its lock. It is asked to
// show itself like a running one; the show keeps its begin value, no box
// comes and no second clock is started.
TEST_F(Launchers, ShowtimeLeavesAClockThatIsStillStartingAlone) {
  add_program("tavrel");
  const auto clock = s.install_file("tavrel");
  s.fake_launcher().on_start = [&](const platform::system::StartRecord& r) {
    if (r.program == clock) s.fake_processes().executables[clock] = {4242};
  };
  connect(HostPath::powerpoint);
  set("checkvalue", std::string("11110000011011101111111110"));
  open().Run();
  ASSERT_EQ(number("exitpptpd"), 1);
  quorin::do_showtime(*m);
  EXPECT_EQ(started(), std::vector<std::string>{"tavrel"});
  EXPECT_TRUE(s.fake_message_boxes().calls().empty());
  EXPECT_EQ(number("exitpptpd"), 1);
  EXPECT_EQ(text("timershow"), "True");
}

}  // namespace
}  // namespace addin_test
