// The simple settings page on fake services: what a stored record shows,
// what a save stores, the checks that refuse a save, the number boxes, the
// face rules, the simplified panel and the pickers.

#include "settings/Settings_Simple.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <variant>

#include <QRect>

#include "settings/mod_Setting.h"
#include "settings/settings_entry.h"
#include "shell_fixture.h"

namespace settings {
namespace {

namespace forms = platform::forms;
using testing::ShellTest;

// Fixture for the simple settings page, registered as panel entry 3. A test stores a record, opens
// the page on it, works the controls and then reads back either the controls or the registry
// values.
class SimplePageTest : public ShellTest {
 protected:
  void SetUp() override {
    start();
    // Only the factory is handed over here. The page is built at the click in open(), so it sees
    // the record stored just before.
    main().set_page(3, [](Frm_set_center& m) { return std::make_unique<Settings_Simple>(m); });
  }

  // Stores `r` as the clock settings and opens the page.
  Settings_Simple& open(const ClockSettings& r) {
    // The record must be stored before the click, because the page fills its controls from the
    // stored settings while it loads.
    EXPECT_TRUE(settings::save_all_settings(s, r));
    click(3);
    auto* page = dynamic_cast<Settings_Simple*>(main().page(3));
    EXPECT_NE(page, nullptr);
    EXPECT_TRUE(page->loaded());
    return *page;
  }
  Settings_Simple& page() { return *dynamic_cast<Settings_Simple*>(main().page(3)); }

  // Range hints are timed boxes that close by themselves, while the save checks use modal ones.
  // Filtering by kind lets a test count hints without the refusals.
  std::vector<std::string> timed_texts() {
    std::vector<std::string> out;
    for (const auto& c : s.fake_message_boxes().calls()) {
      if (c.kind == forms::FakeMessageBoxes::Kind::Timed) out.push_back(c.text);
    }
    return out;
  }
  // A file outside the install folder, as a user would pick it.
  std::filesystem::path outside_file(const std::string& name, const std::string& content) {
    // The folder lies beside the install folder, not in it, so a picked file gets into picture or
    // sounds only if the page copies it.
    const auto dir = s.install_folder().parent_path() / (s.install_folder().filename().string() + "-picks");
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << content;
    // A folder is listed once for each file made in it. remove_all on a path that is already gone
    // does nothing, so the repeats do no harm in TearDown.
    picks.push_back(dir);
    return dir / name;
  }
  void TearDown() override {
    for (const auto& d : picks) std::filesystem::remove_all(d);
  }
  std::vector<std::filesystem::path> picks;
};

// ---- loading --------------------------------------------------------------

struct LoadCase {
  const char* name;
  // Changes a record that starts as restore_defaults(), so a case names only the fields it is
  // about.
  std::function<void(ClockSettings&)> edit;
  std::function<void(Settings_Simple&)> check;
};

TEST_F(SimplePageTest, ShowsAStoredRecordInTheFullControls) {
  // The 26 characters of checkvalue map to the boxes in order: 1 to 4 are Check2[1] to [4], 5 to
  // 11 Check1[1] to [7], 12 to 20 Check3[0] to [8], 21 to 25 Check4[1] to [5], and 26 is
  // Check5[0]. Some rules of the page then override what was loaded, as the cases show.
  const std::vector<LoadCase> cases = {
      {"restored defaults",
       [](ClockSettings&) {},
       [](Settings_Simple& p) {
         for (int i = 1; i <= 4; ++i) EXPECT_EQ(p.Check2[i].value(), 1) << i;
         // "转尾页" and "隐藏时钟" are always cleared by the panel set-up.
         EXPECT_EQ(p.Check1[1].value(), 0);
         EXPECT_EQ(p.Check1[2].value(), 0);
         EXPECT_EQ(p.Check1[4].value(), 0);
         EXPECT_EQ(p.Check1[5].value(), 0);
         EXPECT_EQ(p.Check1[6].value(), 1);
         EXPECT_EQ(p.Check1[7].value(), 1);
         EXPECT_EQ(p.Check3[0].value(), 0);
         for (int i = 1; i <= 8; ++i) EXPECT_EQ(p.Check3[i].value(), 1) << i;
         for (int i = 1; i <= 5; ++i) EXPECT_EQ(p.Check4[i].value(), 1) << i;
         EXPECT_TRUE(p.Option1[0].value());
         EXPECT_FALSE(p.Option1[1].value());
         EXPECT_EQ(p.Combo1.text(), "转正计时");
         EXPECT_EQ(p.Combo3.text(), "数字时钟");
         EXPECT_EQ(p.Combo6.text(), "40");
         EXPECT_EQ(p.Combo7.text(), "红色");
         EXPECT_EQ(p.Text2[1].text(), "0");
         EXPECT_EQ(p.Text2[2].text(), "15");
         EXPECT_EQ(p.Text2[3].text(), "0");
         EXPECT_EQ(p.Text2[4].text(), "60");
         EXPECT_EQ(p.Text2[5].text(), "30");
         EXPECT_EQ(p.Text2[6].text(), "5");
       }},
      {"load defaults, end show and a time with every part",
       [](ClockSettings& r) {
         r = load_defaults();
         // 3723 seconds are 1 * 3600 + 2 * 60 + 3, so the three duration boxes must show 1, 2 and
         // 3. Three different values reveal swapped boxes.
         r.Time_all = *platform::convert::TimeValue::from_seconds(3723);
       },
       [](Settings_Simple& p) {
         EXPECT_EQ(p.Combo3.text(), "数字时钟");
         EXPECT_EQ(p.Combo6.text(), "50");
         EXPECT_EQ(p.Combo7.text(), "黑色");
         EXPECT_EQ(p.Combo1.text(), "结束放映");
         EXPECT_EQ(p.Text2[1].text(), "1");
         EXPECT_EQ(p.Text2[2].text(), "2");
         EXPECT_EQ(p.Text2[3].text(), "3");
         EXPECT_EQ(p.Text1[5].text(), "01.gif");
         EXPECT_EQ(p.Text1[5].back_color(), forms::kWindowBackgroundColor);
       }},
      {"transparent face, a stored font and values the page never shows",
       [](ClockSettings& r) {
         r.Fontselect = "110061";
         r.clockFont = "DS-Digital";
         r.secondtimer = "next.pptx";
         r.lastpage = 7;
         // With every character set, a box that still reads 0 was left out or cleared by the page
         // itself, not by the record.
         r.checkvalue = "11111111111111111111111111";
       },
       [](Settings_Simple& p) {
         EXPECT_EQ(p.Combo3.text(), "透明时钟");
         EXPECT_EQ(p.Combo4.text(), "Trebuchet MS");
         EXPECT_EQ(p.Text1[2].text(), "");
         EXPECT_EQ(p.Text2[7].text(), "0");
         // Characters 7 and 26 tick nothing.
         EXPECT_EQ(p.Check1[3].value(), 0);
         EXPECT_EQ(p.Check5[0].value(), 0);
       }},
      {"out-of-range values",
       [](ClockSettings& r) {
         // A time-out action beyond the list falls back to the entry stored as 0, whereas the
         // reminder position and the size below end without a selection.
         r.EndEvent = 5;
         r.tellShowPos = 7;
         // Characters 4 and 5 are the index into the size list and character 6 the colour index.
         // Here 99 is beyond the 19 sizes, so none is selected, and 6 gives the light blue.
         r.Fontselect = "3x2996";
         // The stored form is name, backslash, colour number. Without the second part the name
         // must still be shown.
         r.picturename = "only-a-name.gif";
         r.tellsoundname = "a.wav\\b.wav";
       },
       [](Settings_Simple& p) {
         EXPECT_EQ(p.Combo1.text(), "转正计时");
         EXPECT_EQ(p.Combo2.list_index(), -1);
         // A stored progress face shows as the digital one.
         EXPECT_EQ(p.Combo3.text(), "数字时钟");
         EXPECT_EQ(p.Combo6.list_index(), -1);
         EXPECT_EQ(p.Combo7.text(), "浅蓝");
         EXPECT_EQ(p.Text1[5].text(), "only-a-name.gif");
         // The panel's fixed sounds replace whatever was stored.
         EXPECT_EQ(p.Text4[1].text(), "Timeout.wav");
       }},
      {"negative time-out action",
       [](ClockSettings& r) { r.EndEvent = -2; },
       [](Settings_Simple& p) { EXPECT_EQ(p.Combo1.text(), "退出PowerPoint"); }},
      {"a short checkvalue and optvalue",
       [](ClockSettings& r) {
         // Only 20 characters, so the string ends with Check3[8] and holds nothing for the five
         // sound boxes.
         r.checkvalue = "11110000011011101111";
         // The first two characters belong to Option1[0] and Option1[1], so "01" selects the
         // second.
         r.optvalue = "01";
       },
       [](Settings_Simple& p) {
         // Characters 21 to 25 are missing: the sound boxes keep their
         // design state, and so does the panel that mirrors them.
         for (int i = 1; i <= 5; ++i) {
           if (i >= 2 && i <= 4) continue;  // the alarm rows tie sound to alarm
           EXPECT_EQ(p.Check4[i].value(), 0) << i;
         }
         EXPECT_FALSE(p.Option1[0].value());
         EXPECT_TRUE(p.Option1[1].value());
       }},
      {"checkvalue with letters at the loaded positions",
       [](ClockSettings& r) { r.checkvalue = "1ab10000011011101111111110"; },
       [](Settings_Simple& p) {
         EXPECT_EQ(p.Check2[1].value(), 1);
         EXPECT_EQ(p.Check2[4].value(), 1);
         // Alarm rows 1 and 2 take their tick from their sound boxes.
         EXPECT_EQ(p.Check2[2].value(), 1);
       }},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    ClockSettings r = restore_defaults();
    c.edit(r);
    Settings_Simple& p = open(r);
    c.check(p);
    // This holds in every round, also in the one that stored "DS-Digital": after loading, the
    // shared record carries the page's own font.
    EXPECT_EQ(main().record.clockFont, "Trebuchet MS");
    // Closes without saving and lets the next round build a new page from its own record.
    p.Command2.press();
    EXPECT_FALSE(p.loaded());
  }
}

TEST_F(SimplePageTest, ReopeningAfterCloseShowsTheStoredValuesAgain) {
  Settings_Simple& p = open(restore_defaults());
  p.Text2[2].set_text("42");
  p.Check5[7].set_value(1);
  p.Command2.press();
  // The typed 42 was dropped by closing, so the stored quarter of an hour stands.
  EXPECT_EQ(velmora("Time_all"), "00:15:00");
  Settings_Simple& again = open(restore_defaults());
  EXPECT_EQ(again.Text2[2].text(), "15");
  EXPECT_EQ(again.Check5[7].value(), 0);
  // The lists are built once per opening.
  EXPECT_EQ(again.Combo6.list_count(), 19);
  EXPECT_EQ(again.Combo9.list_count(), 19);
  EXPECT_EQ(again.Combo8.list_count(), 3);
}

// ---- saving -------------------------------------------------------------------

TEST_F(SimplePageTest, SaveStoresTheTwentyFourValuesAndThePageFlags) {
  ClockSettings stored = restore_defaults();
  stored.tellShowPos = 2;
  stored.picturename = "back.gif\\16711680";
  // The second clock and its page have no place on this page, so a save clears both. They are set
  // here to show that old values do not survive.
  stored.secondtimer = "other.pptx";
  stored.lastpage = 9;
  Settings_Simple& p = open(stored);
  // This tick sits on the options page, yet the save of the simple page stores it as "meeting".
  about().Check1[1].set_value(1);  // meeting mode
  p.Text2[2].set_text("20");
  p.Check5[9].set_value(0);
  // The panel's size list passes its choice to Combo6. Index 4 appears as "04" in characters 4 and
  // 5 of the expected Fontselect "214041".
  p.Combo9.set_list_index(4);  // size 30
  p.Command1.press();

  EXPECT_FALSE(p.loaded());
  EXPECT_EQ(velmora("Time_all"), "00:20:00");
  EXPECT_EQ(velmora("Time_one"), "60");
  EXPECT_EQ(velmora("Time_two"), "30");
  EXPECT_EQ(velmora("Time_three"), "5");
  // Read in groups, 1111 0000011 011111111 11111 0: limit and three alarms on, the last two Check1
  // boxes on, Check3[0] off with the other eight on, all five sounds on, Check5[0] off.
  EXPECT_EQ(velmora("checkvalue"), "11110000011011111111111110");
  // One character for each of Option1[0] to Option1[4]: the first and the fourth are selected.
  EXPECT_EQ(velmora("optvalue"), "10010");
  EXPECT_EQ(velmora("EndEvent"), "0");
  EXPECT_EQ(velmora("secondtimer"), "");
  EXPECT_EQ(velmora("lastpage"), "0");
  EXPECT_EQ(velmora("tellShowPos"), "2");
  EXPECT_EQ(velmora("tellShowpicture"), "图片1.gif");
  EXPECT_EQ(velmora("tellShowtime"), "3");
  // Five names in the order of Text4[0] to Text4[4], joined by backslashes. Their position is
  // their meaning, so a name must not contain a backslash itself.
  EXPECT_EQ(velmora("tellsoundname"), "start.wav\\Timeout.wav\\Timeout.wav\\Timeout.wav\\Stop.wav");
  EXPECT_EQ(velmora("tellprocesstext"), "讲课");
  EXPECT_EQ(velmora("tellShowtittle"), "Zorvia");
  EXPECT_EQ(velmora("tellShowtext"), "时间到");
  EXPECT_EQ(velmora("clockFont"), "Trebuchet MS");
  EXPECT_EQ(velmora("Fontselect"), "214041");
  EXPECT_EQ(velmora("picturename"), "back.gif\\16711680");
  EXPECT_EQ(velmora("pichigh"), "30");
  EXPECT_EQ(velmora("startcolor"), "16711680");
  EXPECT_EQ(velmora("endcolor"), "255");
  EXPECT_EQ(velmora("meeting"), "1");
  EXPECT_EQ(velmora("AImode"), "0");
  EXPECT_EQ(velmora("second_screen"), "0");
  EXPECT_EQ(velmora("pageset"), "1");
  // Numbers are stored as REG_DWORD, everything else as text.
  for (const char* name : {"Time_one", "Time_two", "Time_three", "EndEvent", "lastpage", "tellShowPos",
                           "tellShowtime", "pichigh", "meeting", "AImode", "second_screen", "pageset"}) {
    const auto v = s.registry().shell_read(std::string("HKCU\\Velmora\\") + name);
    ASSERT_TRUE(v) << name;
    // The variant's type shows how the value was stored. Comparing texts, as above, would not tell
    // the number 60 from the string "60".
    EXPECT_TRUE(std::holds_alternative<std::int32_t>(*v)) << name;
  }
  // startcolor looks like a number but belongs to the text group, so its type has to stay a
  // string.
  for (const char* name : {"Time_all", "checkvalue", "optvalue", "Fontselect", "picturename", "startcolor"}) {
    const auto v = s.registry().shell_read(std::string("HKCU\\Velmora\\") + name);
    ASSERT_TRUE(v) << name;
    EXPECT_TRUE(std::holds_alternative<std::string>(*v)) << name;
  }
  EXPECT_EQ(main().active_form(), &about());
}

TEST_F(SimplePageTest, ListsWithoutASelectionStoreTheirFirstEntry) {
  ClockSettings r = restore_defaults();
  r.tellShowPos = 9;
  // Size index 99 has no entry, so the list stays unselected. The save writes "00" in its place,
  // giving "214001" below.
  r.Fontselect = "002991";  // size beyond the list
  Settings_Simple& p = open(r);
  ASSERT_EQ(p.Combo2.list_index(), -1);
  ASSERT_EQ(p.Combo6.list_index(), -1);
  p.Command1.press();
  EXPECT_EQ(velmora("tellShowPos"), "0");
  EXPECT_EQ(velmora("Fontselect"), "214001");
}

struct RefusalCase {
  const char* name;
  // Hours, minutes and seconds, for Text2[1] to Text2[3].
  const char* duration[3];
  // Seconds for alarms 1 to 3, typed into Text2[4] to Text2[6].
  const char* alarms[3];
  // Ticks for Check2[1] to Check2[4]: the time limit first, then the three alarms.
  int ticks[4];
  std::vector<std::string> messages;
};

TEST_F(SimplePageTest, ChecksRefuseTheSaveWithTheirMessageAndKeepThePageOpen) {
  // Case 1: 60 - 50 = 10 is enough, but alarm 2 equals the duration and is refused although
  // unticked. Case 2: 60 - 51 = 9, one second short. Case 3: with alarm 2 off, alarm 1 is measured
  // against alarm 3, 60 - 55 = 5. Case 4: 30 - 25 and 25 - 20 are both 5, and alarm 3 at 2 seconds
  // is below its minimum of 3, so three messages come in that order.
  const std::vector<RefusalCase> cases = {
      {"equal values count unticked alarms",
       {"0", "1", "0"},
       {"50", "60", "5"},
       {1, 1, 0, 1},
       {"计时时长和报警2设置时长不能相同，请修改"}},
      {"a gap below ten seconds",
       {"0", "1", "0"},
       {"51", "30", "5"},
       {1, 1, 0, 0},
       {"计时时长要比\r\r报警1\r\r多10秒以上，请修改再保存"}},
      {"alarm 1 compared with alarm 3 when alarm 2 is off",
       {"0", "2", "0"},
       {"60", "100", "55"},
       {1, 1, 0, 1},
       {"报警1要比\r\r报警3\r\r多10秒以上，请修改再保存"}},
      {"two gaps, then the last alarm",
       {"0", "0", "30"},
       {"25", "20", "2"},
       {1, 1, 1, 1},
       {"计时时长要比\r\r报警1\r\r多10秒以上，请修改再保存", "报警1要比\r\r报警2\r\r多10秒以上，请修改再保存",
        "报警3设定时长要在3秒以上，请修改再保存"}},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    Settings_Simple& p = open(restore_defaults());
    s.fake_message_boxes().clear();
    // Ticks first: an unticked box disables its entry, not its value.
    for (int i = 0; i < 4; ++i) p.Check2[i + 1].set_value(c.ticks[i]);
    for (int i = 0; i < 3; ++i) p.Text2[i + 1].set_text(c.duration[i]);
    for (int i = 0; i < 3; ++i) p.Text2[i + 4].set_text(c.alarms[i]);
    // None of the typed values may set off a range hint, so the messages that follow come from the
    // save alone.
    ASSERT_TRUE(timed_texts().empty());
    p.Command1.press();
    EXPECT_EQ(message_texts(), c.messages);
    for (const auto& call : s.fake_message_boxes().calls()) {
      EXPECT_EQ(call.kind, forms::FakeMessageBoxes::Kind::Modal);
      EXPECT_EQ(call.title, "Zorvia");
    }
    EXPECT_TRUE(p.loaded());
    // The refusal comes before any writing: duration and alarm still have the values that open()
    // stored.
    EXPECT_EQ(velmora("Time_all"), "00:15:00");
    EXPECT_EQ(velmora("Time_one"), "60");
    p.Command2.press();
  }
}

TEST_F(SimplePageTest, ChecksPassAtTheirLimitsAndOnlyWithTheTimeLimitTicked) {
  struct Case {
    const char* name;
    const char* minutes;
    const char* seconds;
    const char* alarm1;
    int limit;
    const char* stored_time;
  };
  // Case 1 sits on the limit, 60 - 50 = 10. Case 2 has a duration far below its alarms, which does
  // not matter while they are unticked. Case 3 sets alarm 1 equal to the duration, which passes
  // because the time limit is off.
  const std::vector<Case> cases = {
      {"exactly ten seconds apart", "1", "0", "50", 1, "00:01:00"},
      {"a duration of two seconds without ticked alarms", "0", "2", "60", 1, "00:00:02"},
      {"no checks without the time limit", "1", "0", "60", 0, "00:01:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings_Simple& p = open(restore_defaults());
    s.fake_message_boxes().clear();
    // The branch depends on the wording of the case name, so renaming that case would send it
    // through the other set-up.
    if (std::string(c.name).find("without ticked") != std::string::npos) {
      for (int i = 2; i <= 4; ++i) p.Check2[i].set_value(0);
      p.Text2[5].set_text("31");
      p.Text2[6].set_text("7");
    } else {
      p.Check2[3].set_value(0);
      p.Check2[4].set_value(0);
    }
    p.Text2[2].set_text(c.minutes);
    p.Text2[3].set_text(c.seconds);
    p.Text2[4].set_text(c.alarm1);
    p.Check2[1].set_value(c.limit);
    p.Command1.press();
    EXPECT_TRUE(message_texts().empty());
    EXPECT_FALSE(p.loaded());
    EXPECT_EQ(velmora("Time_all"), c.stored_time);
  }
}

TEST_F(SimplePageTest, AStoreThatFailsKeepsThePageOpenWithItsEntries) {
  Settings_Simple& p = open(restore_defaults());
  p.Text2[2].set_text("20");
  // Switched on only after open(), which has to store its record successfully first.
  s.registry().set_writes_failing(true);
  p.Command1.press();
  EXPECT_TRUE(p.loaded());
  EXPECT_EQ(message_texts(), std::vector<std::string>{"设置保存失败，请检查设置文件是否可写后再保存"});
  // The entries must survive the failure, so that the user can press save again without typing
  // them anew.
  EXPECT_EQ(p.Text2[2].text(), "20");
}

// ---- number boxes ---------------------------------------------------------------

TEST_F(SimplePageTest, NumberBoxesTakeDigitsOnly) {
  Settings_Simple& p = open(restore_defaults());
  for (int i = 1; i <= 7; ++i) {
    for (int key : {int{'a'}, int{'-'}, int{'.'}, int{' '}, 0x4E2D}) {
      // The handler takes the key by reference and sets it to 0 to discard it. A fresh copy is
      // needed, since the loop value would otherwise be lost for the failure text.
      int k = key;
      p.Text2[i].on_key_press(k);
      EXPECT_EQ(k, 0) << i << " " << key;
    }
    // 8 is backspace and 13 is Enter; both have to pass, or the box could not be corrected by
    // keyboard.
    for (int key : {int{'0'}, int{'9'}, 8, 13}) {
      int k = key;
      p.Text2[i].on_key_press(k);
      EXPECT_EQ(k, key) << i;
    }
  }
  for (int i : {4, 6}) {
    int k = 'x';
    p.Text1[i].on_key_press(k);
    EXPECT_EQ(k, 0);
  }
  for (int i : {1, 2, 3}) {
    int k = 'x';
    p.Text6[i].on_key_press(k);
    EXPECT_EQ(k, 0);
  }
  // The activity word takes every key.
  EXPECT_FALSE(p.Text6[4].on_key_press);
}

struct EntryCase {
  int box;
  const char* input;
  // The text left in the box right after the input: the number cleaned of leading zeros and
  // trailing text, or the box's put-back value.
  const char* shown;
  const char* message;  // "" for none
};

TEST_F(SimplePageTest, BadInputInEveryNumberBoxGivesThePutBackValueOrItsMessage) {
  // The leading number counts: "7pm" gives 7, "12.9" gives 12 and "abc" gives 0. Zero is in range
  // for hours, so "abc" raises no hint there, but the alarm boxes start at 1 and answer text with
  // 60 and a hint. Inputs too large for a number, such as "1e400", end in the same range rule.
  const std::vector<EntryCase> cases = {
      {1, "24", "0", "取值范围0-23之间"},
      {1, "-3", "0", "取值范围0-23之间"},
      {1, "abc", "0", ""},
      {1, "7pm", "7", ""},
      {2, "05", "5", ""},
      {2, "60", "0", "取值范围0-59之间"},
      {3, "99999999999999999999", "0", "取值范围0-59之间"},
      {3, "12.9", "12", ""},
      {4, "0", "60", "取值范围1-9999秒之间"},
      {4, "10000", "60", "取值范围1-9999秒之间"},
      {5, "-1", "60", "取值范围1-9999秒之间"},
      {6, "粘贴", "60", "取值范围1-9999秒之间"},
      {6, "1e400", "60", "取值范围1-9999秒之间"},
      {7, "1", "0", ""},  // without a second clock the page box stays 0
  };
  Settings_Simple& p = open(restore_defaults());
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.box) + " " + c.input);
    s.fake_message_boxes().clear();
    p.Text2[c.box].set_text(c.input);
    EXPECT_EQ(p.Text2[c.box].text(), c.shown);
    if (*c.message) {
      ASSERT_EQ(timed_texts(), std::vector<std::string>{c.message});
      // The hint goes away by itself after 1000 ms, so typing is not held up by a box to confirm.
      EXPECT_EQ(s.fake_message_boxes().calls()[0].ms, 1000);
    } else {
      EXPECT_TRUE(timed_texts().empty());
    }
  }
  // The panel's copies of the alarm boxes pass everything on to them.
  const std::vector<EntryCase> panel_cases = {{1, "abc", "60", "取值范围1-9999秒之间"},
                                              {2, "-7", "60", "取值范围1-9999秒之间"},
                                              {3, "123456789012", "60", "取值范围1-9999秒之间"},
                                              {3, "0042", "42", ""}};
  for (const EntryCase& c : panel_cases) {
    SCOPED_TRACE(std::string("panel ") + std::to_string(c.box) + " " + c.input);
    s.fake_message_boxes().clear();
    p.Text6[c.box].set_text(c.input);
    EXPECT_EQ(p.Text6[c.box].text(), c.shown);
    // Panel box n stands for alarm box n + 3, so both must show the corrected value. Otherwise the
    // panel would display something that is not saved.
    EXPECT_EQ(p.Text2[c.box + 3].text(), c.shown);
    EXPECT_EQ(timed_texts().size(), *c.message ? 1u : 0u);
  }

  // With a second clock the page box takes 2 to 999.
  p.Text1[2].set_text("next.pptx");
  s.fake_message_boxes().clear();
  p.Text2[7].set_text("1");
  EXPECT_EQ(p.Text2[7].text(), "2");
  EXPECT_EQ(timed_texts(), std::vector<std::string>{"取值范围2-999之间"});
  p.Text2[7].set_text("1000");
  EXPECT_EQ(p.Text2[7].text(), "2");

  // Whatever was typed, the save stores values inside the boxes' ranges.
  p.Text2[1].set_text("99");
  p.Text2[4].set_text("-5");
  // The boxes now hold a duration of 12 seconds and alarms of 60, 60 and 42, which the save checks
  // would refuse. Unticking the time limit skips those checks.
  p.Check2[1].set_value(0);
  p.Command1.press();
  EXPECT_EQ(velmora("Time_one"), "60");
  // The page box was put back to 2 after "1000", and it is stored this time because a second clock
  // is named.
  EXPECT_EQ(velmora("lastpage"), "2");
  EXPECT_EQ(velmora("secondtimer"), "next.pptx");
}

TEST_F(SimplePageTest, LeavingABoxPutsBackItsNumber) {
  Settings_Simple& p = open(restore_defaults());
  s.fake_message_boxes().clear();
  p.Text2[4].set_text("");
  p.Text2[4].on_lost_focus();
  EXPECT_EQ(p.Text2[4].text(), "60");
  // Emptying and leaving the box give one hint between them, not one each.
  EXPECT_EQ(timed_texts(), std::vector<std::string>{"取值范围1-9999秒之间"});

  struct Case {
    int box;
    const char* input;
    const char* shown;
    const char* message;
  };
  // These two boxes differ from the alarm boxes: text or an empty box goes back to 3 without a
  // word, and only a number outside the range brings a hint. The ends 30 and 200 are accepted.
  const std::vector<Case> cases = {{4, "abc", "3", ""},
                                   {4, "45", "3", "取值范围2-30之间"},
                                   {4, "", "3", ""},
                                   {4, "30", "30", ""},
                                   {6, "5", "30", "取值范围10-200之间"},
                                   {6, "-20", "30", "取值范围10-200之间"},
                                   {6, "200", "200", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.box) + " " + c.input);
    s.fake_message_boxes().clear();
    p.Text1[c.box].set_text(c.input);
    // The check is bound to leaving the box, so the test calls the handler itself after setting
    // the text.
    p.Text1[c.box].on_lost_focus();
    EXPECT_EQ(p.Text1[c.box].text(), c.shown);
    EXPECT_EQ(timed_texts().size(), *c.message ? 1u : 0u);
    if (*c.message) {
      EXPECT_EQ(timed_texts()[0], c.message);
    }
  }
}

TEST_F(SimplePageTest, SpinBarsRunUpsideDownAndMirrorIntoThePanel) {
  Settings_Simple& p = open(restore_defaults());
  // The bar holds the top of the range minus the box, here 23 - 0. Minutes use 59 and alarms
  // 10000, so an alarm of 60 puts its bar at 9940.
  EXPECT_EQ(p.VScrol1[1].value(), 23);
  EXPECT_EQ(p.VScrol1[2].value(), 59 - 15);
  EXPECT_EQ(p.VScrol1[4].value(), 10000 - 60);
  // One step up raises the box and its panel copy.
  p.VScrol1[4].set_value(p.VScrol1[4].value() - 1);
  EXPECT_EQ(p.Text2[4].text(), "61");
  EXPECT_EQ(p.Text6[1].text(), "61");
  p.Text2[2].set_text("05");
  EXPECT_EQ(p.Text2[2].text(), "5");
  // The bar follows the typed text as well: 59 - 5 = 54.
  EXPECT_EQ(p.VScrol1[2].value(), 54);
  // Typing "0" into the panel copy runs the alarm box's range rule.
  s.fake_message_boxes().clear();
  p.Text6[1].set_text("0");
  EXPECT_EQ(p.Text2[4].text(), "60");
  EXPECT_EQ(p.Text6[1].text(), "60");
  EXPECT_EQ(timed_texts(), std::vector<std::string>{"取值范围1-9999秒之间"});
}

TEST_F(SimplePageTest, TheTimeLimitTickEnablesTheRows) {
  Settings_Simple& p = open(restore_defaults());
  p.Check2[1].set_value(0);
  for (int i = 1; i <= 6; ++i) EXPECT_FALSE(p.Text2[i].enabled()) << i;
  for (int i = 2; i <= 4; ++i) {
    EXPECT_FALSE(p.Check2[i].enabled());
    EXPECT_FALSE(p.Check5[i].enabled());
    // Switching off the limit disables the alarm rows but keeps their ticks, so they come back as
    // they were.
    EXPECT_EQ(p.Check2[i].value(), 1);
  }
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FALSE(p.Text6[i].enabled());
    EXPECT_FALSE(p.Check7[i].enabled());
    EXPECT_FALSE(p.Check1[i].enabled());
  }
  // Changed while the limit is off, to show that switching it on again looks at each alarm's own
  // tick and does not simply enable every row.
  p.Check2[3].set_value(0);
  p.Check2[1].set_value(1);
  EXPECT_TRUE(p.Text2[4].enabled());
  EXPECT_FALSE(p.Text2[5].enabled());
  EXPECT_TRUE(p.Text2[6].enabled());
  p.Check2[4].set_value(0);
  // The same three boxes were disabled without the limit. They are disabled here too, with the
  // limit on but alarm 3 unticked.
  for (int i = 1; i <= 3; ++i) EXPECT_FALSE(p.Check1[i].enabled()) << i;
}

TEST_F(SimplePageTest, ColourBoxesTakeAConfirmedColour) {
  Settings_Simple& p = open(restore_defaults());
  auto& dialogs = s.fake_dialogs();
  // An empty optional plays a cancelled dialog, after which the old colour must stand.
  dialogs.color_answers.push_back(std::nullopt);
  p.Text1_Click(7);
  EXPECT_EQ(p.Text1[7].back_color(), 16711680);
  dialogs.color_answers.push_back(0x00123456);
  p.Text1_Click(8);
  EXPECT_EQ(p.Text1[8].back_color(), 0x00123456);
  // The digital face's background: a colour empties the picture name.
  p.Check5[9].set_value(0);
  p.Text1[5].set_text("pic.gif");
  dialogs.color_answers.push_back(0x0000FF00);
  p.Text1_Click(5);
  // Picture and colour exclude each other as background, so choosing a colour clears the name in
  // the full box and in its panel copy.
  EXPECT_EQ(p.Text1[5].text(), "");
  EXPECT_EQ(p.Text6[5].text(), "");
  EXPECT_EQ(p.Text1[5].back_color(), 0x0000FF00);
  EXPECT_EQ(p.Text6[5].back_color(), 0x0000FF00);
  p.Command1.press();
  // The name is empty but its separator stays, so the colour is still the second part; 0x0000FF00
  // is 65280.
  EXPECT_EQ(velmora("picturename"), "\\65280");
  EXPECT_EQ(velmora("endcolor"), std::to_string(0x00123456));
}

// ---- face rules ------------------------------------------------------------------

TEST_F(SimplePageTest, FaceChoicesSwitchTheirControls) {
  ClockSettings r = restore_defaults();
  r.Fontselect = "020080";
  r.picturename = "01.gif\\-2147483643";
  Settings_Simple& p = open(r);
  EXPECT_EQ(p.Combo3.text(), "数字时钟");
  EXPECT_TRUE(p.Text1[5].enabled());
  EXPECT_EQ(p.Text1[5].text(), "01.gif");
  EXPECT_EQ(p.Check5[9].value(), 0);
  EXPECT_EQ(p.Combo5.text(), "自定义");
  EXPECT_FALSE(p.Text1[6].enabled());

  // Transparent: no background; back to digital restores the stored one,
  // whatever was chosen in between.
  p.Text6[5].set_text("chosen.gif");
  p.Combo3.set_list_index(1);
  EXPECT_EQ(p.Check5[9].value(), 1);
  EXPECT_EQ(p.Text1[5].text(), "");
  EXPECT_FALSE(p.Text1[5].enabled());
  EXPECT_FALSE(p.Command3[1].enabled());
  EXPECT_FALSE(p.Command5.enabled());
  EXPECT_FALSE(p.Text6[5].enabled());
  EXPECT_EQ(p.Text1[5].back_color(), forms::kWindowBackgroundColor);
  p.Check5[9].set_value(0);
  EXPECT_EQ(p.Combo3.text(), "数字时钟");
  EXPECT_EQ(p.Text1[5].text(), "01.gif");
  EXPECT_EQ(p.Text6[5].text(), "01.gif");
  EXPECT_TRUE(p.Command5.enabled());

  // Crystal: fixed font and colour, size kept but locked.
  p.Combo6.set_list_index(6);
  p.Combo3.set_list_index(0);
  EXPECT_EQ(p.Combo4.list_index(), 2);
  EXPECT_EQ(p.Combo7.text(), "黑色");
  EXPECT_FALSE(p.Combo4.enabled());
  EXPECT_FALSE(p.Combo6.enabled());
  EXPECT_FALSE(p.Combo7.enabled());
  EXPECT_EQ(p.Combo6.list_index(), 6);
  EXPECT_EQ(p.Combo5.text(), "自定义");
  // No face rule of this page touches the display format or "隐藏时间".
  EXPECT_TRUE(p.Option1[3].value());
  EXPECT_FALSE(p.Option1[4].value());
  EXPECT_EQ(p.Check5[0].value(), 0);

  // Progress: two positions; a stored position beyond them gives the first.
  main().record.Fontselect = "024080";
  p.Combo3.set_list_index(3);
  EXPECT_EQ(p.Combo5.list_count(), 2);
  EXPECT_EQ(p.Combo5.text(), "屏幕上方");
  EXPECT_TRUE(p.Text1[6].enabled());
  EXPECT_TRUE(p.Text1[7].enabled());
  EXPECT_FALSE(p.Combo4.enabled());
  EXPECT_FALSE(p.Text1[5].enabled());
  EXPECT_EQ(p.Text1[5].text(), "01.gif");
  main().record.Fontselect = "021080";
  // Leaving for another face first makes the next line a real change, so the rule runs again with
  // position 1, the second entry.
  p.Combo3.set_list_index(2);
  p.Combo3.set_list_index(3);
  EXPECT_EQ(p.Combo5.text(), "屏幕下方");
}

// ---- simplified panel --------------------------------------------------------------

TEST_F(SimplePageTest, ThePanelMirrorsTheFullControls) {
  ClockSettings r = restore_defaults();
  // In groups: 1100 0000011 01111 0000 10011 0. Alarm 1 is on (character 2) with its sound off
  // (22); alarm 3 is off (4) with its sound on (24).
  r.checkvalue = "11000000011011110000100110";  // alarm 1 on without its sound, alarm 2 off, alarm 3 off with its sound
  Settings_Simple& p = open(r);
  EXPECT_EQ(p.Check5[1].value(), 1);
  // A row's box stands for the alarm and its sound together.
  EXPECT_EQ(p.Check5[2].value(), 1);
  EXPECT_EQ(p.Check4[2].value(), 1);
  EXPECT_EQ(p.Check5[4].value(), 1);
  EXPECT_EQ(p.Check2[4].value(), 1);
  EXPECT_EQ(p.Check5[3].value(), 0);
  EXPECT_EQ(p.Check5[6].value(), 0);
  EXPECT_EQ(p.Check5[8].value(), 1);

  p.Check5[6].set_value(1);
  // One panel tick stands for the four reminder windows together.
  for (int i = 5; i <= 8; ++i) EXPECT_EQ(p.Check3[i].value(), 1) << i;
  p.Check5[6].set_value(0);
  for (int i = 5; i <= 8; ++i) EXPECT_EQ(p.Check3[i].value(), 0) << i;

  // The box is already 0, so setting 0 directly would change nothing. Ticking it first makes the
  // second call a real untick that clears alarm and sound.
  p.Check5[3].set_value(1);
  p.Check5[3].set_value(0);
  EXPECT_EQ(p.Check2[3].value(), 0);
  EXPECT_EQ(p.Check4[3].value(), 0);
  // The row's number and reminder boxes stay usable although the alarm itself is off.
  EXPECT_TRUE(p.Text6[2].enabled());
  EXPECT_TRUE(p.Check7[2].enabled());

  p.Combo8.set_list_index(1);
  EXPECT_EQ(p.Combo1.text(), "结束放映");
  p.Combo9.set_list_index(10);
  EXPECT_EQ(p.Combo6.text(), "60");
  // The colour is changed in the full control here, so mirroring is checked towards the panel as
  // well.
  p.Combo7.set_list_index(3);
  EXPECT_EQ(p.Combo10.text(), "黄色");
  p.Text6[4].set_text("演讲");
  EXPECT_EQ(p.Text5[0].text(), "演讲");
  p.Check7[2].set_value(0);
  EXPECT_EQ(p.Check3[2].value(), 0);

  // A second run (a preset written into the page) keeps the lists whole.
  // The reminder-window flag stays "1" once set, so that run ticks the four
  // reminder windows again.
  p.simple_set();
  for (int i = 5; i <= 8; ++i) EXPECT_EQ(p.Check3[i].value(), 1) << i;
  EXPECT_EQ(p.Combo8.list_count(), 3);
  EXPECT_EQ(p.Combo9.list_count(), 19);
  EXPECT_EQ(p.Combo10.list_count(), 10);

  p.Command1.press();
  // Alarm 2 is off with its sound (characters 3 and 23), its text reminder is off (14) through
  // Check7[2], and the four window flags (17 to 20) are on from the second run.
  EXPECT_EQ(velmora("checkvalue"), "11010000011010111111110110");
  EXPECT_EQ(velmora("EndEvent"), "1");
  EXPECT_EQ(velmora("tellprocesstext"), "演讲");
}

TEST_F(SimplePageTest, AReminderWindowFlagTicksTheTextReminder) {
  ClockSettings r = restore_defaults();
  // Of characters 17 to 20 only the last is "1". One flag is enough to tick the panel box, which
  // then ticks all four windows.
  r.checkvalue = "11110000011011110001111110";  // only the time-out window
  Settings_Simple& p = open(r);
  EXPECT_EQ(p.Label3[1].caption(), "1");
  EXPECT_EQ(p.Check5[6].value(), 1);
  for (int i = 5; i <= 8; ++i) EXPECT_EQ(p.Check3[i].value(), 1) << i;
}

// ---- pickers, tabs, help ------------------------------------------------------------

TEST_F(SimplePageTest, PickersCopyIntoTheInstallFolderBeforeNamingTheFile) {
  Settings_Simple& p = open(restore_defaults());
  auto& dialogs = s.fake_dialogs();

  // A background picture from elsewhere is copied into picture/.
  dialogs.open_answers.push_back({outside_file("sky.gif", "GIF89a-sky").string()});
  p.Command5.press();
  EXPECT_EQ(p.Text1[5].text(), "sky.gif");
  EXPECT_EQ(p.Text6[5].text(), "sky.gif");
  EXPECT_EQ(p.Text1[5].back_color(), forms::kWindowBackgroundColor);
  std::ifstream copied(s.install_folder() / "picture" / "sky.gif", std::ios::binary);
  // The content is compared too, because a file of the right name could still be empty or wrong.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "GIF89a-sky");
  ASSERT_FALSE(dialogs.calls().empty());
  EXPECT_EQ(dialogs.calls().back().request.title, "导入文件名称");

  // A file of that name already there is used, not overwritten.
  dialogs.open_answers.push_back({outside_file("sky.gif", "other").string()});
  p.Command3[0].press();
  EXPECT_EQ(p.Text1[3].text(), "sky.gif");
  std::ifstream kept(s.install_folder() / "picture" / "sky.gif", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "GIF89a-sky");

  // A sound lands in sounds/.
  dialogs.open_answers.push_back({outside_file("bell.wav", "RIFF").string()});
  p.Command4[2].press();
  EXPECT_EQ(p.Text4[2].text(), "bell.wav");
  EXPECT_TRUE(std::filesystem::exists(s.install_folder() / "sounds" / "bell.wav"));

  // A file that cannot be copied is not named.
  s.fake_message_boxes().clear();
  // The picked path does not exist, so the copy fails. Naming the file anyway would store a sound
  // that is not in the folder.
  dialogs.open_answers.push_back({(s.install_folder() / "missing.wav").string()});
  p.Command4[1].press();
  EXPECT_EQ(p.Text4[1].text(), "");
  EXPECT_EQ(timed_texts(), std::vector<std::string>{"没有进行选择"});
  dialogs.open_answers.push_back({(s.install_folder() / "missing.gif").string()});
  p.Command3[1].press();
  EXPECT_EQ(p.Text1[5].text(), "");

  // Cancelling empties the box with the picker's own message.
  s.fake_message_boxes().clear();
  p.Command3[0].press();
  EXPECT_EQ(p.Text1[3].text(), "");
  EXPECT_EQ(message_texts(), std::vector<std::string>{"没有加载图片"});
  s.fake_message_boxes().clear();
  p.Command4[0].press();
  EXPECT_EQ(message_texts(), std::vector<std::string>{"没有选择文件"});

  // The stored sound names come from the boxes as the save finds them.
  p.Command1.press();
  // Boxes 0 and 1 are empty after the cancel and the failed copy. Their separators remain, so
  // bell.wav is still the third of five parts.
  EXPECT_EQ(velmora("tellsoundname"), "\\\\bell.wav\\Timeout.wav\\Stop.wav");
}

TEST_F(SimplePageTest, TabsShowOneContainerEach) {
  Settings_Simple& p = open(restore_defaults());
  // The open tab is 400 high and the others 375, which is how the test tells which one is
  // selected.
  EXPECT_EQ(p.Image2[1].height(), 400);
  p.Lab_Tab[2].on_click();
  EXPECT_TRUE(p.Picture7.visible());
  EXPECT_FALSE(p.Frame1.visible());
  EXPECT_FALSE(p.Picture8.visible());
  EXPECT_EQ(p.Picture7.left(), 300);
  EXPECT_EQ(p.Picture7.top(), 535);
  EXPECT_EQ(p.Image2[2].height(), 400);
  EXPECT_EQ(p.Image2[1].height(), 375);
  // The main window owns the shared tab pictures: Image3[2] for a tab under the pointer, Image3[3]
  // for the open one.
  const auto hover = main().Image3[2].picture().image();
  p.Image2[3].on_mouse_move(0, 0, 1, 1);
  EXPECT_EQ(p.Image2[3].picture().image(), hover);
  p.Image2[2].on_mouse_move(0, 0, 1, 1);
  // The pointer does not change the open tab, which keeps its own picture.
  EXPECT_EQ(p.Image2[2].picture().image(), main().Image3[3].picture().image());
  p.Image2[3].on_click();
  EXPECT_TRUE(p.Picture8.visible());
  EXPECT_EQ(p.Picture8.top(), 535);
}

TEST_F(SimplePageTest, HelpOpensItsTopicOrSaysItCannot) {
  Settings_Simple& p = open(restore_defaults());
  s.fake_message_boxes().clear();
  p.Lab_help.on_click();
  EXPECT_EQ(message_texts(), std::vector<std::string>{"无法打开帮助文件！"});
  const auto topic = s.install_folder() / "Zorvia.chm" / "4.5、精简设置.htm";
  std::filesystem::create_directories(topic.parent_path());
  std::ofstream(topic) << "<html></html>";
  s.fake_message_boxes().clear();
  // The topic opens once the file exists and an application for HTML is registered; the first
  // click had neither.
  s.fake_launcher().applications.insert("text/html");
  p.Lab_help.on_click();
  EXPECT_TRUE(message_texts().empty());
  ASSERT_EQ(s.fake_launcher().opens.size(), 1u);
  EXPECT_EQ(s.fake_launcher().opens[0], topic.string());
}

// Every picker of the page refuses a picked name that holds "\": the box
// keeps its value, and "应用" stores the record as it was.
TEST_F(SimplePageTest, APickedNameWithABackslashLeavesEveryBoxAndTheStoredRecord) {
  struct Case {
    const char* what;
    const char* file;
    // Presses the picker's button; the queued dialog answer supplies the file.
    std::function<void(Settings_Simple&)> pick;
    // Reads the boxes that the picker would fill. The background case joins the panel box and the
    // full box, so a change in either one shows.
    std::function<std::string(Settings_Simple&)> shown;
  };
  const Case cases[] = {
      {"background", "bs\\pic.gif", [](Settings_Simple& p) { p.Command3[1].press(); },
       [](Settings_Simple& p) { return p.Text6[5].text() + "|" + p.Text1[5].text(); }},
      {"reminder picture", "rm\\pic.gif", [](Settings_Simple& p) { p.Command3[0].press(); },
       [](Settings_Simple& p) { return p.Text1[3].text(); }},
      {"first alarm sound", "a\\b.wav", [](Settings_Simple& p) { p.Command4[1].press(); },
       [](Settings_Simple& p) { return p.Text4[1].text(); }},
      {"time-out sound", "c\\d.wav", [](Settings_Simple& p) { p.Command4[4].press(); },
       [](Settings_Simple& p) { return p.Text4[4].text(); }},
  };
  ClockSettings record = restore_defaults();
  record.picturename = "01.gif\\-2147483643";
  Settings_Simple& p = open(record);
  // Saves once before the real comparison, because the page writes some values of its own, such as
  // its fixed sounds. The record read back is then one that a further save should reproduce
  // exactly.
  p.Command1.press();
  ClockSettings stored;
  settings::load_all_settings(s, stored);
  Settings_Simple& again = open(stored);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = c.shown(again);
    s.fake_message_boxes().clear();
    // Where "/" separates folders, the backslash is an ordinary character of the file name, so
    // such a file can exist and be picked.
    s.fake_dialogs().open_answers.push_back({outside_file(c.file, "data").string()});
    c.pick(again);
    EXPECT_EQ(c.shown(again), before);
    EXPECT_EQ(timed_texts(), std::vector<std::string>{kNoBackslashInName});
  }
  again.Command1.press();
  ClockSettings after;
  settings::load_all_settings(s, after);
  EXPECT_EQ(split_parts(after.picturename)[0], "01.gif") << after.picturename;
  // Compares the whole record, so a refused pick must not have changed any other field either.
  EXPECT_TRUE(after == stored) << "picturename " << after.picturename << ", tellsoundname " << after.tellsoundname
                               << ", tellShowpicture " << after.tellShowpicture;
}

TEST_F(SimplePageTest, APictureNameWithABackslashCannotShiftTheColour) {
  Settings_Simple& p = open(restore_defaults());
  s.fake_message_boxes().clear();
  // Kept as typed, the name would be stored as a, b.gif and the colour, and b.gif would be read in
  // the colour's place. The box drops the backslash, and two parts remain.
  p.Text6[5].set_text("a\\b.gif");
  EXPECT_EQ(p.Text6[5].text(), "ab.gif");
  EXPECT_EQ(p.Text1[5].text(), "ab.gif");
  EXPECT_EQ(timed_texts(), std::vector<std::string>{kNoBackslashInName});
  p.Text4[2].set_text("x\\y.wav");
  EXPECT_EQ(p.Text4[2].text(), "xy.wav");
  p.Command1.press();
  const auto picture = split_parts(velmora("picturename"));
  ASSERT_EQ(picture.size(), 2u) << velmora("picturename");
  EXPECT_EQ(picture[0], "ab.gif");
  // The same risk for sounds: one extra part would move each later name to the wrong event.
  EXPECT_EQ(split_parts(velmora("tellsoundname")).size(), 5u) << velmora("tellsoundname");
  EXPECT_EQ(split_parts(velmora("tellsoundname"))[2], "xy.wav");
}

TEST_F(SimplePageTest, SpecialTimingRecordsThePageAndPlacesTheMainWindow) {
  Settings_Simple& p = open(restore_defaults());
  int shown = 0;
  main().show_preset_library = [&] {
    ++shown;
    // Checked inside the callback, because the page's name has to be recorded before the library
    // opens and not merely by the end.
    EXPECT_EQ(about().Lab_set.caption(), "Settings_Simple");
  };
  // A screen 21000 twips wide and a main window 10000 wide.
  s.toolkit().set_screens({QRect(0, 0, 1400, 800)});
  main().move(0, 0, 10000, main().height());
  p.Label30.on_click();
  EXPECT_EQ(shown, 1);
  // (21000 - 10000 - 6900) / 2 - 1000 = 1050.
  EXPECT_EQ(main().left(), 1050);
  s.toolkit().set_screens({QRect(0, 0, 1000, 800)});
  p.Image1.on_click();
  // (15000 - 10000 - 6900) / 2 - 1000 = -1950, so the fallback of 150 applies. The picture beside
  // the label runs the same placement, worked out anew from the current screen.
  EXPECT_EQ(main().left(), 150);
}

}  // namespace
}  // namespace settings
