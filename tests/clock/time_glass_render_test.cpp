// Drawing the glass face: the window fits the text (or the picture), the
// key colour is transparent, hidden digits leave nothing, and the face's
// time base.

#include <functional>

#include "common/zhucebiao.h"
#include "tests/clock/time_glass_fixture.h"

namespace glass_test {
namespace {

using platform::forms::Color;

class GlassRenderTest : public GlassFixture {};

TEST(GlassKeyColor, EachTextColourHasItsKey) {
  const std::pair<Color, Color> cases[] = {
      {0x000000, 0x400000}, {0x0000FF, 0x3200FA}, {0xFFFFFF, 0xFAFAFA}, {0x00FFFF, 0x32FAFA},
      {0xFF00FF, 0x7171FA}, {0x800000, 0xC00000}, {0xFF0000, 0xC00000}, {0xFFC0C0, 0xFF8090},
      {0x008000, 0x004000}, {0x00FF00, 0x00C000}, {0x123456, 0x123460},
  };
  for (auto [text, key] : cases) {
    EXPECT_EQ(tavrel::GlassFace::key_color(text), key) << std::hex << text;
    EXPECT_NE(tavrel::GlassFace::key_color(text), text);
  }
  EXPECT_NE(tavrel::GlassFace::key_color(INT32_MAX), INT32_MAX);  // no overflow at the top
}

// Without a picture the window is exactly the measured text plus the
// margins, the mask is exactly the pixels of the text colour.
TEST_F(GlassRenderTest, WindowFitsTheTextAndOnlyTheTextIsOpaque) {
  start();
  const Color key = 0x3200FA;  // red text
  ASSERT_EQ(glass.form.color_key(), key);
  EXPECT_DOUBLE_EQ(glass.Picture2.width(), glass.Label11.width() + 100);
  EXPECT_DOUBLE_EQ(glass.Picture2.height(), glass.Label11.height() + 20);
  EXPECT_DOUBLE_EQ(glass.form.width(), glass.Picture2.width());
  EXPECT_DOUBLE_EQ(glass.form.height(), glass.Picture2.height());

  s.toolkit().do_events();
  glass.form.update_layering();
  const QImage img = glass.form.render_image();
  const QRegion mask = glass.form.mask();
  int text_pixels = 0, mismatches = 0, other = 0;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y) & 0xFFFFFF;
      const bool is_key = p == (to_qrgb(key) & 0xFFFFFF);
      if (!is_key) ++text_pixels;
      if (!is_key && p != (to_qrgb(0x0000FF) & 0xFFFFFF)) ++other;
      if (mask.contains(QPoint(x, y)) == is_key) ++mismatches;
    }
  }
  EXPECT_GT(text_pixels, 100);
  EXPECT_EQ(other, 0);  // nothing but the digits is drawn
  EXPECT_EQ(mismatches, 0);
}

TEST_F(GlassRenderTest, HiddenDigitsLeaveTheWindowTransparent) {
  start();
  glass.set_digits_hidden(true);
  glass.ShowStatue("00:19:59", 50);
  s.toolkit().do_events();
  glass.form.update_layering();
  EXPECT_DOUBLE_EQ(glass.form.width(), glass.Label11.width() + 100);  // still sized
  const QImage img = glass.form.render_image();
  int drawn = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFF) != (to_qrgb(0x3200FA) & 0xFFFFFF)) ++drawn;
  EXPECT_EQ(drawn, 0);
  EXPECT_TRUE(glass.form.mask().isEmpty());
}

// The blink hides the layers and shows them again; while the window comes
// back, the layer under the text may show for a moment. On the transparent
// face it must be key-coloured too, or the digits flash in its grey.
TEST_F(GlassRenderTest, LayerUnderTheTextIsKeyColouredOnTheTransparentFace) {
  start();
  const QRgb key = to_qrgb(glass.form.color_key().value()) & 0xFFFFFF;
  const QImage& under = glass.Picture1.image();
  ASSERT_FALSE(under.isNull());
  int other = 0;
  for (int y = 0; y < under.height(); ++y)
    for (int x = 0; x < under.width(); ++x)
      if ((under.pixel(x, y) & 0xFFFFFF) != key) ++other;
  EXPECT_EQ(other, 0);
}

// Every tick draws the count, most ticks the same text: such a call leaves
// the image and the window mask alone, while anything that changes the
// pixels (text, size, colour, hidden digits, a layer cleared meanwhile)
// draws again.
TEST_F(GlassRenderTest, RedrawsOnlyWhenThePixelsWouldChange) {
  struct Case {
    const char* what;
    std::function<void(tavrel::time_glass&)> change;
    std::string text;
    int size;
    bool redraws;
  };
  const Case cases[] = {
      {"same text, size and look", [](tavrel::time_glass&) {}, "00:19:59", 50, false},
      {"next second", [](tavrel::time_glass&) {}, "00:19:58", 50, true},
      {"other size", [](tavrel::time_glass&) {}, "00:19:59", 60, true},
      {"other colour", [](tavrel::time_glass& g) { g.Picture2.set_fore_color(0xFFFFFF); }, "00:19:59", 50, true},
      {"bold digits", [](tavrel::time_glass& g) { g.Picture2.set_font_bold(true); }, "00:19:59", 50, true},
      {"italic digits", [](tavrel::time_glass& g) { g.Picture2.set_font_italic(true); }, "00:19:59", 50, true},
      {"new key colour", [](tavrel::time_glass& g) { g.changcolor(0x00FF00); }, "00:19:59", 50, true},
      {"digits hidden", [](tavrel::time_glass& g) { g.set_digits_hidden(true); }, "00:19:59", 50, true},
      {"layer cleared", [](tavrel::time_glass& g) { g.Picture2.cls(); }, "00:19:59", 50, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start();
    glass.ShowStatue("00:19:59", 50);
    s.toolkit().do_events();
    c.change(glass);
    s.toolkit().do_events();
    const QImage before = glass.form.render_image();
    const auto version = glass.Picture2.content_version();
    const auto builds = glass.form.layering_builds();

    glass.ShowStatue(c.text, c.size);
    glass.Picture1.set_visible(true);  // as the tick does after drawing
    s.toolkit().do_events();
    EXPECT_TRUE(glass.Picture2.visible());
    if (c.redraws) {
      EXPECT_NE(glass.Picture2.content_version(), version);
      EXPECT_GT(glass.form.layering_builds(), builds);
    } else {
      EXPECT_EQ(glass.Picture2.content_version(), version);
      EXPECT_EQ(glass.form.layering_builds(), builds);
      EXPECT_EQ(glass.form.render_image(), before);
    }
  }
}

// Minutes and seconds passing 99:59 gain a digit: the face grows to the
// right by the measured growth and keeps its place.
TEST_F(GlassRenderTest, CountGainingADigitGrowsTheWindowToTheRight) {
  frm->current_settings.optvalue = "10010";  // minutes and seconds
  frm->current_settings.Time_all = *platform::convert::TimeValue::from_seconds(100 * 60 + 1);
  frm->current_settings.Fontselect = "112081";  // top left
  start();
  s.advance(100);
  EXPECT_EQ(glass.Label11.caption(), "100:01");
  const double left = glass.form.left(), top = glass.form.top();
  const double before = glass.form.width();
  const double label_before = glass.Label11.width();
  s.advance(2000);
  EXPECT_EQ(glass.Label11.caption(), "99:59");
  const double label_after = glass.Label11.width();
  EXPECT_LT(label_after, label_before);
  EXPECT_DOUBLE_EQ(glass.form.width(), before - (label_before - label_after));
  EXPECT_DOUBLE_EQ(glass.form.left(), left);
  EXPECT_DOUBLE_EQ(glass.form.top(), top);
}

// Digital face with a picture: the window takes the larger of text and
// picture in each direction and the text layer sits in its middle.
TEST_F(GlassRenderTest, PictureSizesTheWindow) {
  write_png("back.png", 320, 200);
  frm->current_settings.Fontselect = "210081";
  frm->current_settings.picturename = "back.png\\255";
  start();
  ASSERT_TRUE(glass.has_picture);
  EXPECT_DOUBLE_EQ(glass.form.width(), std::max(4800.0, glass.Picture2.width()));
  EXPECT_DOUBLE_EQ(glass.form.height(), std::max(3000.0, glass.Picture2.height()));
  EXPECT_DOUBLE_EQ(glass.Picture2.left(), (glass.Picture1.width() - glass.Picture2.width()) / 2);
  EXPECT_DOUBLE_EQ(glass.Picture2.top(), (glass.Picture1.height() - glass.Picture2.height()) / 2);
  EXPECT_TRUE(frm->showtime.visible());
}

// A picture that is missing, empty or broken gives the plain colour face.
TEST_F(GlassRenderTest, MissingOrBrokenPictureGivesThePlainFace) {
  write_data("picture", "broken.gif", "GIF89a not really");
  write_data("picture", "empty.png", "");
  for (const char* name : {"absent.gif", "broken.gif", "empty.png", "..", ""}) {
    SCOPED_TRACE(name);
    frm->current_settings.Fontselect = "210081";
    frm->current_settings.picturename = std::string(name) + "\\255";
    start();
    EXPECT_FALSE(glass.has_picture);
    EXPECT_EQ(glass.form.back_color(), 255);
    EXPECT_EQ(glass.Label12.caption(), "0");
    EXPECT_FALSE(frm->showtime.visible());
    EXPECT_DOUBLE_EQ(glass.form.width(), glass.Label11.width() + 100);
    EXPECT_TRUE(glass.tick_timer.enabled());
  }
}

struct TimeBaseCase {
  const char* name;
  std::int16_t source;
  int now_seconds;          // local time of day
  std::int64_t segment_start;
  const char* label16;
  std::int64_t base;
  const char* timer;
  std::int32_t expected;
  // The named timer's interval afterwards (0: untouched): the way to its next
  // tick, 1 ms after the count's next tenth (a fifth on the whole-second base).
  int interval;
};

class GlassTimeBaseTest : public GlassFixture, public ::testing::WithParamInterface<TimeBaseCase> {};

TEST_P(GlassTimeBaseTest, Remaintime) {
  const TimeBaseCase& c = GetParam();
  s.vclock().set_local({2026, 3, 2, c.now_seconds / 3600, c.now_seconds % 3600 / 60, c.now_seconds % 60, 0, 1});
  frm->run.time_source = c.source;
  frm->run.segment_start = c.segment_start;
  frm->run.count_base_ms = c.base;
  frm->run.over_base_ms = c.base;
  glass.Label16.set_caption(c.label16);
  glass.tick_timer.set_interval(777);
  glass.overtime_timer.set_interval(777);
  EXPECT_EQ(glass.remaintime(c.timer), c.expected);
  const auto* t = std::string_view(c.timer) == "Timer4" ? &glass.overtime_timer : &glass.tick_timer;
  EXPECT_EQ(t->interval(), c.interval ? c.interval : 777);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, GlassTimeBaseTest,
    ::testing::Values(
        TimeBaseCase{"midnight_ms", 1, 5, 86'390'000, "", 0, "Timer1", 15'000, 1},
        TimeBaseCase{"midnight_daytime", 2, 10, 0, "23:59:50", 0, "Timer4", 20'000, 1},
        TimeBaseCase{"base_added", 1, 100, 40'000, "", 120'000, "Timer1", 180'000, 1},
        TimeBaseCase{"on_its_place", 1, 100, 39'999, "", 120'000, "Timer1", 180'001, 100},
        TimeBaseCase{"lower_case_name", 1, 100, 0, "", 0, "timer1", 0, 0},
        TimeBaseCase{"other_timer", 1, 100, 0, "", 0, "Timer2", 0, 0},
        TimeBaseCase{"unknown_source", 3, 100, 0, "", 0, "Timer1", 0, 0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// Time base 0 is monotonic and 64-bit: a segment begun long ago counts on
// with no midnight correction and no wrap.
TEST_F(GlassRenderTest, TickBaseNeverWraps) {
  frm->run.time_source = 0;
  const std::int64_t now = s.clock().monotonic_ms();
  frm->run.segment_start = now - 3'000'000'000LL + 2'000'000'000LL;  // far beyond 32 bits of uptime
  frm->run.count_base_ms = 0;
  EXPECT_EQ(glass.remaintime("Timer1"), 1'000'000'000);
  frm->run.segment_start = now + 5000;  // a reading ahead of the clock is no midnight
  EXPECT_EQ(glass.remaintime("Timer1"), -5000);
}

// A measurement that cannot be made moves later runs to the next base.
TEST_F(GlassRenderTest, FailedMeasurementStepsTheStoredBase) {
  frm->run.time_source = 2;
  glass.Label16.set_caption("not a time");
  EXPECT_EQ(glass.remaintime("Timer1"), 0);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(
      common::reg_read(s.registry(), common::kHkcu, common::kVelmora, "clockmode")));
  frm->run.time_source = 1;
  frm->run.segment_start = -5'000'000'000LL;  // beyond what a count can hold
  EXPECT_EQ(glass.remaintime("Timer1"), 0);
  EXPECT_EQ(common::reg_read(s.registry(), common::kHkcu, common::kVelmora, "clockmode"),
            common::Value(std::int32_t{2}));
}

}  // namespace
}  // namespace glass_test
