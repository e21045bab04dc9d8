// The reminder banners: the texts at each reminder point and at time-out on
// the primary and the extended screen, the count that hides them, the blink
// and the text sizes.

#include <string>
#include <vector>

#include "platform/system/disk_writes.h"
#include "tests/clock/windows_fixture.h"

namespace windows_test {
namespace {

using platform::forms::kButtonTextColor;

TEST(RemainingTextTest, SaysSecondsMinutesAndHours) {
  const struct {
    std::int32_t s;
    const char* text;
  } cases[] = {{0, "0秒"},           {5, "5秒"},           {60, "60秒"},          {61, "1分01秒"},
               {65, "1分05秒"},      {3599, "59分59秒"},   {3600, "1时00分00秒"}, {3601, "1时00分01秒"},
               {9999, "2时46分39秒"}};
  for (const auto& c : cases) EXPECT_EQ(tavrel::RemainingText(c.s), c.text) << c.s;
}

class BannerTest : public WindowsFixture {
 protected:
  void SetUp() override {
    WindowsFixture::SetUp();
    auto& cur = frm->current_settings;
    cur.Time_one = 90;
    cur.Time_two = 61;
    cur.Time_three = 5;
    cur.tellShowtime = 3;
    cur.tellprocesstext = "讲课";
    cur.tellShowtext = "已超时";
    cur.checkvalue = "11110000011011101111111110";
    frm->run.count_ms = 600000;
    set_dword(common::kVelmora, "second_screen", 1);
  }

  // The faces show a stage from their ticks, after which the reader beside
  // the window thread is done; a stage shown by the test waits for it here.
  void read_beside() { s.beside_reader().finish(); }

  bool shown_on(const tavrel::Frm_process& b, std::int32_t screen_left) const {
    return b.form.top() == 200 && b.form.left() >= screen_left && b.form.left() + b.form.width() <= screen_left + kScreenWTwips;
  }
};

// A reminder banner shows its starting time and tellShowtime - 1 later
// seconds, keeps its left edge while the text narrows, and hides on the
// tellShowtime-th count tick; both screens alike.
TEST_F(BannerTest, ReminderCountsDownAndHidesAfterItsShowTime) {
  for (tavrel::Frm_process* b : {static_cast<tavrel::Frm_process*>(&process), static_cast<tavrel::Frm_process*>(&process_two)}) {
    const std::int32_t screen_left = b == &process ? 0 : kScreenWTwips;
    b->show_stage("1");
    s.advance(100);
    EXPECT_EQ(b->Label1.caption(), "你的讲课还剩1分30秒");
    EXPECT_TRUE(shown_on(*b, screen_left)) << b->form.left();
    EXPECT_TRUE(b->count_timer_on());
    const double left = b->form.left();
    s.advance(1000);
    EXPECT_EQ(b->Label1.caption(), "你的讲课还剩1分29秒");
    s.advance(1000);
    EXPECT_EQ(b->Label1.caption(), "你的讲课还剩1分28秒");
    EXPECT_EQ(b->form.left(), left);
    EXPECT_TRUE(b->form.top() == 200);
    s.advance(1000);
    EXPECT_LT(b->form.top(), 0);
    EXPECT_FALSE(b->count_timer_on());
    EXPECT_FALSE(b->show_timer.enabled());
  }
}

TEST_F(BannerTest, EachCodeShowsItsText) {
  const struct {
    const char* code;
    const char* text;
  } cases[] = {{"1", "你的讲课还剩1分30秒"}, {"2", "你的讲课还剩1分01秒"}, {"3", "你的讲课还剩5秒"}, {"4", "已超时"}};
  for (const auto& c : cases) {
    process.show_stage(c.code);
    process_two.show_stage(c.code);
    s.advance(100);
    EXPECT_EQ(process.Label1.caption(), c.text) << c.code;
    EXPECT_EQ(process_two.Label1.caption(), c.text) << c.code;
    EXPECT_TRUE(shown_on(process, 0));
    EXPECT_TRUE(shown_on(process_two, kScreenWTwips));
    process.stop_timers();
    process_two.stop_timers();
  }
}

TEST_F(BannerTest, ReminderHidesOnceTheCountIsUnderASecond) {
  frm->current_settings.tellShowtime = 10;
  process.show_stage("3");
  s.advance(100);
  s.advance(1000);
  EXPECT_EQ(process.form.top(), 200);
  frm->run.count_ms = 900;
  s.advance(1000);
  EXPECT_LT(process.form.top(), 0);
}

// Time-out while a reminder's banner is still out (a busy machine ran its
// count ticks late): the time-out banner is asked for, and the reminder's
// next count tick, which sees less than a second left, comes before the show
// step. The reminder goes; the time-out banner still comes, on both screens.
TEST_F(BannerTest, TimeoutAskedForWhileAReminderCountsStillComes) {
  for (tavrel::Frm_process* b : {static_cast<tavrel::Frm_process*>(&process), static_cast<tavrel::Frm_process*>(&process_two)}) {
    const std::int32_t screen_left = b == &process ? 0 : kScreenWTwips;
    frm->run.count_ms = 600000;
    b->show_stage("3");
    s.advance(100 + 1000 + 950);  // shown, one count tick, 50 ms before the next
    ASSERT_EQ(b->Label1.caption(), "你的讲课还剩4秒");
    frm->run.count_ms = 0;
    b->show_stage("4");
    s.advance(100);  // the reminder's count tick, then the show step's due time
    s.advance(100);
    EXPECT_EQ(b->Label1.caption(), "已超时");
    EXPECT_TRUE(shown_on(*b, screen_left)) << b->form.left() << " " << b->form.top();
    EXPECT_TRUE(b->count_timer_on());
    EXPECT_TRUE(b->blink_timer.enabled());
    b->stop_timers();
  }
}

TEST_F(BannerTest, OtherCodesStopAndPark) {
  for (const char* code : {"0", "5", "x"}) {
    process.show_stage(code);
    s.advance(100);
    EXPECT_LT(process.form.top(), 0) << code;
    EXPECT_FALSE(process.blink_timer.enabled());
    EXPECT_FALSE(process.count_timer_on());
    EXPECT_FALSE(process.show_timer.enabled());
  }
}

// Time-out with keep reminding and digit 16: the banner stays, and its
// colour alternates every half second for as long as it shows.
TEST_F(BannerTest, KeptTimeoutBannerBlinksLitAndRedInTurn) {
  frm->current_settings.checkvalue = "11110100011011111111111110";
  process.show_stage("4");
  s.advance(100);
  EXPECT_EQ(process.Label1.caption(), "已超时");
  std::vector<bool> phases;
  for (int i = 0; i < 20; ++i) {
    s.advance(500);
    phases.push_back(process.blink_red());
    EXPECT_EQ(process.Label1.fore_color(), process.blink_red() ? 0x0000FF : kButtonTextColor);
  }
  for (std::size_t i = 1; i < phases.size(); ++i) EXPECT_NE(phases[i], phases[i - 1]) << "half second " << i;
  EXPECT_EQ(process.form.top(), 200);
}

TEST_F(BannerTest, KeptTimeoutBannerWithoutDigit16StaysUnblinking) {
  frm->current_settings.checkvalue = "11110100011011101111111110";
  process.show_stage("4");
  s.advance(100 + 5000);
  EXPECT_EQ(process.form.top(), 200);
  EXPECT_FALSE(process.blink_timer.enabled());
  EXPECT_EQ(process.Label1.fore_color(), kButtonTextColor);
}

TEST_F(BannerTest, TimeoutBannerBlinksThenHides) {
  process.show_stage("4");
  s.advance(100);
  EXPECT_TRUE(process.blink_timer.enabled());
  s.advance(3000);
  EXPECT_LT(process.form.top(), 0);
}

TEST_F(BannerTest, ThirdPointWithKeepRemindingStaysForTheRestOfTheTime) {
  auto& cur = frm->current_settings;
  cur.checkvalue = "11110100011011101111111110";
  cur.Time_three = 8;
  process.show_stage("3");
  s.advance(100);
  EXPECT_EQ(cur.tellShowtime, 8);
  s.advance(7000);
  EXPECT_EQ(process.form.top(), 200);
  s.advance(1000);
  EXPECT_LT(process.form.top(), 0);
}

TEST_F(BannerTest, ExtendedBannerStaysParkedWhileTheExtendedScreenIsOff) {
  set_dword(common::kVelmora, "second_screen", 0);
  process_two.show_stage("1");
  s.advance(1000);
  EXPECT_LT(process_two.form.top(), 0);
  EXPECT_TRUE(process_two.show_timer.enabled());
  EXPECT_FALSE(process_two.count_timer_on());
}

TEST_F(BannerTest, TextSizeIsHeldTo30To60AndTheExtendedScreenAddsItsIncrease) {
  s.files().write_file(s.install_file("Config.ini"), "[Configs]\n副屏字号增大=10\n");
  const struct {
    const char* fontselect;
    double primary;
  } cases[] = {{"100001", 30}, {"100061", 40}, {"100181", 60}};
  for (const auto& c : cases) {
    frm->current_settings.Fontselect = c.fontselect;
    process.show_stage("1");
    process_two.show_stage("1");
    read_beside();
    s.advance(100);
    EXPECT_EQ(process.Label1.font_size(), c.primary) << c.fontselect;
    EXPECT_EQ(process_two.Label1.font_size(), c.primary + 10) << c.fontselect;
  }
}

// The extended banner's increase is read anew at each reminder, beside the
// window thread, which opens no file for it: an edit of Config.ini made
// before a reminder shows at that reminder.
TEST_F(BannerTest, AnEditOfTheIncreaseShowsAtTheNextReminderReadBesideTheWindowThread) {
  frm->current_settings.Fontselect = "100061";  // 40 points
  for (const int increase : {10, 25, 0, 7}) {
    SCOPED_TRACE(increase);
    s.files().write_file(s.install_file("Config.ini"), "[Configs]\n副屏字号增大=" + std::to_string(increase) + "\n");
    const auto uses = platform::system::file_uses_on_this_thread();
    process_two.show_stage("1");
    read_beside();
    s.advance(100);
    EXPECT_EQ(platform::system::file_uses_on_this_thread(), uses);
    EXPECT_EQ(process_two.Label1.font_size(), 40 + increase);
    s.advance(5000);
    ASSERT_LT(process_two.form.top(), 0) << "the banner is still out";
  }
}

TEST_F(BannerTest, MouseOverAStoppedBannerParksIt) {
  process.show_stage("1");
  s.advance(100);
  process.mouse_move(0);
  EXPECT_EQ(process.form.top(), 200);
  process.stop_timers();
  process.form.move(process.form.left(), 200);
  process.mouse_move(0);
  EXPECT_LT(process.form.top(), 0);
}

}  // namespace
}  // namespace windows_test
