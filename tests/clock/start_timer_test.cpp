/*
 * Runs StartTimer against fake services and a FakeController, to check which hotkeys it takes,
 * what a press does and how a hidden face comes back. A test writes the key settings, calls
 * Hotkey_set, then inspects or presses the keys the fake desktop holds; hotkey_del or the
 * destructor gives them back. ID 1 is the pause key, ID 2 the show and hide key, and often-clock
 * key n has ID n + 2. What a press leads to is read from the controller's calls and run state. The
 * parsing of key text is tested apart, without the fixture.
 */
#include "clock/start_timer.h"

#include <gtest/gtest.h>

#include "common/iniset.h"
#include "common/zhucebiao.h"
#include "platform/services/fake_services.h"
#include "tests/clock/fake_controller.h"

namespace tavrel {
namespace {

using platform::desktop::key_f;
using platform::desktop::mod_alt;
using platform::desktop::mod_ctrl;
using platform::desktop::mod_none;
using testing::FakeController;
using Kind = platform::forms::FakeMessageBoxes::Kind;

class HotkeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // More than three characters, so a show counts as running; with a shorter name the pause key
    // and show_clock do nothing.
    c.state.show_name = "报告.pptx";
    c.state.active_face = common::FaceCode::glass;
  }
  void set_hotkey(const std::string& keys) {
    common::ini_access(s, "write", common::kTimeData, "Serial", "Hotkey", keys);
  }
  // Both entries are written on each call, so switching the keys off without a prefix also sets
  // the prefix back to ctrl.
  void set_often_hotkeys(bool on, const std::string& prefix = "ctrl") {
    common::ini_access(s, "write", common::kConfigIni, "Configs", "常用时钟热键启用", on ? "true" : "false");
    common::ini_access(s, "write", common::kConfigIni, "Configs", "常用时钟热键", prefix);
  }
  platform::desktop::FakeDesktop& desk() { return s.fake_desktop(); }
  const std::vector<platform::forms::FakeMessageBoxes::Call>& boxes() {
    return s.fake_message_boxes().calls();
  }

  // Members are destroyed in reverse order, so the module goes first and can still release its
  // hotkeys on the desktop. Keep it declared last.
  platform::FakeServices s{false};
  FakeController c;
  StartTimer module{s, c};
};

TEST(HotkeyKeyText, ModifierFlagsAndKeyCodes) {
  struct Case {
    std::string_view text;
    std::uint32_t flags;
    std::int32_t code;
  };
  // Flags add up as Alt 1, Ctrl 2 and Shift 4, so Shift+Ctrl+Alt gives 7. Modifiers count only in
  // the order Shift, Ctrl, Alt and in this spelling: Alt+Ctrl+1 and ctrl+1 give 0 flags, yet still
  // key 49. The key is read separately: Num 7 is 96 + 7 = 103 and F5 is 111 + 5 = 116, while F13,
  // a small letter or Num 10 gives 0.
  const Case cases[] = {
      {"Ctrl+1", 2, 49},        {"Alt+9", 1, 57},          {"Shift+A", 4, 65},
      {"Ctrl+Alt+Z", 3, 90},    {"Shift+Ctrl+F5", 6, 116}, {"Shift+Ctrl+Alt+Num 7", 7, 103},
      {"Shift+Alt+F12", 5, 123}, {"Alt+Ctrl+1", 0, 49},    {"ctrl+1", 0, 49},
      {"Num 7", 0, 103},        {"F5", 0, 116},            {"F13", 0, 0},
      {"Ctrl+a", 2, 0},         {"Ctrl+", 2, 0},           {"Ctrl+Num 10", 2, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(modifier_flags(c.text), c.flags) << c.text;
    EXPECT_EQ(key_code(c.text), c.code) << c.text;
  }
}

TEST_F(HotkeyTest, RegistersThePauseAndShowKeysChosenByTheDigits) {
  struct Case {
    const char* stored;  // nullptr: no value
    int pause_f;
    int showhide_f;
  };
  // The first character picks the pause key and the second the show key. Digits 0 to 2 add 2 and
  // the higher ones here add 3, passing over F5: "37报" gives F6 and F10. Its third character need
  // not be a digit, and length counts characters, not bytes. A missing value gives F2 and F3.
  const Case cases[] = {
      {"012", 2, 3}, {"95x", 12, 8}, {"01", 2, 3}, {"0123", 2, 3}, {nullptr, 2, 3}, {"37报", 6, 10},
  };
  for (const Case& k : cases) {
    // The null row deletes the value, as the text stored by the row before would otherwise still
    // be read.
    if (k.stored) set_hotkey(k.stored);
    else common::ini_access(s, "delpart", common::kTimeData, "Serial", "Hotkey", "");
    module.Hotkey_set();
    const auto& held = desk().hotkeys();
    ASSERT_EQ(held.size(), 2u) << (k.stored ? k.stored : "missing");
    EXPECT_EQ(held.at(1).key, key_f(k.pause_f));
    EXPECT_EQ(held.at(1).modifiers, mod_none);
    EXPECT_EQ(held.at(2).key, key_f(k.showhide_f));
    EXPECT_EQ(held.at(2).modifiers, mod_none);
    // Each row starts with no key held, so the count of two above belongs to that row alone.
    module.hotkey_del();
    EXPECT_TRUE(desk().hotkeys().empty());
  }
  EXPECT_TRUE(boxes().empty());
}

// The two characters are judged one by one: a bad one costs its own key and does not bring back
// the default. In "报2x" the 2 is still the second character, though the first takes several bytes.
TEST_F(HotkeyTest, ANonDigitLeavesItsIdUnregisteredAndUnreported) {
  for (const char* stored : {"a2x", "报2x"}) {
    set_hotkey(stored);
    module.Hotkey_set();
    EXPECT_FALSE(desk().hotkeys().contains(1)) << stored;
    ASSERT_TRUE(desk().hotkeys().contains(2)) << stored;
    EXPECT_EQ(desk().hotkeys().at(2).key, key_f(4));
    module.hotkey_del();
  }
  set_hotkey("2报x");
  module.Hotkey_set();
  EXPECT_EQ(desk().hotkeys().at(1).key, key_f(4));
  EXPECT_FALSE(desk().hotkeys().contains(2));
  EXPECT_TRUE(boxes().empty());
}

TEST_F(HotkeyTest, AKeyHeldByAnotherProgramIsReportedAndTheRestRegistered) {
  set_hotkey("012");
  // Taken before Hotkey_set, so that registering F2 fails there while F3 stays free.
  desk().hold_by_other(mod_none, key_f(2));
  module.Hotkey_set();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].kind, Kind::Modal);
  EXPECT_EQ(boxes()[0].title, "Zorvia");
  EXPECT_EQ(boxes()[0].flags, platform::forms::kOkOnly);
  EXPECT_EQ(boxes()[0].text,
            "热键F2被其它程序占有\r\r请更改热键或关闭其他程序以便设置\r\r也可右键单击时钟执行暂停计时/开始计时命令");
  EXPECT_FALSE(desk().hotkeys().contains(1));
  EXPECT_TRUE(desk().hotkeys().contains(2));
  // The refused ID is not listed, so a later hotkey_del has just ID 2 to release.
  EXPECT_EQ(module.registered_ids(), std::vector<int>{2});
}

TEST_F(HotkeyTest, OftenClockKeysFollowConfigAndTheMenu) {
  struct Case {
    bool on;
    const char* prefix;
    int often;  // menu items; negative: cannot be counted
    unsigned modifiers;
    int expected_ids;  // often-clock ids registered
  };
  // The number of keys is the menu's count, capped at 9, as there are only the digits 1 to 9: 12
  // items give 9. A negative count also gives 9, while 0 or the switched-off setting gives none.
  // The prefix is matched without regard to case.
  const Case cases[] = {
      {true, "ctrl", 3, mod_ctrl, 3},  {true, "Alt", 3, mod_alt, 3},  {true, "CTRL", 12, mod_ctrl, 9},
      {true, "ctrl", -1, mod_ctrl, 9}, {false, "ctrl", 3, mod_ctrl, 0}, {true, "ctrl", 0, mod_ctrl, 0},
  };
  set_hotkey("012");
  for (const Case& k : cases) {
    set_often_hotkeys(k.on, k.prefix);
    c.often = k.often;
    module.Hotkey_set();
    const auto& held = desk().hotkeys();
    EXPECT_EQ(held.size(), 2u + static_cast<std::size_t>(k.expected_ids)) << k.prefix << " " << k.often;
    // Often-clock keys follow the two fixed IDs: i = 1 is ID 3 on key '1', i = 9 is ID 11 on key
    // '9'.
    for (int i = 1; i <= k.expected_ids; ++i) {
      ASSERT_TRUE(held.contains(i + 2));
      EXPECT_EQ(held.at(i + 2).modifiers, k.modifiers);
      EXPECT_EQ(held.at(i + 2).key, '0' + i);
    }
    // The pause and show keys stay plain F-keys whatever the prefix.
    EXPECT_EQ(held.at(1).modifiers, mod_none);
    EXPECT_EQ(held.at(2).modifiers, mod_none);
    module.hotkey_del();
  }
  EXPECT_TRUE(boxes().empty());
}

TEST_F(HotkeyTest, AnOftenClockKeyHeldByAnotherProgramIsReported) {
  set_hotkey("012");
  set_often_hotkeys(true, "alt");
  c.often = 3;
  // Alt+2 belongs to ID 4. Its failure leaves a gap and does not renumber the rest, so Alt+3 keeps
  // ID 5 and still opens the third item.
  desk().hold_by_other(mod_alt, '2');
  module.Hotkey_set();
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0].title, "Zorvia");
  EXPECT_EQ(boxes()[0].text, "热键Alt+2被其它程序占有\r\r请更改热键\r\r或右键单击调用");
  EXPECT_TRUE(desk().hotkeys().contains(3));
  EXPECT_FALSE(desk().hotkeys().contains(4));
  EXPECT_TRUE(desk().hotkeys().contains(5));
}

// Release has to follow the list of registered IDs. Worked out afresh from the changed settings,
// it would cover IDs 1 and 2 and leave 3 to 6 held.
TEST_F(HotkeyTest, ReleasesExactlyWhatWasRegisteredWhateverConfigSaysAtExit) {
  set_hotkey("012");
  set_often_hotkeys(true);
  c.often = 4;
  module.Hotkey_set();
  ASSERT_EQ(desk().hotkeys().size(), 6u);
  // The user switches the often-clock keys off and the menu shrinks while
  // the clock runs.
  set_often_hotkeys(false);
  c.often = 1;
  module.hotkey_del();
  EXPECT_TRUE(desk().hotkeys().empty());
  EXPECT_TRUE(module.registered_ids().empty());
  // No handler is left to act on a press.
  EXPECT_FALSE(desk().press(mod_none, key_f(2)));
  EXPECT_TRUE(c.calls.empty());
}

TEST_F(HotkeyTest, ReleasesOnDestructionToo) {
  set_hotkey("012");
  {
    // Declared before the module that uses it, so it outlives that module's destructor at the end
    // of the block.
    FakeController other;
    StartTimer scoped(s, other);
    scoped.Hotkey_set();
    ASSERT_EQ(desk().hotkeys().size(), 2u);
  }
  EXPECT_TRUE(desk().hotkeys().empty());
  EXPECT_FALSE(desk().press(mod_none, key_f(2)));
}

TEST_F(HotkeyTest, DeletesTheReloadFlag) {
  // Written first, so the empty read at the end must be the work of Hotkey_set.
  common::reg_fallback_write(s.registry(), common::kVelmora, "hot_change", std::string("True"), common::REG_SZ);
  module.Hotkey_set();
  EXPECT_EQ(common::value_text(common::reg_read(s.registry(), common::kHkcu, common::kVelmora, "hot_change")), "");
}

TEST_F(HotkeyTest, PressesActOnTheController) {
  set_hotkey("012");
  set_often_hotkeys(true);
  c.often = 3;
  module.Hotkey_set();

  EXPECT_TRUE(desk().press(mod_none, key_f(2)));
  // Ctrl+2 arrives as ID 4 and the menu index counts from 0, so 4 - 3 = 1 is passed on.
  EXPECT_TRUE(desk().press(mod_ctrl, '2'));
  EXPECT_TRUE(desk().press(mod_none, key_f(3)));
  EXPECT_EQ(c.calls, (std::vector<std::string>{"menu_pause_Click", "oftenclockstart 1", "hidetimes_Click"}));
  // An id past the menu (it shrank since registration) does nothing.
  c.often = 1;
  c.calls.clear();
  // ID 5 means index 2, but with one item only index 0 exists; false tells the caller that the
  // press was not handled.
  EXPECT_FALSE(module.hotkey_wndproc(5));
  EXPECT_TRUE(c.calls.empty());
}

TEST_F(HotkeyTest, PauseKeyActsOnlyWhenAShowRunsAndPausingIsAllowed) {
  struct Case {
    std::string show;
    char pause_flag;  // position 8 of checkvalue
    bool menu_visible;
    bool acts;
  };
  // Each refused row breaks one condition alone. The name needs at least four characters, counted
  // as characters: "报告幻" is refused although it takes more than three bytes.
  const Case cases[] = {
      {"报告.pptx", '1', true, true},  {"abcd", '1', true, true},   {"abc", '1', true, false},
      {"报告幻", '1', true, false},    {"报告.pptx", '0', true, false}, {"报告.pptx", '1', false, false},
  };
  for (const Case& k : cases) {
    c.calls.clear();
    c.state.show_name = k.show;
    c.settings_.checkvalue[7] = k.pause_flag;
    c.state.pause_enabled = k.menu_visible;
    module.hotkey_pause();
    EXPECT_EQ(!c.calls.empty(), k.acts) << k.show << " " << k.pause_flag << " " << k.menu_visible;
  }
  c.calls.clear();
  // Seven characters end at index 6. This comes after the loop because the loop writes index 7,
  // which the short text does not have.
  c.settings_.checkvalue = "1111000";  // too short to hold position 8
  c.state.show_name = "报告.pptx";
  module.hotkey_pause();
  EXPECT_TRUE(c.calls.empty());
}

TEST_F(HotkeyTest, ShowHideKeyHidesAShownFaceAndBringsAHiddenOneBack) {
  common::reg_fallback_write(s.registry(), common::kVelmora, "second_screen", std::int32_t{1}, common::REG_DWORD);
  c.state.topmost_holdoff = 300;
  module.hotkey_showhide();
  EXPECT_EQ(c.calls, std::vector<std::string>{"hidetimes_Click"});
  EXPECT_EQ(c.state.face_hidden, common::kShowClockCaption);

  c.calls.clear();
  // Shows this time, because hidetimes_Click of the fake has left the show caption in face_hidden.
  module.hotkey_showhide();
  // show_clock runs twice; the second glass window is brought back each time.
  EXPECT_EQ(c.calls, (std::vector<std::string>{"show_face time_glass", "show_face time_glasstwo",
                                               "show_face time_glass", "show_face time_glasstwo"}));
  EXPECT_EQ(c.state.face_hidden, common::kHideClockCaption);
  EXPECT_EQ(c.state.topmost_holdoff, 0);

  c.calls.clear();
  // With the first digit '0' the key does nothing, even though the face is now shown and could be
  // hidden.
  c.settings_.checkvalue[0] = '0';
  module.hotkey_showhide();
  EXPECT_TRUE(c.calls.empty());
}

TEST_F(HotkeyTest, ShowClockByFace) {
  struct Case {
    common::FaceCode face;
    bool second_screen;
    bool moving;  // the face's place timer runs
    std::vector<std::string> calls;
  };
  // Glass and digital share the time_glass window, and just these two bring in the second glass
  // window when a second screen is set. A moving face is not shown, but that does not hold back
  // time_glasstwo.
  const std::vector<Case> cases = {
      {common::FaceCode::crystal, true, false, {"show_face time_crystal"}},
      {common::FaceCode::progress, false, false, {"show_face time_Progress"}},
      {common::FaceCode::progress, false, true, {}},
      {common::FaceCode::glass, false, false, {"show_face time_glass"}},
      {common::FaceCode::digital, true, false, {"show_face time_glass", "show_face time_glasstwo"}},
      {common::FaceCode::glass, true, true, {"show_face time_glasstwo"}},
      {common::FaceCode::none, true, false, {}},
  };
  for (const Case& k : cases) {
    c.calls.clear();
    c.moving.clear();
    c.state.active_face = k.face;
    // The caption and the hold-off start from the opposite values in each row, or the checks below
    // would pass on what the row before left.
    c.state.face_hidden = std::string(common::kShowClockCaption);
    c.state.topmost_holdoff = 100;
    // time_glasstwo is left out and so reads as not moving, also in the row where time_glass
    // moves.
    for (auto f : {FaceWindowId::time_crystal, FaceWindowId::time_glass, FaceWindowId::time_Progress})
      c.moving[f] = k.moving;
    common::reg_fallback_write(s.registry(), common::kVelmora, "second_screen", std::int32_t{k.second_screen ? 2 : 0},
                               common::REG_DWORD);
    module.show_clock();
    EXPECT_EQ(c.calls, k.calls) << static_cast<int>(k.face) << " " << k.second_screen << " " << k.moving;
    // Caption and hold-off are set even when the face is left to its move.
    EXPECT_EQ(c.state.face_hidden, common::kHideClockCaption);
    EXPECT_EQ(c.state.topmost_holdoff, 0);
  }
}

TEST_F(HotkeyTest, ShowClockDoesNothingWithoutARunningTimedShow) {
  // Each pair fails one condition: a name of three characters, or a first digit of '0'. Nothing
  // may change then, so the hold-off keeps its 100.
  for (const auto& [show, timing] : std::vector<std::pair<std::string, char>>{{"abc", '1'}, {"报告.pptx", '0'}}) {
    c.state.show_name = show;
    c.settings_.checkvalue[0] = timing;
    c.state.face_hidden = std::string(common::kShowClockCaption);
    c.state.topmost_holdoff = 100;
    module.show_clock();
    EXPECT_TRUE(c.calls.empty());
    EXPECT_EQ(c.state.face_hidden, common::kShowClockCaption);
    EXPECT_EQ(c.state.topmost_holdoff, 100);
  }
}

}  // namespace
}  // namespace tavrel
