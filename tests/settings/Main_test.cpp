/*
 * Runs the program's start against a fake registry, lock and install folder, and checks its
 * outcome and what it leaves stored. Main can stop because another instance holds the lock or
 * because the stored version is newer; otherwise it records folder and version and shows the
 * window. An older or unreadable version clears settings on the way. Tests prepare the stored
 * values first, then call Main or check_version alone.
 */
#include "settings/Main.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "common/zhucebiao.h"
#include "platform/services/fake_services.h"
#include "settings/Frm_about.h"
#include "settings/fun_ml.h"
#include "settings/mod_Setting.h"

namespace settings {
namespace {

namespace reg = platform::registry;

class MainTest : public ::testing::Test {
 protected:
  platform::FakeServices s{false};
  Program program;

  // A value that is not there reads as "<missing>", so a deleted value and an empty one stay
  // distinct in the checks.
  std::string text(const std::string& name) {
    const auto v = s.registry().shell_read("HKCU\\Velmora\\" + name);
    return v ? common::value_text(*v) : "<missing>";
  }
  void store(const std::string& name, const std::string& value) {
    // A failing ASSERT leaves this helper only; the calling test runs on.
    ASSERT_TRUE(s.registry().shell_write("HKCU\\Velmora\\" + name, value, "REG_SZ"));
  }
};

TEST(VersionText, IsMadeFromWholeNumbers) {
  // The argument counts tenths: 94 is 9 and 4, giving "9.4". A zero tenth is dropped with its
  // point, so 90 gives "9".
  EXPECT_EQ(version_text(94), "9.4");
  EXPECT_EQ(version_text(93), "9.3");
  EXPECT_EQ(version_text(90), "9");
  EXPECT_EQ(version_text(102), "10.2");
  EXPECT_EQ(program_version_tenths(), 94);
}

TEST_F(MainTest, FirstStartRecordsTheFolderAndVersionAndShowsTheWindow) {
  ASSERT_EQ(Main(s, program), StartOutcome::shown);
  EXPECT_EQ(text("pathget"), s.install_folder().string());
  EXPECT_EQ(text("pptvision"), "9.4");
  ClockSettings record;
  settings::load_all_settings(s, record);
  EXPECT_EQ(record, load_defaults());
  ASSERT_TRUE(program.window);
  EXPECT_TRUE(program.window->visible());
  EXPECT_EQ(program.window->active_form(), &program.window->about());
  EXPECT_TRUE(s.fake_message_boxes().calls().empty());
}

TEST_F(MainTest, ASecondInstanceEndsSilently) {
  s.fake_locks().set_running("Mernoc", true);
  EXPECT_EQ(Main(s, program), StartOutcome::another_instance);
  EXPECT_FALSE(program.window);
  // The lock is tested before anything is written, so the second instance leaves the registry as
  // it was.
  EXPECT_EQ(text("pathget"), "<missing>");
  EXPECT_TRUE(s.fake_message_boxes().calls().empty());
}

TEST_F(MainTest, ANewerStoredVersionIsRefusedAndTheSettingsStay) {
  store("pptvision", "9.5");
  store("checkvalue", "01110000011011101111111110");
  EXPECT_EQ(Main(s, program), StartOutcome::version_refused);
  EXPECT_FALSE(program.window);
  ASSERT_EQ(s.fake_message_boxes().calls().size(), 1u);
  EXPECT_EQ(s.fake_message_boxes().calls()[0].text, "请使用最新版本");
  EXPECT_EQ(s.fake_message_boxes().calls()[0].title, "Zorvia");
  EXPECT_EQ(text("pptvision"), "9.5");
  EXPECT_EQ(text("checkvalue"), "01110000011011101111111110");
}

TEST_F(MainTest, AnOlderOrUnreadableVersionResetsTheSettings) {
  // "9,4" is what a decimal-comma locale once wrote: its leading number is 9.
  for (const char* stored : {"9.3", "abc", "9,4", "<none>"}) {
    // Each round writes or deletes the version again, since the round before left "9.4" behind.
    SCOPED_TRACE(stored);
    if (std::string(stored) == "<none>") {
      common::reg_delete(s.registry(), common::kHkcu, common::kVelmora, "pptvision");
    } else {
      store("pptvision", stored);
    }
    store("checkvalue", "01110000011011101111111110");
    store("handmode", "1");
    EXPECT_TRUE(settings::check_version(s));
    EXPECT_EQ(text("pptvision"), "9.4");
    EXPECT_EQ(text("checkvalue"), "<missing>");
    // The reset is selective: checkvalue goes, while handmode survives.
    EXPECT_EQ(text("handmode"), "1");
  }
}

TEST_F(MainTest, ACorruptDatabaseIsLeftAsItWas) {
  const std::string garbage = "not a database\x01\x02";
  { std::ofstream(s.install_file("testData.db"), std::ios::binary) << garbage; }
  ASSERT_EQ(Main(s, program), StartOutcome::shown);
  program.window->Label1[11].on_click();  // the repair touches the INI file and the registry only
  std::ifstream in(s.install_file("testData.db"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
}

TEST_F(MainTest, TheSameVersionKeepsTheSettings) {
  store("pptvision", "9.4");
  store("checkvalue", "01110000011011101111111110");
  EXPECT_TRUE(settings::check_version(s));
  EXPECT_EQ(text("checkvalue"), "01110000011011101111111110");
}

TEST_F(MainTest, WithoutTheScriptingHostTheApiPathCarriesTheStart) {
  s.registry().set_shell_failing(true);
  ASSERT_EQ(Main(s, program), StartOutcome::shown);
  // text() reads through the shell path itself, so that path must work again before the results
  // can be checked.
  s.registry().set_shell_failing(false);
  EXPECT_EQ(text("pathget"), s.install_folder().string());
  EXPECT_EQ(text("pptvision"), "9.4");
}

}  // namespace
}  // namespace settings
