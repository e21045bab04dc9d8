// Where the primary glass face goes: its corners and saved place, hiding and
// showing, the reminder blink, and the mouse (switch, menu, drag).

#include "common/iniset.h"
#include "tests/clock/time_glass_fixture.h"

namespace glass_test {
namespace {

constexpr double W = 1920 * 15, H = 1040 * 15;

class GlassPlaceTest : public GlassFixture {
 protected:
  void start_at(char position) {
    frm->current_settings.Fontselect = std::string("11") + position + "081";
    start();
    s.advance(40);  // three place ticks
  }
};

TEST_F(GlassPlaceTest, CornersAndTheSavedPlace) {
  struct Case {
    char position;
    bool right, bottom;
  };
  for (Case c : {Case{'0', true, false}, Case{'1', true, true}, Case{'2', false, false}, Case{'3', false, true}}) {
    SCOPED_TRACE(c.position);
    start_at(c.position);
    EXPECT_EQ(glass.place_state, tavrel::PlaceState::settled);
    EXPECT_FALSE(glass.place_timer.enabled());
    EXPECT_DOUBLE_EQ(glass.form.left(), c.right ? W - glass.Label9.width() - 100 : 0);
    EXPECT_DOUBLE_EQ(glass.form.top(), c.bottom ? H - glass.form.height() : 0);
  }
}

TEST_F(GlassPlaceTest, SavedPlaceIsTakenOnlyInsideTheScreen) {
  struct Case {
    const char* left;
    const char* top;
    double want_left, want_top;  // -1: the fallback
  };
  const Case cases[] = {{"3000", "2000", 3000, 2000}, {"0", "0", -1, 0}, {"3000", "99999", 3000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.left) + "," + c.top);
    common::ini_access(s, "write", common::kTimeData, "clocksite", "clockleft", c.left);
    common::ini_access(s, "write", common::kTimeData, "clocksite", "clocktop", c.top);
    start_at('4');
    EXPECT_DOUBLE_EQ(glass.form.left(), c.want_left < 0 ? W - glass.Label9.width() - 100 : c.want_left);
    EXPECT_DOUBLE_EQ(glass.form.top(), c.want_top);
  }
  // Without a saved top in the file, both come from the registry.
  common::ini_access(s, "delpart", common::kTimeData, "clocksite", "clocktop", "");
  set_reg("clockleft", 1500);
  set_reg("clocktop", 900);
  start_at('4');
  EXPECT_DOUBLE_EQ(glass.form.left(), 1500);
  EXPECT_DOUBLE_EQ(glass.form.top(), 900);
}

TEST_F(GlassPlaceTest, HideParksAndShowBringsBack) {
  start_at('2');
  glass.hide_from_view();
  s.advance(40);
  EXPECT_EQ(glass.place_state, tavrel::PlaceState::settled);
  EXPECT_DOUBLE_EQ(glass.form.left(), -W - 5000);
  EXPECT_DOUBLE_EQ(glass.form.top(), -H - 15000);
  glass.show_in_place();
  s.advance(40);
  EXPECT_DOUBLE_EQ(glass.form.left(), 0);
  EXPECT_DOUBLE_EQ(glass.form.top(), 0);
}

TEST_F(GlassPlaceTest, HideClockSettingLeavesTheFaceParked) {
  frm->current_settings.checkvalue = "11110000111011101111111110";
  start_at('2');
  EXPECT_LT(glass.form.left(), 0);
  EXPECT_TRUE(glass.tick_timer.enabled());
}

// A reminder while the user keeps the face hidden: it comes home, blinks
// for tellShowtime seconds and goes away again.
TEST_F(GlassPlaceTest, ReminderShowsAHiddenFaceForItsBlink) {
  frm->current_settings.Time_all = *platform::convert::TimeValue::from_seconds(70);
  frm->current_settings.tellShowtime = 3;
  frm->current_settings.EndEvent = 0;
  start_at('2');
  glass.hide_from_view();
  s.advance(9000);  // alarm 1 (60 s before the end) fires at about 10 s
  ASSERT_LT(glass.form.left(), 0);
  s.advance(1200);
  EXPECT_DOUBLE_EQ(glass.form.left(), 0);
  EXPECT_TRUE(glass.blink_timer.enabled());
  EXPECT_EQ(glass.place_state, tavrel::PlaceState::go_away);
  // 15 blink ticks of 200 ms, then three place ticks.
  s.advance(3600);
  EXPECT_FALSE(glass.blink_timer.enabled());
  EXPECT_TRUE(glass.Picture2.visible());
  EXPECT_EQ(glass.blink_flag, false);
  EXPECT_LT(glass.form.left(), 0);
  EXPECT_EQ(glass.alert_pending, false);
}

TEST_F(GlassPlaceTest, KeepRemindingBlinksUntilTheEnd) {
  frm->current_settings.checkvalue = "11110100011011101111111110";
  frm->current_settings.Time_all = *platform::convert::TimeValue::from_seconds(70);
  start_at('2');
  glass.alert_stage = 3;
  glass.place_state = tavrel::PlaceState::start_blink;
  glass.place_timer.set_enabled(true);
  s.advance(10);
  EXPECT_EQ(glass.blink_ticks, 5 * 5);
  frm->current_settings.Time_three = 7000;  // does not fit the count
  glass.place_state = tavrel::PlaceState::start_blink;
  glass.place_timer.set_enabled(true);
  s.advance(10);
  EXPECT_EQ(glass.blink_ticks, 5 * 5);  // kept
}

TEST_F(GlassPlaceTest, LeftPressSwitchesOtherButtonsOpenTheMenu) {
  int popups = 0;
  s.toolkit().set_popup_runner([&](platform::forms::Menu& m, QPoint) {
    EXPECT_EQ(&m, &frm->ppt_time);
    ++popups;
  });
  frm->current_settings.checkvalue[9] = '0';  // switching allowed
  start_at('2');
  glass.Picture2_MouseDown(platform::forms::kLeftButton, 10, 10);
  EXPECT_EQ(glass.Label1[1].top(), tavrel::kAsideTop);
  EXPECT_EQ(glass.Label1[2].top(), tavrel::kShownTop);
  EXPECT_EQ(frm->run.topmost_holdoff, 500);
  s.advance(1000);  // the first count
  EXPECT_EQ(glass.Label11.caption(), glass.Label1[2].caption());  // the time of day now
  glass.Picture1_MouseDown(platform::forms::kRightButton, 10, 10);
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(frm->run.topmost_holdoff, 200);
  glass.Picture1_MouseDown(platform::forms::kLeftButton, 10, 10);
  EXPECT_EQ(glass.Label1[1].top(), tavrel::kShownTop);

  // No switching allowed: a left press changes nothing.
  frm->current_settings.checkvalue[9] = '1';
  glass.Picture2_MouseDown(platform::forms::kLeftButton, 10, 10);
  EXPECT_EQ(glass.Label1[1].top(), tavrel::kShownTop);
  // Before any set-up the display switch is at neither place: no menu.
  glass.Label1[1].set_top(3720);
  glass.Picture2_MouseDown(platform::forms::kRightButton, 10, 10);
  EXPECT_EQ(popups, 1);
}

TEST_F(GlassPlaceTest, DropIsKeptOnScreenAndSaved) {
  start_at('2');
  frm->current_settings.checkvalue[9] = '0';  // limits by the text's room
  struct Case {
    double left, top, want_left, want_top;  // -1: against the right or bottom edge
  };
  const Case cases[] = {{-500, -300, 0, 0}, {4000, 3000, 4000, 3000}, {W, H, -1, -1}};
  for (const Case& c : cases) {
    glass.form.move(c.left, c.top);
    glass.drag_dropped();
    EXPECT_DOUBLE_EQ(glass.form.left(), c.want_left < 0 ? W - glass.Label9.width() - 100 : c.want_left);
    EXPECT_DOUBLE_EQ(glass.form.top(), c.want_top < 0 ? H - glass.Label9.height() : c.want_top);
    EXPECT_EQ(common::ini_access(s, "readpart", common::kTimeData, "clocksite", "clockleft", ""),
              std::to_string(glass.left()));
  }
  // Switching off: the window's own size, flush with the right edge.
  frm->current_settings.checkvalue[9] = '1';
  glass.form.move(W, 0);
  glass.drag_dropped();
  EXPECT_DOUBLE_EQ(glass.form.left(), W - glass.form.width());
}

}  // namespace
}  // namespace glass_test
