// What the two faces put on the screen: the crystal row's pictures and its
// transparent white, the progress bar's length and fade, the places the
// faces go to, and a set-up that cannot do every step.

#include <cstdlib>

#include "common/iniset.h"
#include "platform/services/fake_services.h"
#include "tests/clock/face_fixture.h"

namespace face_test {
namespace {

class CrystalRenderTest : public FaceFixture {
 protected:
  QImage rendered() {
    s.toolkit().do_events();
    crystal.form.update_layering();
    return crystal.form.render_image();
  }
};

// The window is the row of pictures, left cap to right cap, and shows
// exactly the pictures of the count; only the caps' white corners are
// transparent.
TEST_F(CrystalRenderTest, WindowShowsExactlyThePicturesOfTheCount) {
  frm->current_settings.Time_all = *platform::convert::TimeValue::from_seconds(2 * 3600 + 34 * 60 + 56);
  start(Face::crystal);
  s.advance(200);
  ASSERT_EQ(crystal.count_text, "02:34:56");
  EXPECT_DOUBLE_EQ(crystal.form.width(), 138 * 15);
  EXPECT_DOUBLE_EQ(crystal.form.height(), 39 * 15);
  const QImage img = rendered();
  ASSERT_EQ(img.width(), 138);
  ASSERT_EQ(img.height(), 39);
  // Left to right: cap, 0 2 : 3 4 : 5 6, cap.
  const int order[] = {11, 0, 2, 12, 3, 4, 12, 5, 6, 13};
  int x = 0, wrong = 0;
  for (int pic : order) {
    const int w = pic <= 9 ? 17 : pic == 11 ? 12 : pic == 12 ? 7 : 10;
    for (int dx = 0; dx < w; ++dx) {
      for (int y = 1; y < 38; ++y) {
        if ((img.pixel(x + dx, y) & 0xFFFFFF) != (picture_colour(pic) & 0xFFFFFF)) ++wrong;
      }
    }
    x += w;
  }
  EXPECT_EQ(wrong, 0);
  const QRegion mask = crystal.form.mask();
  for (QPoint white : {QPoint(0, 0), QPoint(0, 38), QPoint(137, 0), QPoint(137, 38)}) {
    EXPECT_FALSE(mask.contains(white)) << white.x() << "," << white.y();
  }
  EXPECT_TRUE(mask.contains(QPoint(1, 0)));
  EXPECT_TRUE(mask.contains(QPoint(70, 20)));
}

// A digit change swaps only pictures: the shape of the window (its mask)
// stays as it was, so nothing of an old or half frame can show through it.
TEST_F(CrystalRenderTest, CountingKeepsTheShapeAndChangesTheDigits) {
  start(Face::crystal);
  s.advance(200);
  const QRegion before = crystal.form.mask();
  const QImage first = rendered();
  s.advance(1000);
  const QImage second = rendered();
  EXPECT_EQ(crystal.form.mask(), before);
  EXPECT_NE(first, second);
}

// The left press switches to the time of day and back; with digit 10 set
// it only redraws. A right press never switches.
TEST_F(CrystalRenderTest, LeftPressSwitchesCountAndTimeOfDay) {
  frm->current_settings.checkvalue = "11110000001011101111111110";  // digit 10 "0"
  start(Face::crystal);
  s.advance(200);
  crystal.Image2_MouseDown(0, platform::forms::kLeftButton, 10);
  EXPECT_FALSE(crystal.count_in_front);
  EXPECT_EQ(frm->run.topmost_holdoff, 200);
  crystal.Image2_MouseDown(3, platform::forms::kLeftButton, 10);
  EXPECT_TRUE(crystal.count_in_front);
  frm->current_settings.checkvalue[9] = '1';
  crystal.Image2_MouseDown(3, platform::forms::kLeftButton, 10);
  EXPECT_TRUE(crystal.count_in_front);
}

// A set-up that cannot do a step (here: the pictures are missing) leaves
// that step out and runs the face; the stored settings stay untouched.
TEST(FaceSetupFailure, MissingPicturesAreSkippedAndSettingsKept) {
  platform::FakeServices s;
  tavrel::time_crystal crystal{s};
  tavrel::ClockWindowSet set;
  set.crystal = &crystal;
  tavrel::Frmclock frm(s, set);
  crystal.attach(frm);
  frm.run.full_screen_width = 1920;
  frm.run.full_screen_height = 1040;
  frm.run.show_name = "deck.pptx";
  frm.current_settings = common::default_clock_settings();
  const std::pair<const char*, std::string> stored[] = {{"checkvalue", frm.current_settings.checkvalue},
                                                        {"Fontselect", frm.current_settings.Fontselect},
                                                        {"tellsoundname", frm.current_settings.tellsoundname}};
  common::reg_create_key(s.registry(), common::kHkcu, common::kVelmora);
  for (const auto& [name, value] : stored) {
    common::reg_write(s.registry(), common::kHkcu, common::kVelmora, name, value, common::REG_SZ);
  }
  crystal.load_window();
  crystal.start_setup();
  s.advance(20);
  EXPECT_TRUE(crystal.tick_timer.enabled());
  EXPECT_TRUE(crystal.place_timer.enabled());
  s.advance(2000);
  EXPECT_EQ(crystal.count_text, "00:14:58");
  EXPECT_GE(crystal.top(), 0);
  for (const auto& [name, value] : stored) {
    EXPECT_EQ(common::value_text(common::reg_read(s.registry(), common::kHkcu, common::kVelmora, name)), value);
  }
}

struct PlaceCase {
  char digit;
  int left, top;  // twips, -1: where the set-up left it
};

class CrystalPlaceTest : public FaceFixture, public ::testing::WithParamInterface<PlaceCase> {};

// W = 1920 x 15 = 28800, w = 2070, H = 1040 x 15 = 15600, h = 585.
TEST_P(CrystalPlaceTest, GoesToItsCorner) {
  const PlaceCase& c = GetParam();
  frm->current_settings.Fontselect = std::string("00") + c.digit + "080";
  start(Face::crystal);
  const std::int32_t parked_left = crystal.left(), parked_top = crystal.top();
  s.advance(100);
  EXPECT_EQ(crystal.left(), c.left < 0 ? parked_left : c.left);
  EXPECT_EQ(crystal.top(), c.top < -1 ? parked_top : c.top);
  EXPECT_EQ(crystal.place_timer.enabled(), c.left < 0);
}

INSTANTIATE_TEST_SUITE_P(Corners, CrystalPlaceTest,
                         ::testing::Values(PlaceCase{'0', 26630, 0}, PlaceCase{'1', 26630, 15015},
                                           PlaceCase{'2', 0, 0}, PlaceCase{'3', 0, 15015},
                                           PlaceCase{'4', 26630, 0}, PlaceCase{'5', -1, -2}));

TEST_F(FaceFixture, CrystalSavedPositionIsCheckedCoordinateByCoordinate) {
  frm->current_settings.Fontselect = "004080";
  common::ini_access(s, "write", common::kTimeData, "clocksite", "clockleft", "1200");
  common::ini_access(s, "write", common::kTimeData, "clocksite", "clocktop", "15100");  // beyond H - h
  start(Face::crystal);
  s.advance(100);
  EXPECT_EQ(crystal.left(), 1200);
  EXPECT_EQ(crystal.top(), 0);
}

// The faces' time base: the time since midnight wraps at midnight, the
// asking timer is re-armed by the base, another timer name reads nothing.
TEST_F(FaceFixture, TimeBaseWrapsAtMidnightAndAnswersOnlyItsTimers) {
  crystal.load_window();
  frm->run.time_source = 1;
  s.vclock().set_local({2026, 3, 2, 23, 59, 59, 500, 1});
  frm->run.segment_start = *frm->clock_now();
  frm->run.count_base_ms = 1000;
  s.vclock().move(800);  // 00:00:00.300
  EXPECT_EQ(crystal.remaintime("Timer1"), 1800);
  // Re-armed to land 1 ms after the count's next tenth.
  EXPECT_EQ(crystal.tick_timer.interval(), 1);
  crystal.tick_timer.set_interval(1000);
  EXPECT_EQ(crystal.remaintime("Timer2"), 0);
  EXPECT_EQ(crystal.tick_timer.interval(), 1000);
  frm->run.time_source = 2;
  frm->run.segment_start = *frm->clock_now();
  frm->run.over_base_ms = 500;
  s.vclock().move(2000);
  EXPECT_EQ(crystal.remaintime("Timer4"), 2500);
  EXPECT_EQ(crystal.overtime_timer.interval(), 101);  // whole seconds: every fifth
}

// ---- the glass face standing in ------------------------------------------------

// The glass face that counts for a crystal face without its pictures draws
// its digits in the run's start colour, on a run start and on a restart of
// the same settings, so they read on a dark slide; a start colour that is
// no RGB value leaves the face's own colour. A glass face of the settings
// keeps its own colour.
TEST_F(FaceFixture, TheStandInGlassFaceCountsInTheStartColour) {
  using platform::forms::Color;
  struct Case {
    const char* what;
    const char* fontselect;
    const char* startcolor;
    Color digits;
  };
  const Case cases[] = {
      {"blue start", "020080", "16711680", 0xFF0000},
      {"colour off the palette", "020080", "3368652", 0x3366CC},
      {"white start", "020080", "16777215", 0xFFFFFF},
      {"system colour", "020083", "-2147483643", 0x00FFFF},  // the face's own yellow
      {"glass face of the settings", "110081", "16711680", 0x0000FF},  // its own red
  };
  for (int i = 0; i < 14; ++i) (void)s.files().remove(s.install_folder() / "crystal" / tavrel::time_crystal::picture_file(i));
  crystal.load_window();
  glass.load_window();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& cur = frm->current_settings;
    cur.Fontselect = c.fontselect;
    cur.startcolor = c.startcolor;
    // A start on settings read anew (the next clock of a sequence), then a
    // restart on the same settings (a switch whose preset is gone).
    for (const auto variant : {tavrel::RunVariant::chained, tavrel::RunVariant::often}) {
      const int start = variant == tavrel::RunVariant::chained ? 0 : 1;
      frm->start_run("deck.pptx", variant);
      s.advance(1500);
      ASSERT_EQ(frm->run.active_face, common::FaceCode::glass);
      s.toolkit().do_events();
      glass.form.update_layering();
      const QImage img = glass.form.render_image();
      const QRgb key = glass_test::to_qrgb(glass.form.color_key().value()) & 0xFFFFFF;
      int digit_pixels = 0, other = 0;
      for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
          const QRgb p = img.pixel(x, y) & 0xFFFFFF;
          if (p == key) continue;
          ++digit_pixels;
          if (p != (glass_test::to_qrgb(c.digits) & 0xFFFFFF)) ++other;
        }
      }
      EXPECT_GT(digit_pixels, 100) << "start " << start;
      EXPECT_EQ(other, 0) << "start " << start;
    }
  }
}

// ---- the progress face --------------------------------------------------------

class ProgressTest : public FaceFixture {
 protected:
  int bar_px() { return static_cast<int>(std::lround(progress.timeShowPercent.width() / 15)); }
};

// The bar's length is the share of the run left, within a pixel, at any
// moment of the run.
TEST_F(ProgressTest, BarLengthFollowsTheShareLeft) {
  start(Face::progress);
  EXPECT_EQ(progress.top(), 200);
  std::int64_t now = 20;
  for (int second : {1, 60, 300, 599, 600, 900, 1199}) {
    const std::int64_t target = static_cast<std::int64_t>(second) * 1000 + 70;
    s.advance(target - now);
    now = target;
    const double share = 1.0 - static_cast<double>(frm->run.count_elapsed_ms) / 1'200'000;
    EXPECT_LE(std::abs(bar_px() - share * kScreenW), 1.0) << "at second " << second;
    EXPECT_EQ(progress.form.width(), progress.timeShowPercent.width());
  }
}

TEST_F(ProgressTest, CountUpBarGrowsWithTheTimePassed) {
  frm->current_settings.optvalue = "00001";
  start(Face::progress);
  s.advance(300 * 1000 + 1);  // the tick 1 ms after the fifth minute began
  const double share = static_cast<double>(frm->run.count_elapsed_ms) / 1'200'000;
  EXPECT_LE(std::abs(bar_px() - share * kScreenW), 1.0);
  EXPECT_EQ(progress.count_text, "00:05:00");
}

// A bar wider than 32,767 twips (2560 pixels) still fades from the start
// colour at its left end to the end colour at its right end.
TEST_F(ProgressTest, WideBarDrawsItsWholeFade) {
  frm->run.full_screen_width = 2560;
  frm->current_settings.startcolor = "16711680";  // blue
  frm->current_settings.endcolor = "255";         // red
  start(Face::progress);
  s.advance(100);
  const QImage& img = progress.timeShowPercent.image();
  ASSERT_GE(img.width(), 2559);
  EXPECT_EQ(img.pixel(0, 0) & 0xFFFFFF, qRgb(0, 0, 255) & 0xFFFFFF);
  const QRgb last = img.pixel(img.width() - 1, 0);
  EXPECT_GE(qRed(last), 250);
  EXPECT_LE(qBlue(last), 5);
  // The red share grows, column by column, over the whole bar.
  int steps_back = 0;
  for (int x = 1; x < img.width(); ++x) steps_back += qRed(img.pixel(x, 0)) < qRed(img.pixel(x - 1, 0));
  EXPECT_EQ(steps_back, 0);
  EXPECT_GT(qRed(img.pixel(img.width() * 3 / 4, 0)), qRed(img.pixel(img.width() / 2, 0)));
}

// The overtime turns the bar into a text window at the top right that
// prints the overtime.
TEST_F(ProgressTest, OvertimeBecomesATextWindow) {
  frm->current_settings.Time_all = *platform::convert::TimeValue::from_seconds(10);
  frm->current_settings.EndEvent = 0;
  start(Face::progress);
  s.advance(10 * 1000 + 2100);
  EXPECT_EQ(frm->run.count_phase, common::CountPhase::overtime);
  EXPECT_EQ(progress.Label11.caption(), "00:00:02");
  EXPECT_EQ(progress.form.back_color(), 0);
  EXPECT_EQ(frm->current_settings.Fontselect[2], '2');
  EXPECT_DOUBLE_EQ(progress.form.width(), progress.Label11.width() + 50);
  EXPECT_GT(progress.left(), kScreenW * 15 / 2);
  EXPECT_EQ(progress.top(), 0);
}

TEST(ProgressTextStyle, OptvalueDigitsChooseTheForm) {
  struct Case {
    const char* optvalue;
    const char* text;
  };
  for (const Case& c : {Case{"10100", "125"}, Case{"10010", "02:05"}, Case{"10011", "00:02:05"},
                        Case{"10000", "00:02:05"}}) {
    platform::FakeServices s;
    tavrel::time_Progress p{s};
    tavrel::ClockWindowSet set;
    set.progress = &p;
    tavrel::Frmclock frm(s, set);
    p.attach(frm);
    frm.current_settings = common::default_clock_settings();
    frm.current_settings.optvalue = c.optvalue;
    frm.run.count_phase = common::CountPhase::overtime;
    p.count_text = "00:02:05";
    p.show_time_text();
    EXPECT_EQ(p.Label11.caption(), c.text) << c.optvalue;
  }
}

}  // namespace
}  // namespace face_test
