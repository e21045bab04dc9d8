/*
 * Drives the quick-settings dialog against fake services and a fake controller that records calls
 * in order and the last place given to each face window. A test seeds the controller's state,
 * settings and registry, shows the dialog, works its controls through their events, and then reads
 * back what changed. Duration and size wait for Command1, which closes the dialog unless the
 * duration is zero, while the extended-screen controls act at once. The dialog takes its values
 * when shown, so seeds must come before show(), and a closed dialog must be shown again before the
 * next case.
 */
#include "clock/Frm_set.h"

#include <gtest/gtest.h>

#include "common/iniset.h"
#include "common/zhucebiao.h"
#include "platform/services/fake_services.h"
#include "tests/clock/fake_controller.h"

namespace tavrel {
namespace {

using testing::FakeController;
using Kind = platform::forms::FakeMessageBoxes::Kind;

constexpr std::int32_t kScreenW = 1280, kScreenH = 720;  // pixels
// At 15 twips to a pixel the screen is 19200 by 10800 twips, the unit of all face places below.
constexpr std::int32_t kW = kScreenW * 15, kH = kScreenH * 15;  // twips

class QuickSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c.state.show_name = "报告.pptx";
    c.state.full_screen_width = kScreenW;
    c.state.full_screen_height = kScreenH;
    c.state.active_face = common::FaceCode::glass;
    c.settings_ = common::default_clock_settings();
    c.settings_.Time_all = *common::TimeValue::from_seconds(1 * 3600 + 5 * 60 + 7);
    // The first digit selects the face, here glass, and the 08 before the last digit is the index
    // into the size list.
    c.settings_.Fontselect = "120081";
  }
  std::string reg(std::string_view key, std::string_view name) {
    return common::value_text(common::reg_read(s.registry(), common::kHkcu, key, name));
  }
  // Writes only under kVelmora, where the dialog finds the extended-screen values and the hand
  // mode.
  void set_dword(std::string_view name, std::int32_t v) {
    common::reg_fallback_write(s.registry(), common::kVelmora, name, v, common::REG_DWORD);
  }
  const std::vector<platform::forms::FakeMessageBoxes::Call>& boxes() { return s.fake_message_boxes().calls(); }

  platform::FakeServices s{false};
  FakeController c;
  // Declared after s and c because it holds on to both: members are built in this order and
  // destroyed in reverse.
  Frm_set dialog{s, c};
};

TEST_F(QuickSettingsTest, OpensWithTheRunningClocksValues) {
  // A start value other than 100 shows that the open dialog itself renews the hold-off.
  c.state.topmost_holdoff = 40;
  dialog.show();
  EXPECT_EQ(dialog.caption(), "计时设置");
  EXPECT_EQ(dialog.Text2[1].text(), "1");
  EXPECT_EQ(dialog.Text2[2].text(), "5");
  EXPECT_EQ(dialog.Text2[3].text(), "7");
  // The bars run opposite to the numbers: hours sit at 23 - 1 = 22, minutes at 59 - 5 = 54 and
  // seconds at 59 - 7 = 52.
  EXPECT_EQ(dialog.VScrol1[1].value(), 22);
  EXPECT_EQ(dialog.VScrol1[2].value(), 54);
  EXPECT_EQ(dialog.VScrol1[3].value(), 52);
  EXPECT_EQ(dialog.Combo6.list_count(), 19);
  // Index 8 comes from the 08 in Fontselect "120081".
  EXPECT_EQ(dialog.Combo6.list_index(), 8);
  EXPECT_EQ(dialog.Combo6.text(), "50");
  EXPECT_TRUE(dialog.Combo6.enabled());
  EXPECT_TRUE(dialog.topmost());
  // While open, the faces do not push themselves above the dialog.
  s.advance(150);
  EXPECT_EQ(c.state.topmost_holdoff, 100);
}

// The size list is disabled for crystal and progress, and the extended-screen controls appear only
// for glass and digital; with no face running the size can still be chosen.
TEST_F(QuickSettingsTest, ControlsByFace) {
  struct Case {
    common::FaceCode face;
    bool size_enabled;
    bool extended_shown;
  };
  const Case cases[] = {
      {common::FaceCode::crystal, false, false}, {common::FaceCode::progress, false, false},
      {common::FaceCode::glass, true, true},     {common::FaceCode::digital, true, true},
      {common::FaceCode::none, true, false},
  };
  for (const Case& k : cases) {
    c.state.active_face = k.face;
    dialog.show();
    EXPECT_EQ(dialog.Combo6.enabled(), k.size_enabled) << static_cast<int>(k.face);
    EXPECT_EQ(dialog.Check1[3].visible(), k.extended_shown);
    EXPECT_EQ(dialog.Check1[3].enabled(), k.extended_shown);
    EXPECT_EQ(dialog.HScrol2.visible(), k.extended_shown);
    EXPECT_EQ(dialog.VScrol2.enabled(), k.extended_shown);
    // Closing the dialog makes the next show() load again for the next face.
    dialog.unload();
  }
}

TEST_F(QuickSettingsTest, SizeIndexOutsideTheListLeavesNoChoice) {
  // The list has 19 entries, so 18 is the last valid index and 19 is the first one past it.
  c.settings_.Fontselect = "120191";
  dialog.show();
  EXPECT_EQ(dialog.Combo6.list_index(), -1);
}

TEST_F(QuickSettingsTest, DurationBoxesCheckTheirRange) {
  struct Case {
    int box;
    std::string typed;
    std::string shown;
    int spin;
    std::string message;  // empty: none
  };
  // A number out of range or text that is not a number becomes 0 with a message, and a leading
  // zero is dropped silently. The bar follows the corrected text: "24" becomes 0 and puts the hour
  // bar at 23, "07" becomes 7 and puts the minute bar at 59 - 7 = 52.
  const Case cases[] = {
      {1, "24", "0", 23, "取值范围0-23之间"}, {1, "23", "23", 0, ""},
      {2, "07", "7", 52, ""},                 {3, "60", "0", 59, "取值范围0-59之间"},
      {2, "5x", "0", 59, "取值范围0-59之间"},  {3, "0", "0", 59, ""},
  };
  dialog.show();
  for (const Case& k : cases) {
    // Cleared for each case so that the count of one below belongs to this entry alone.
    s.fake_message_boxes().clear();
    dialog.Text2[k.box].set_text(k.typed);
    EXPECT_EQ(dialog.Text2[k.box].text(), k.shown) << k.typed;
    EXPECT_EQ(dialog.VScrol1[k.box].value(), k.spin) << k.typed;
    if (k.message.empty()) {
      EXPECT_TRUE(boxes().empty()) << k.typed;
    } else {
      ASSERT_EQ(boxes().size(), 1u) << k.typed;
      EXPECT_EQ(boxes()[0].kind, Kind::Timed);
      EXPECT_EQ(boxes()[0].text, k.message);
      EXPECT_EQ(boxes()[0].title, "Zorvia");
      EXPECT_EQ(boxes()[0].ms, 1000);
    }
  }
}

TEST_F(QuickSettingsTest, KeysSpinBarsAndLeavingABox) {
  dialog.show();
  for (int key : {int{'a'}, int{'-'}, int{' '}, int{'.'}}) {
    // The handler takes the key by reference and refuses it by setting it to 0, hence a variable
    // and not the constant. Digits, backspace (8) and Enter (13) pass unchanged.
    int code = key;
    dialog.Text2[2].on_key_press(code);
    EXPECT_EQ(code, 0) << key;
  }
  for (int key : {int{'0'}, int{'9'}, 8, 13}) {
    int code = key;
    dialog.Text2[2].on_key_press(code);
    EXPECT_EQ(code, key);
  }
  // The upper arrow lowers the value and so raises the number.
  dialog.VScrol1[2].set_value(40);
  // The bar at 40 gives 59 - 40 = 19.
  EXPECT_EQ(dialog.Text2[2].text(), "19");
  dialog.Text2[2].set_text("");
  // An emptied box is tolerated while the user is typing and is filled with 0 only when the focus
  // leaves it.
  dialog.Text2[2].on_lost_focus();
  EXPECT_EQ(dialog.Text2[2].text(), "0");
}

TEST_F(QuickSettingsTest, StoredExtendedSettingsAreShownFolded) {
  set_dword("second_screen", 2);
  // One and a half screen widths: the left edge is folded back by a whole width to 9600 twips, and
  // the negative top is raised to 0.
  set_dword("kzpclockleft", kW + kW / 2);
  set_dword("kzpclocktop", -300);
  dialog.show();
  EXPECT_EQ(dialog.Check1[3].value(), 1);
  // Loading also writes back: the stored 2 counts as on and is normalised to 1.
  EXPECT_EQ(reg(common::kVelmora, "second_screen"), "1");
  // One step of the left bar is 20 twips, so 9600 becomes 480; the top bar uses 40 twips a step.
  // The maxima are 19200 / 20 + 50 = 1010 and 10800 / 40 + 100 = 370.
  EXPECT_EQ(dialog.HScrol2.value(), kW / 2 / 20);
  EXPECT_EQ(dialog.VScrol2.value(), 0);
  EXPECT_EQ(dialog.HScrol2.max(), kW / 20 + 50);
  EXPECT_EQ(dialog.VScrol2.max(), kH / 40 + 100);
  // Opening did not move the twin.
  EXPECT_TRUE(c.calls.empty());
}

TEST_F(QuickSettingsTest, ExtendedScreenSwitchTakesEffectAtOnce) {
  set_dword("second_screen", 1);
  set_dword("kzpclockleft", 600);
  set_dword("kzpclocktop", 400);
  dialog.show();

  dialog.Check1[3].set_value(0);
  EXPECT_EQ(reg(common::kVelmora, "second_screen"), "0");
  // Switching off parks the twin beyond the right edge and above the top, at 24200 and -25800, and
  // only then stops its count.
  EXPECT_EQ(c.places[FaceWindowId::time_glasstwo], (testing::FacePlace{kW + 5000, -kH - 15000}));
  EXPECT_EQ(c.calls.back(), "stop_face_count time_glasstwo");
  EXPECT_FALSE(dialog.HScrol2.visible());
  EXPECT_FALSE(dialog.VScrol2.enabled());

  c.calls.clear();
  dialog.Check1[3].set_value(1);
  EXPECT_EQ(reg(common::kVelmora, "second_screen"), "1");
  // The stored left is relative to the extended screen, which begins at kW, so 600 places the
  // window at 19800.
  EXPECT_EQ(c.places[FaceWindowId::time_glasstwo], (testing::FacePlace{kW + 600, 400}));
  EXPECT_EQ(c.calls.back(), "start_face_setup time_glasstwo");
  EXPECT_TRUE(dialog.HScrol2.visible());
  EXPECT_TRUE(dialog.VScrol2.enabled());

  dialog.HScrol2.set_value(50);
  dialog.VScrol2.set_value(20);
  // 50 steps of 20 give 1000 and 20 steps of 40 give 800; kW is added for the window's place but
  // not for the stored value.
  EXPECT_EQ(c.places[FaceWindowId::time_glasstwo], (testing::FacePlace{kW + 1000, 800}));
  EXPECT_EQ(reg(common::kVelmora, "kzpclockleft"), "1000");
  EXPECT_EQ(reg(common::kVelmora, "kzpclocktop"), "800");
}

TEST_F(QuickSettingsTest, WithTheSwitchOffTheLeftBarKeepsTheTwinParked) {
  set_dword("second_screen", 0);
  dialog.show();
  // The bars stay usable while the box is clear (the load enables them).
  dialog.HScrol2.set_value(30);
  // The move is saved as 30 * 20 = 600 for later use, but the window is sent to its parking place
  // while the switch is off.
  EXPECT_EQ(c.places[FaceWindowId::time_glasstwo], (testing::FacePlace{kW + 5000, -kH - 15000}));
  dialog.VScrol2.set_value(10);
  EXPECT_EQ(c.places[FaceWindowId::time_glasstwo].top, 400);
  EXPECT_EQ(reg(common::kVelmora, "kzpclockleft"), "600");
  EXPECT_EQ(reg(common::kVelmora, "kzpclocktop"), "400");
}

TEST_F(QuickSettingsTest, ApplyRestartsTheRunWithTheNewDurationAndSize) {
  // Every run value is seeded with a leftover, here a count in overtime with paused time, so that
  // the resets checked below cannot pass by default.
  c.state.sound_list = "start.wav\\Timeout.wav";
  c.state.count_base_ms = 30000;
  c.state.pause_ms = 4000;
  c.state.over_base_ms = 7;
  c.state.count_phase = common::CountPhase::overtime;
  c.state.run_file = "报告.pptx";
  c.state.quiet_start = true;
  c.often_empty = false;
  dialog.show();
  dialog.Text2[1].set_text("0");
  dialog.Text2[2].set_text("20");
  dialog.Text2[3].set_text("30");
  dialog.Combo6.set_list_index(4);
  dialog.Command1.press();

  EXPECT_FALSE(dialog.loaded());
  EXPECT_EQ(platform::convert::time_text(c.settings_.Time_all), "00:20:30");
  // Only the two index digits change, 08 to 04; the face digit and the rest stay.
  EXPECT_EQ(c.settings_.Fontselect, "120041");
  EXPECT_EQ(reg(common::kRIRorividez, "Time_all"), "00:20:30");
  // Without waiting for the writer, the read of the ini file could come before the write.
  s.beside_writer().finish();  // the file's copy is written beside the window thread
  EXPECT_EQ(common::ini_access(s, "readpart", common::kTimeData, "RIRorividez", "Time_all", ""), "00:20:30");
  // Nothing of the stored record changes.
  EXPECT_EQ(reg(common::kVelmora, "Time_all"), "");

  EXPECT_EQ(c.state.run_set_time, "00:20:30");
  EXPECT_EQ(c.state.count_phase, common::CountPhase::countdown);
  EXPECT_EQ(c.state.count_base_ms, 0);
  EXPECT_EQ(c.state.over_base_ms, 0);
  EXPECT_EQ(c.state.pause_ms, 0);
  EXPECT_FALSE(c.state.quiet_start);
  EXPECT_EQ(c.state.run_file, "报告.pptx");
  EXPECT_EQ(c.state.sound_list, c.settings_.tellsoundname);
  EXPECT_TRUE(c.setclock_visible);
  EXPECT_TRUE(c.state.often_enabled);

  // The order matters: both face windows are stopped and parked before the counts are reset, and
  // the face is started last, so no old timer runs on into the new count.
  const std::vector<std::string> expected = {
      "stop_face_timers time_glass",    "set_face_top time_glass",    "set_face_left time_glass",
      "stop_face_timers time_glasstwo", "set_face_top time_glasstwo", "set_face_left time_glasstwo",
      "untick often",                   "reset counts",               "reminder picture",
      "face and watches"};
  EXPECT_EQ(c.calls, expected);
  // The primary face goes off to the left and its twin to the right, both above the top. The
  // twin's top here is -kH - 10000, not the -kH - 15000 used by the switch.
  EXPECT_EQ(c.places[FaceWindowId::time_glass], (testing::FacePlace{-kW - 5000, -kH - 10000}));
  EXPECT_EQ(c.places[FaceWindowId::time_glasstwo], (testing::FacePlace{kW + 5000, -kH - 10000}));
  EXPECT_TRUE(c.windows_.primary.stopped);
  EXPECT_TRUE(c.windows_.interactive.stopped);
}

// The first digit of Fontselect decides which window is parked. SetUp leaves active_face at glass,
// so parking time_crystal in the first case shows that the settings are followed; the progress
// face has its own, smaller offsets.
TEST_F(QuickSettingsTest, ParksTheFaceOfTheSettings) {
  struct Case {
    char kind;
    FaceWindowId face;
    testing::FacePlace place;
  };
  const Case cases[] = {
      {'0', FaceWindowId::time_crystal, {-kW - 5000, -kH - 10000}},
      {'3', FaceWindowId::time_Progress, {-kW - 1000, -kH - 5000}},
  };
  for (const Case& k : cases) {
    c.calls.clear();
    c.settings_.Fontselect = std::string(1, k.kind) + "20081";
    dialog.show();
    dialog.Command1.press();
    EXPECT_EQ(c.calls.front(), "stop_face_timers " + FakeController::name(k.face));
    EXPECT_EQ(c.places[k.face], k.place);
  }
}

TEST_F(QuickSettingsTest, AZeroDurationIsRefusedAndTheDialogStaysOpen) {
  dialog.show();
  // Each box accepts 0 by itself; only the sum of all three is refused, and only on apply.
  for (int i = 1; i <= 3; ++i) dialog.Text2[i].set_text("0");
  // A full copy, so that a change to any setting by the refused apply is noticed, not just to the
  // duration.
  const auto before = c.settings_;
  s.fake_message_boxes().clear();
  dialog.Command1.press();
  EXPECT_TRUE(dialog.loaded());
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].kind, Kind::Timed);
  EXPECT_EQ(boxes()[0].title, "Zorvia");
  // The running clock is left alone.
  EXPECT_TRUE(c.calls.empty());
  EXPECT_EQ(c.settings_, before);
  EXPECT_EQ(reg(common::kRIRorividez, "Time_all"), "");
}

TEST_F(QuickSettingsTest, EndEventFollowsHandModeAndTheSequence) {
  struct Case {
    std::int32_t handmode;
    std::int16_t chain_slide;
    std::int16_t end_event;
    std::int16_t expected;
  };
  // With handmode 1 any nonzero end event becomes 1, even when a chain slide is set, while 0 stays
  // 0. With handmode 0 a chain slide of 5 turns event 1 into 3, and without one event 2 is kept.
  // Handmode 2 leaves the event alone despite the chain slide.
  const Case cases[] = {
      {1, 0, 2, 1}, {1, 5, 3, 1}, {1, 0, 0, 0}, {0, 5, 1, 3}, {0, 0, 2, 2}, {2, 5, 2, 2},
  };
  for (const Case& k : cases) {
    set_dword("handmode", k.handmode);
    c.settings_.chain_slide() = k.chain_slide;
    c.settings_.EndEvent = k.end_event;
    dialog.show();
    dialog.Command1.press();
    EXPECT_EQ(c.settings_.EndEvent, k.expected) << k.handmode << " " << k.chain_slide << " " << k.end_event;
    EXPECT_EQ(reg(common::kRIRorividez, "EndEvent"), std::to_string(k.expected));
  }
}

TEST_F(QuickSettingsTest, AnUnreadableBoxKeepsThePreviousApplysNumber) {
  dialog.show();
  dialog.Text2[2].set_text("12");
  dialog.Command1.press();
  ASSERT_EQ(dialog.applied_minutes(), 12);
  dialog.show();
  // Set without a focus change, since on_lost_focus would fill in 0 and the box would be readable
  // again.
  dialog.Text2[2].set_text("");
  dialog.Command1.press();
  // The number outlives the closing because the same dialog object is shown twice; the hour and
  // second still come from their boxes, giving 01:12:07.
  EXPECT_EQ(dialog.applied_minutes(), 12);
  EXPECT_EQ(platform::convert::time_text(c.settings_.Time_all), "01:12:07");
}

TEST_F(QuickSettingsTest, ClosesNearTheEndCountingPausedTime) {
  struct Case {
    bool paused;
    std::int64_t base_ms;
    std::int64_t since_segment_ms;  // time since segment_start when the timer looks
    common::CountPhase phase;
    bool closes;
  };
  // Time used is base_ms plus, unless paused, the time since the segment began. Of 60000 ms, 56000
  // used leaves 4 s and closes the dialog, while 50000 leaves 10 s and does not. In overtime it
  // stays open however much has passed.
  const Case cases[] = {
      {false, 0, 50000, common::CountPhase::countdown, false},
      {false, 0, 56000, common::CountPhase::countdown, true},
      {false, 50000, 6000, common::CountPhase::countdown, true},  // counted before a pause
      {true, 50000, 600000, common::CountPhase::countdown, false},  // a long pause uses no time
      {true, 56000, 0, common::CountPhase::countdown, true},
      {false, 0, 600000, common::CountPhase::overtime, false},
  };
  for (const Case& k : cases) {
    c.state.total_ms = 60000;
    c.state.time_source = 0;
    c.state.count_base_ms = k.base_ms;
    c.state.count_phase = k.phase;
    // The flag holds the caption of the next action, so the resume caption means that the clock is
    // paused.
    c.state.pause_flag = std::string(k.paused ? common::kResumeCaption : common::kPauseCaption);
    dialog.show();
    // The start is shifted by the 2600 ms about to pass, so that exactly since_segment_ms has gone
    // by at the end of the advance. For 56000 it lies 53400 ms back now and 56000 ms back then.
    c.state.segment_start = s.clock().monotonic_ms() - k.since_segment_ms + 2600;
    s.advance(2600);
    EXPECT_EQ(!dialog.loaded(), k.closes) << k.paused << " " << k.base_ms << " " << k.since_segment_ms;
    dialog.unload();
  }
  // Closing near the end applies nothing.
  EXPECT_TRUE(c.calls.empty());
}

}  // namespace
}  // namespace tavrel
