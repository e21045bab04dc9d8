// The interactive timer: a preset started from the menu counts down, blinks
// and sounds from its reminder second on, and shows "时间到" in red at the
// end; pause and resume go on from the paused value; no show stops it.

#include <vector>

#include "tests/clock/windows_fixture.h"

namespace windows_test {
namespace {

using platform::sound::FakeSound;

class HudongTest : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    write_sound("alarm.wav");
  }

  // The controller's start of a preset, as the menu does it.
  void start_preset(const char* mm_ss, const char* flags, const char* ttime) {
    hudong.set_counted_base_ms(0);
    hudong.set_counted_ms(0);
    hudong.set_duration_text(mm_ss);
    hudong.set_preset(ttime, "Trebuchet MS\\120\\3", "alarm.wav", flags);
    hudong.set_timer(3, true);
    s.advance(100);
  }

  int alarm_plays() {
    int n = 0;
    for (const auto& c : s.fake_sound().calls()) n += c.op == FakeSound::Op::play_wav && c.file.filename() == "alarm.wav";
    return n;
  }
};

TEST_F(HudongTest, CountsBlinksSoundsAndEndsWithTimesUp) {
  start_preset("00:08", "11111", "5");
  EXPECT_EQ(hudong.Label8.caption(), "0:08");
  EXPECT_TRUE(hudong.tick_timer.enabled());
  // Centred on the primary screen.
  EXPECT_NEAR(hudong.form.left() + hudong.form.width() / 2, kScreenWTwips / 2, 15);
  s.advance(1200);
  EXPECT_EQ(hudong.Label8.caption(), "0:07");
  EXPECT_EQ(alarm_plays(), 0);

  // From the reminder second on: one sound, then the digits blink lit and
  // dark in turn until the end.
  s.advance(2000);
  EXPECT_EQ(hudong.Label8.caption(), "0:05");
  EXPECT_EQ(alarm_plays(), 1);
  std::vector<bool> shown;
  for (int i = 0; i < 8; ++i) {
    s.advance(500);
    shown.push_back(hudong.Picture4.visible());
  }
  for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_NE(shown[i], shown[i - 1]) << "half second " << i;
  EXPECT_TRUE(hudong.blink_started());

  s.advance(2000);
  EXPECT_EQ(hudong.Label8.caption(), "时间到");
  EXPECT_EQ(hudong.Picture4.fore_color(), 0x0000FF);
  EXPECT_TRUE(hudong.Picture4.visible());
  EXPECT_FALSE(hudong.tick_timer.enabled());
  EXPECT_FALSE(hudong.blink_timer.enabled());
  EXPECT_EQ(alarm_plays(), 2);
}

TEST_F(HudongTest, WithoutAutoStartItWaitsForResume) {
  start_preset("01:30", "10111", "5");
  EXPECT_EQ(hudong.Label8.caption(), "1:30");
  EXPECT_FALSE(hudong.tick_timer.enabled());
  s.advance(3000);
  EXPECT_EQ(hudong.Label8.caption(), "1:30");
  frm->run.hd_paused = std::string(common::kResumeCaption);
  frm->Frmhudong_Click(1);  // resume
  s.advance(2100);
  EXPECT_EQ(hudong.Label8.caption(), "1:28");
}

TEST_F(HudongTest, PauseAndResumeGoOnFromThePausedValue) {
  frm->run.time_source = 2;
  start_preset("02:00", "11111", "5");
  s.advance(10100);
  EXPECT_EQ(hudong.Label8.caption(), "1:50");
  frm->Frmhudong_Click(1);  // pause
  EXPECT_FALSE(hudong.tick_timer.enabled());
  s.advance(30000);
  frm->Frmhudong_Click(1);  // resume
  s.advance(2200);
  EXPECT_EQ(hudong.Label8.caption(), "1:48");
}

TEST_F(HudongTest, TheEndOfTheShowStopsTheCount) {
  start_preset("05:00", "11111", "5");
  s.advance(1000);
  frm->run.show_name.clear();
  s.advance(300);
  EXPECT_FALSE(hudong.tick_timer.enabled());
  EXPECT_LT(hudong.form.top(), 0);
}

TEST_F(HudongTest, RightButtonOrDoubleClickOpensTheControllersMenu) {
  std::vector<std::string> popped;
  s.toolkit().set_popup_runner([&](platform::forms::Menu& m, QPoint) { popped.push_back(m.name()); });
  hudong.Picture4_MouseDown(platform::forms::kLeftButton);
  EXPECT_TRUE(popped.empty());
  EXPECT_EQ(frm->run.topmost_holdoff, 200);
  hudong.Picture4_MouseDown(platform::forms::kRightButton);
  hudong.Picture4.on_dbl_click();
  EXPECT_EQ(popped, (std::vector<std::string>{"ppt_hudong", "ppt_hudong"}));
}

TEST_F(HudongTest, LongPresetsCountTheirFullTime) {
  start_preset("59:59", "11111", "5");
  EXPECT_EQ(hudong.hd_total_ms, 3599000);
  s.advance(1200);
  EXPECT_EQ(hudong.Label8.caption(), "59:58");
}

}  // namespace
}  // namespace windows_test
