// The road from the standard settings page to the clock: the settings
// program and the clock's controller with its crystal face run on one fake
// registry and one virtual clock. A duration and a reminder changed on the
// page and saved are the ones the next show's face counts and announces.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/zhucebiao.h"
#include "settings/Main.h"
#include "settings/Settings_Standard.h"
#include "tests/clock/face_fixture.h"
#include "tests/support/temp_dir.h"

namespace settings {
namespace {

namespace fs = std::filesystem;

class RoadTest : public face_test::FaceFixture {
 protected:
  void set(std::string_view key, std::string_view name, const common::Value& v, std::int32_t type) {
    common::reg_create_key(s.registry(), common::kHkcu, key);
    common::reg_write(s.registry(), common::kHkcu, key, name, v, type);
  }
  // The add-in's begin values, pptname last.
  void begin_show(const std::string& name) {
    set(common::kVelmora, "handname", name, common::REG_SZ);
    set(common::kRIRorividez, "currentppt", name, common::REG_SZ);
    set(common::kRIRorividez, "currentpage", 1, common::REG_DWORD);
    set(common::kRIRorividez, "currentcount", 10, common::REG_DWORD);
    set(common::kVelmora, "exitpptpd", 1, common::REG_DWORD);
    set(common::kVelmora, "exitpagepd", 1, common::REG_DWORD);
    set(common::kVelmora, "pptname", name, common::REG_SZ);
  }

  // The settings program's standard page: `fill` enters what the person
  // types, and the page saves and closes.
  void save_standard_page(const std::function<void(Settings_Standard&)>& fill) {
    Program settings_program;
    ASSERT_EQ(Main(s, settings_program), StartOutcome::shown);
    Frm_set_center& main = *settings_program.window;
    main.set_page(2, [](Frm_set_center& m) { return std::make_unique<Settings_Standard>(m); });
    main.Label1[2].on_click();
    auto& page = dynamic_cast<Settings_Standard&>(*main.page(2));
    fill(page);
    page.Command1.press();
    ASSERT_FALSE(page.loaded()) << "the page saved and closed";
    ASSERT_TRUE(s.fake_message_boxes().calls().empty());
  }

  // The clock waits, then a show of deck.pptx begins and its face counts.
  void begin_clock_show() {
    s.fake_desktop().add_window({.class_name = "PPTFrameClass", .title = "deck.pptx - PowerPoint"});
    set(common::kRIRorividez, "Time_all", std::string("00:00:01"), common::REG_SZ);
    frm->show();
    ASSERT_FALSE(frm->ended());
    s.advance(450);
    s.advance(300);
    begin_show("deck.pptx");
    s.advance(200);
    ASSERT_EQ(frm->run.active_face, common::FaceCode::crystal);
    s.advance(100);
  }
};

TEST_F(RoadTest, DurationAndReminderSavedOnTheStandardPageAreTheNextShowsOnes) {
  // The settings program: the standard page with 3 minutes and the first
  // reminder 100 s before the end.
  ASSERT_NO_FATAL_FAILURE(save_standard_page([](Settings_Standard& page) {
    page.Text2[2].set_text("3");
    page.Text2[4].set_text("100");
  }));

  // The clock: waiting, then a show begins.
  ASSERT_NO_FATAL_FAILURE(begin_clock_show());
  EXPECT_EQ(frm->run.run_set_time, "00:03:00");
  EXPECT_EQ(crystal.count_text, "00:03:00");

  // The reminders come at 100, 30 and 5 s before the end.
  std::vector<std::string> reminders;
  for (int step = 1; step <= 180 * 20; ++step) {
    s.advance(50);
    if (frm->popup_open_timer.enabled()) {
      reminders.push_back(crystal.alarm_label() + "@" + crystal.count_text);
      frm->popup_open_timer.set_enabled(false);
    }
  }
  EXPECT_EQ(reminders, (std::vector<std::string>{"1@00:01:40", "2@00:00:30", "3@00:00:05"}));
}

// TimeData.db and Config.ini kept in another folder and linked into the
// install folder: the page's save and the show's start write through the
// links, which stay links, into the files they lead to.
TEST_F(RoadTest, LinkedIniFilesAreWrittenThroughBySaveAndShowStart) {
  zorvia::test::TempDir elsewhere;
  const fs::path time_data = s.install_file("TimeData.db");
  const fs::path config = s.install_file("Config.ini");
  const fs::path time_data_kept = elsewhere.path() / "TimeData.db";
  const fs::path config_kept = elsewhere.path() / "Config.ini";
  // The slide times an earlier run left, which a start clears; the switch
  // that has the save store the page indicator's font too.
  std::ofstream(time_data_kept) << "[pagetime]\n1=00:00:10\n";
  const std::string config_text = "[Configs]\n页码字体可变=true\n";
  std::ofstream(config_kept) << config_text;
  if (fs::exists(time_data)) fs::remove(time_data);
  fs::create_symlink(time_data_kept, time_data);
  fs::create_symlink(config_kept, config);

  ASSERT_NO_FATAL_FAILURE(save_standard_page([](Settings_Standard& page) { page.Text6[1].set_text("第"); }));
  EXPECT_TRUE(fs::is_symlink(time_data));
  EXPECT_EQ(s.profile().read(time_data_kept, "pageset", "beforeString"), "第");
  EXPECT_FALSE(s.profile().read(time_data_kept, "pageset", "FontName").empty());

  ASSERT_NO_FATAL_FAILURE(begin_clock_show());
  s.advance(2000);
  EXPECT_TRUE(fs::is_symlink(time_data));
  EXPECT_TRUE(fs::is_symlink(config));
  EXPECT_EQ(s.profile().read(time_data_kept, "pagetime", "1", "cleared"), "cleared");
  EXPECT_FALSE(s.profile().read(time_data_kept, "time", "time").empty()) << "the remaining time is published";
  EXPECT_EQ(s.profile().read(time_data_kept, "pageset", "beforeString"), "第");
  std::ifstream config_now(config_kept);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(config_now), {}), config_text);
}

}  // namespace
}  // namespace settings
