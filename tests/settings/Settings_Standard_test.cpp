// The standard settings page on fake services: what it shows of a stored
// record, what its save stores, the checks that refuse a save, the face
// rules, the values it stores at once, the entry fields and the pickers.
#include "settings/Settings_Standard.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/iniset.h"
#include "platform/convert/convert.h"
#include "settings/mod_Setting.h"
#include "settings/settings_entry.h"
#include "shell_fixture.h"

namespace settings {
namespace {

namespace forms = platform::forms;
using testing::ShellTest;

// Fixture for the whole page suite. SetUp registers how page 2 is built, so the page itself comes
// into being when a test opens it. Records, message boxes, dialogs and the log live in the fake
// services, which a test fills or makes fail before or between its steps.
class StandardPageTest : public ShellTest {
 protected:
  void SetUp() override {
    start();
    main().set_page(2, [](Frm_set_center& m) { return std::make_unique<Settings_Standard>(m); });
  }

  // Opens the page by clicking entry 2 of the settings window, as a user does, so the load runs on
  // the way. The window owns the page and the reference stays usable after the page closes: tests
  // ask loaded() on it afterwards.
  Settings_Standard& open() {
    click(2);
    auto* page = dynamic_cast<Settings_Standard*>(main().page(2));
    EXPECT_NE(page, nullptr);
    return *page;
  }
  // Writes the record through the same routine the program saves with, so the page then loads it
  // in its stored form. A record has to be stored before open(), since the page reads it there.
  void store_record(const ClockSettings& r) { ASSERT_TRUE(settings::save_all_settings(s, r)); }
  // Reads a key back from TimeData.db. The default "<missing>" tells a key that was not written
  // from one written with an empty text.
  std::string ini(const char* section, const char* key) {
    return common::ini_access(s, "readpart", "TimeData.db", section, key, "<missing>");
  }
  // Hands the box a focus-out event directly, so the checks made on leaving a field run without a
  // real window having the focus.
  void leave(forms::TextBox& box) {
    QFocusEvent e(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(box.widget(), &e);
  }
  // Sends one key press for each character, which takes the path of typed input. set_text on a box
  // puts in the whole text at once and stands for pasting, so the two together cover both ways
  // into a field.
  void type(forms::TextBox& box, const QString& text) {
    for (QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QCoreApplication::sendEvent(box.widget(), &press);
    }
  }
  void toolkit_screens(std::vector<QRect> screens) { s.toolkit().set_screens(std::move(screens)); }
  // The timed boxes so far, in order, as text and milliseconds, such as "系统热键设置不能相同/800". Modal
  // boxes are left out here but counted by message_texts(), so equal sizes of the two lists mean
  // that no modal box came up.
  std::vector<std::string> timed() {
    std::vector<std::string> out;
    for (const auto& c : s.fake_message_boxes().calls()) {
      if (c.kind == forms::FakeMessageBoxes::Kind::Timed) out.push_back(c.text + "/" + std::to_string(c.ms));
    }
    return out;
  }
};

// What the page shows, control by control, as the tables name them.
std::map<std::string, std::string> shown(Settings_Standard& p) {
  std::map<std::string, std::string> m;
  auto tick = [](forms::CheckBox& c) { return std::to_string(c.value()); };
  for (int i = 1; i <= 7; ++i) m["Text2(" + std::to_string(i) + ")"] = p.Text2[i].text();
  for (int i = 2; i <= 8; ++i) m["Text1(" + std::to_string(i) + ")"] = p.Text1[i].text();
  for (int i : {5, 7, 8}) m["Text1(" + std::to_string(i) + ").color"] = std::to_string(p.Text1[i].back_color());
  for (int i = 0; i <= 4; ++i) m["Text4(" + std::to_string(i) + ")"] = p.Text4[i].text();
  for (int i = 0; i <= 2; ++i) m["Text5(" + std::to_string(i) + ")"] = p.Text5[i].text();
  for (int i = 1; i <= 3; ++i) m["Text6(" + std::to_string(i) + ")"] = p.Text6[i].text();
  // The ticks are joined in the order of the stored checkvalue: 4 of Check2, 7 of Check1, 9 of
  // Check3, 5 of Check4 and Check5 last, 26 digits in all. Check3(0) is thus the 12th digit.
  // Changing the order of these loops breaks the comparison with stored records.
  std::string checks;
  for (int k = 1; k <= 4; ++k) checks += tick(p.Check2[k]);
  for (int i = 1; i <= 7; ++i) checks += tick(p.Check1[i]);
  for (int i = 0; i <= 8; ++i) checks += tick(p.Check3[i]);
  for (int i = 1; i <= 5; ++i) checks += tick(p.Check4[i]);
  checks += tick(p.Check5);
  m["checks"] = checks;
  m["Check6"] = tick(p.Check6);
  // Same order as the stored optvalue. The five buttons form two groups, 0 to 1 and 2 to 4, so two
  // of them are on at a time: "10001" means buttons 0 and 4.
  std::string options;
  for (int i = 0; i <= 4; ++i) options += p.Option1[i].value() ? "1" : "0";
  m["options"] = options;
  m["Combo1"] = p.Combo1.text();
  m["Combo2"] = p.Combo2.text();
  m["Combo3"] = p.Combo3.text();
  m["Combo4"] = p.Combo4.text();
  m["Combo5"] = p.Combo5.text();
  m["Combo6"] = p.Combo6.text();
  m["Combo7"] = p.Combo7.text();
  m["Check5.visible"] = p.Check5.visible() ? "1" : "0";
  m["Check1(3).visible"] = p.Check1[3].visible() ? "1" : "0";
  return m;
}

// One stored record and what the page has to show of it. Controls missing from expected are not
// compared, so a case names just those its record affects.
struct LoadCase {
  const char* what;
  std::function<void(ClockSettings&)> change;  // null: nothing stored at all
  std::map<std::string, std::string> expected;
  // The range checks run on the loaded values too.
  std::vector<std::string> messages = {};
  // Makes the registry's shell fail while the page loads.
  bool shell_failing = false;
};

class StandardLoadTest : public StandardPageTest, public ::testing::WithParamInterface<LoadCase> {};

// Stores the case's record, opens the page and compares the controls with the table. The messages
// have to match too, in number and order, because the load runs the same range checks as an entry
// by the user.
TEST_P(StandardLoadTest, ShowsTheStoredRecord) {
  const LoadCase& c = GetParam();
  // Without a change function nothing is written, which is a first start. Storing unchanged
  // defaults instead would test a record that exists.
  if (c.change) {
    ClockSettings r = load_defaults();
    c.change(r);
    store_record(r);
  }
  // Set after the record is stored, so the failure meets the page's load and not the preparation.
  s.registry().set_shell_failing(c.shell_failing);
  const auto seen = shown(open());
  for (const auto& [control, value] : c.expected) {
    // Stops at a control name that shown() does not produce; the lookup with at() below would
    // throw on it.
    ASSERT_TRUE(seen.count(control)) << control;
    EXPECT_EQ(seen.at(control), value) << c.what << ": " << control;
  }
  EXPECT_EQ(timed(), c.messages) << c.what;
  // message_texts() counts modal boxes as well, so this catches a box that timed() leaves out.
  EXPECT_TRUE(message_texts().size() == c.messages.size()) << c.what << ": no other message";
}

const std::string kWindow = std::to_string(forms::kWindowBackgroundColor);

// Each case changes what it needs in the default record. The test names come from the index,
// because the descriptions hold spaces and commas, which GoogleTest does not accept in a name.
INSTANTIATE_TEST_SUITE_P(
    Records, StandardLoadTest,
    ::testing::Values(
        LoadCase{"first start",
                 nullptr,
                 {{"Text2(1)", "0"},
                  {"Text2(2)", "15"},
                  {"Text2(3)", "0"},
                  {"Text2(4)", "60"},
                  {"Text2(5)", "30"},
                  {"Text2(6)", "5"},
                  {"Text2(7)", "0"},
                  {"Text1(2)", ""},
                  // 副屏显示 follows second_screen (not stored): unticked.
                  {"checks", "11110000011011111111111110"},
                  {"options", "10001"},
                  {"Combo1", "结束放映"},
                  {"Combo2", "屏幕右下角"},
                  {"Text1(3)", "图片1.gif"},
                  {"Text1(4)", "3"},
                  {"Text4(0)", "start.wav"},
                  {"Text4(1)", "Timeout.wav"},
                  {"Text4(3)", "Timeout.wav"},
                  {"Text4(4)", "Stop.wav"},
                  {"Text5(0)", "讲课"},
                  {"Text5(1)", "Zorvia"},
                  {"Text5(2)", "已超时"},
                  {"Combo4", "Trebuchet MS"},
                  {"Combo3", "水晶时钟"},
                  {"Combo5", "屏幕右上角"},
                  {"Combo6", "50"},
                  {"Combo7", "黑色"},
                  {"Text1(5)", "01.gif"},
                  {"Text1(5).color", kWindow},
                  {"Text1(6)", "30"},
                  {"Text1(7).color", "16711680"},
                  {"Text1(8).color", "255"},
                  {"Check6", "0"},
                  {"Text6(1)", ""},
                  {"Check5.visible", "0"},
                  {"Check1(3).visible", "0"}}},
        LoadCase{"values out of range",
                 [](ClockSettings& r) {
                   // Beyond the listed actions: the page falls back to 转正计时 instead of leaving the
                   // list without a choice.
                   r.EndEvent = 5;
                   // No such place in the list, so Combo2 stays without a selection and shows an
                   // empty text.
                   r.tellShowPos = 7;
                   // The progress face has two places, so position 3 falls back to 屏幕上方. "9x" is
                   // no number and leaves the size list empty, while the last digit 9 still gives
                   // the colour 浅绿: one bad part does not spoil the others.
                   r.Fontselect = "3139x9";  // progress face, position 3, size "9x"
                   // The record holds the font's own name; the list shows it as LCD数码.
                   r.clockFont = "DS-Digital";
                   r.picturename = "bg.png";  // no colour part
                   r.optvalue = "01100";
                   // Both alarms are replaced by 60 and each raises its own timed message, which
                   // is why the expected messages hold the same text twice.
                   r.Time_one = 0;      // below the alarms' range
                   r.Time_two = 12345;  // above it
                 },
                 {{"Combo1", "转正计时"},
                  {"Combo2", ""},
                  {"Combo3", "进度条时钟"},
                  {"Combo5", "屏幕上方"},
                  {"Combo6", ""},
                  {"Combo7", "浅绿"},
                  {"Combo4", "LCD数码"},
                  {"Text1(5)", "bg.png"},
                  {"Text1(5).color", kWindow},
                  // Only the crystal face forces "23:59:59".
                  {"options", "01100"},
                  {"Text2(4)", "60"},
                  {"Text2(5)", "60"}},
                 {"取值范围1-9999秒之间/1000", "取值范围1-9999秒之间/1000"}},
        LoadCase{"negative time-out action, digital face with hidden time",
                 [](ClockSettings& r) {
                   // A negative action is shown as 退出PowerPoint, unlike one that is too large.
                   r.EndEvent = -2;
                   // Read as face 2, position 2 (屏幕左上角), size entry 18 and colour 1 (红色). The
                   // sizes start at 10 and go up by 5, so entry 18 is 10 + 18 * 5 = 100.
                   r.Fontselect = "212181";
                   // The last digit ticks Check5, the hidden time. It is visible here because the
                   // digital face is chosen and the default background picture is loaded.
                   r.checkvalue = "11110000011011111111111111";
                   // A font that the list does not know falls back to Trebuchet MS.
                   r.clockFont = "No Such Font";
                 },
                 {{"Combo1", "退出PowerPoint"},
                  {"Combo3", "数字时钟"},
                  {"Combo5", "屏幕左上角"},
                  {"Combo6", "100"},
                  {"Combo7", "红色"},
                  {"Combo4", "Trebuchet MS"},
                  {"checks", "11110000011011111111111111"},
                  {"Check5.visible", "1"},
                  {"Check1(3).visible", "1"}}},
        LoadCase{"a checkvalue of 20 characters leaves the boxes it does not reach",
                 [](ClockSettings& r) { r.checkvalue = "10100000011011111111"; },
                 {{"checks", "10100000011011111111000000"}}},
        LoadCase{"a short checkvalue is no record: the defaults",
                 [](ClockSettings& r) {
                   // Too short to count as a record, whereas the 20 characters of the case before
                   // are accepted and the six boxes behind them stay unticked.
                   r.checkvalue = "000000000000000000";
                   // One hour would show as "1" in Text2(1). The expected 0 hours and 15 minutes
                   // prove that the other values of such a record are dropped along with its
                   // checkvalue.
                   r.Time_all = *platform::convert::TimeValue::from_seconds(3600);
                 },
                 {{"Text2(1)", "0"}, {"Text2(2)", "15"}, {"checks", "11110000011011111111111110"}},
                 {},
                 true}),
    [](const auto& param_info) { return std::to_string(param_info.index); });

// Changes values on most parts of the page, saves once and compares what lies in the registry and
// in TimeData.db. Values left alone have to be stored as they were loaded.
TEST_F(StandardPageTest, SaveStoresTheTwentyFourValuesAndThePageIndicatorTexts) {
  // TRUE here makes the save write the page indicator's font keys as well; the next test shows
  // that "yes" does not.
  std::ofstream(s.install_file("Config.ini")) << "[Configs]\n页码字体可变=TRUE\n";
  // A value left from earlier use, so that the empty secondtimer expected below shows the save
  // clearing it.
  store("HKCU\\Velmora\\secondtimer", std::string("other.pptx"));
  auto& p = open();
  p.Text2[1].set_text("1");
  p.Text2[2].set_text("2");
  p.Text2[3].set_text("3");
  p.Text2[4].set_text("120");
  // The face goes first: choosing it refills the position list and puts back the loaded position
  // and picture, which would undo choices made before it.
  p.Combo3.set_text("进度条时钟");
  p.Combo5.set_text("屏幕下方");
  p.Combo6.set_text("30");
  p.Combo7.set_text("浅绿");
  p.Combo4.set_text("LCD数码");
  p.Combo1.set_text("退出PowerPoint");
  p.Combo2.set_text("屏幕中间");
  p.Text1[4].set_text("7");
  p.Text1[6].set_text("45");
  p.Text4[2].set_text("ding.wav");
  p.Text5[1].set_text("Title");
  // The blanks around this text and around the third one are dropped by the save, so "第" and "页"
  // are expected in the file.
  p.Text6[1].set_text("  第 ");
  p.Text6[2].set_text("页/共");
  p.Text6[3].set_text(" 页  ");
  p.Check3[0].set_value(1);
  p.Option1[1].set_value(true);
  about().Check1[2].set_value(1);  // smart timing
  p.Command1.press();

  EXPECT_TRUE(message_texts().empty());
  // Fontselect "311049" is built from the lists: face 3, position entry 1 (屏幕下方), size entry 04
  // and colour 9 (浅绿). The size "30" is entry 4, as 10 + 4 * 5 = 30. FontSize and ForeColor in the
  // file hold the same two entry numbers.
  const std::map<std::string, std::string> expected = {
      {"Time_all", "01:02:03"},
      {"Time_one", "120"},
      {"Time_two", "30"},
      {"Time_three", "5"},
      {"checkvalue", "11110000011111111111111110"},
      {"optvalue", "01001"},
      {"EndEvent", "2"},
      {"secondtimer", ""},
      {"lastpage", "0"},
      {"tellShowPos", "2"},
      {"tellShowpicture", "图片1.gif"},
      {"tellShowtime", "7"},
      {"tellsoundname", "start.wav\\Timeout.wav\\ding.wav\\Timeout.wav\\Stop.wav"},
      {"tellprocesstext", "讲课"},
      {"tellShowtittle", "Title"},
      {"tellShowtext", "已超时"},
      {"clockFont", "DS-Digital"},
      {"Fontselect", "311049"},
      // The progress face keeps the loaded picture in its disabled box.
      {"picturename", "01.gif\\-2147483643"},
      {"pichigh", "45"},
      {"startcolor", "16711680"},
      {"endcolor", "255"},
      {"meeting", "0"},
      {"AImode", "1"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(velmora(name), value) << name;
  EXPECT_EQ(ini("pageset", "beforeString"), "第");
  EXPECT_EQ(ini("pageset", "middleString"), "页/共");
  EXPECT_EQ(ini("pageset", "endString"), "页");
  EXPECT_EQ(ini("pageset", "FontName"), "LCD数码");
  EXPECT_EQ(ini("pageset", "ForeColor"), "9");
  EXPECT_EQ(ini("pageset", "FontSize"), "4");
  // Stored from the page's own values: the record is the one saved.
  EXPECT_EQ(main().record.Fontselect, "311049");
  // A save that succeeds closes the page and brings the start page back to the front. The refusal
  // tests rely on the opposite: a page still loaded means that nothing was accepted.
  EXPECT_FALSE(p.loaded());
  EXPECT_EQ(main().active_form(), &about());
}

TEST_F(StandardPageTest, CrystalFaceStoresNoPictureAndFontKeysNeedTheSwitch) {
  std::ofstream(s.install_file("Config.ini")) << "[Configs]\n页码字体可变=yes\n";
  auto& p = open();
  // A first start already shows 水晶时钟, so another face is chosen in between to make the next line a
  // real change. The load leaves "01.gif" in the picture box; it is the change of face that
  // empties it.
  p.Combo3.set_text("透明时钟");
  p.Combo3.set_text("水晶时钟");
  p.Command1.press();
  // The name is empty but the separator and the colour stay, so the stored value keeps its two
  // parts.
  EXPECT_EQ(velmora("picturename"), "\\-2147483643");
  EXPECT_EQ(velmora("Fontselect"), "010080");
  EXPECT_EQ(ini("pageset", "FontName"), "<missing>");
}

// Position 9 and size "1x" match no entry, so the lists open without a selection. The save writes
// entry 0 for them instead of a negative index: "0191x9" becomes "010009", with the colour digit 9
// kept.
TEST_F(StandardPageTest, AListWithoutASelectionStoresItsFirstEntry) {
  ClockSettings r = load_defaults();
  r.tellShowPos = 9;
  r.Fontselect = "0191x9";
  store_record(r);
  auto& p = open();
  ASSERT_EQ(p.Combo2.list_index(), -1);
  ASSERT_EQ(p.Combo5.list_index(), -1);
  ASSERT_EQ(p.Combo6.list_index(), -1);
  p.Command1.press();
  EXPECT_EQ(velmora("tellShowPos"), "0");
  EXPECT_EQ(velmora("Fontselect"), "010009");
}

// One set of entries that the save has to refuse. The durations are hours, minutes and seconds;
// the alarms are in seconds.
struct RefusalCase {
  const char* what;
  const char* duration[3];
  const char* alarms[3];
  int ticks;  // bits 0..3: Check2(1..4)
  std::vector<std::string> messages;
};

class StandardRefusalTest : public StandardPageTest, public ::testing::WithParamInterface<RefusalCase> {};

// After a refusal three things have to hold: the message names the reason, the page stays open
// with the entries, and the registry has no Time_all, since nothing was stored before.
TEST_P(StandardRefusalTest, RefusedSaveKeepsThePageOpenAndStoresNothing) {
  const RefusalCase& c = GetParam();
  auto& p = open();
  for (int i = 0; i < 3; ++i) p.Text2[i + 1].set_text(c.duration[i]);
  for (int i = 0; i < 3; ++i) p.Text2[i + 4].set_text(c.alarms[i]);
  // Takes bit k - 1 for box k. With 0b1011 the boxes 1, 2 and 4 are ticked and box 3, the switch
  // of alarm 2, is not.
  for (int k = 1; k <= 4; ++k) p.Check2[k].set_value((c.ticks >> (k - 1)) & 1);
  p.Command1.press();
  EXPECT_EQ(message_texts(), c.messages) << c.what;
  // Refusals wait for the user to answer, unlike the range hints, which close by themselves.
  for (const auto& call : s.fake_message_boxes().calls()) {
    EXPECT_EQ(call.kind, forms::FakeMessageBoxes::Kind::Modal);
    EXPECT_EQ(call.title, "Zorvia");
  }
  EXPECT_TRUE(p.loaded()) << c.what;
  EXPECT_EQ(velmora("Time_all"), "<missing>") << c.what;
}

// Box 1 switches the time limit and boxes 2 to 4 the alarms. Equal times are refused even for an
// alarm that is off: alarm 2 in the first case, and alarm 1 in the second, where a limit of 1
// minute equals its 60 seconds. The distance and minimum cases tick the alarms they concern: 60 -
// 55 = 5 is below the 10 seconds required, and 2 is below 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandardRefusalTest,
    ::testing::Values(RefusalCase{"equal alarms, one unticked",
                                  {"0", "15", "0"},
                                  {"60", "60", "5"},
                                  0b1011,
                                  {"报警1和报警2设置时长不能相同，请修改"}},
                      RefusalCase{"limit equals alarm 1",
                                  {"0", "1", "0"},
                                  {"60", "30", "5"},
                                  0b0001,
                                  {"计时时长和报警1设置时长不能相同，请修改"}},
                      RefusalCase{"alarms 5 s apart",
                                  {"0", "15", "0"},
                                  {"60", "55", "5"},
                                  0b0111,
                                  {"报警1要比\r\r报警2\r\r多10秒以上，请修改后再保存"}},
                      RefusalCase{"last alarm at 2 s",
                                  {"0", "15", "0"},
                                  {"60", "30", "2"},
                                  0b1001,
                                  {"报警3设定时长要在3秒以上，请修改再保存"}}),
    [](const auto& param_info) { return std::to_string(param_info.index); });

// With the limit switched off the checks between the durations do not apply: two alarms of 60
// seconds, refused in the first case above, are stored. The alarms' own ticks go along unchanged,
// hence "0111".
TEST_F(StandardPageTest, WithoutTheTimeLimitAnyDurationsAreStored) {
  auto& p = open();
  p.Text2[4].set_text("60");
  p.Text2[5].set_text("60");
  p.Check2[1].set_value(0);
  p.Command1.press();
  EXPECT_TRUE(message_texts().empty());
  EXPECT_EQ(velmora("Time_two"), "60");
  EXPECT_EQ(velmora("checkvalue").substr(0, 4), "0111");
}

TEST_F(StandardPageTest, ARecordThatCannotBeStoredKeepsThePageOpen) {
  auto& p = open();
  // Set after opening, because the load itself writes to the registry. The page indicator's text
  // must not reach the file either when the record fails, or the two stores would disagree.
  s.registry().set_writes_failing(true);
  p.Text6[1].set_text("x");
  p.Command1.press();
  EXPECT_EQ(message_texts(), std::vector<std::string>{"设置保存失败，请检查设置文件是否可写后再保存"});
  EXPECT_TRUE(p.loaded());
  EXPECT_EQ(ini("pageset", "beforeString"), "<missing>");
}

// An INI file that cannot be replaced, for root too: a folder in its place.
void make_unwritable(const std::filesystem::path& file) {
  std::filesystem::remove(file);
  // The folder gets an entry of its own, so it cannot be removed as an empty one. Tests that want
  // the file back have to clear it with remove_all.
  std::filesystem::create_directories(file / "held");
}

// The reverse of the test before: here the file fails, and the registry must stay without the
// record. Once the file can be written again, pressing save a second time stores both from the
// entries still on the page.
TEST_F(StandardPageTest, PageIndicatorTextsThatCannotBeWrittenKeepThePageAndTheRecord) {
  auto& p = open();
  make_unwritable(s.install_file("TimeData.db"));
  p.Text2[2].set_text("20");
  p.Text6[1].set_text("第");
  p.Command1.press();
  EXPECT_EQ(message_texts(), std::vector<std::string>{"设置保存失败，请检查设置文件是否可写后再保存"});
  EXPECT_TRUE(p.loaded());
  EXPECT_EQ(p.Text2[2].text(), "20") << "the user's entries stay";
  EXPECT_EQ(velmora("Time_all"), "<missing>") << "the record is not stored either";

  std::filesystem::remove_all(s.install_file("TimeData.db"));
  s.fake_message_boxes().clear();
  p.Command1.press();
  EXPECT_TRUE(message_texts().empty());
  EXPECT_FALSE(p.loaded());
  EXPECT_EQ(velmora("Time_all"), "00:20:00");
  EXPECT_EQ(ini("pageset", "beforeString"), "第");
}

// The hot keys' refusal names the file that would not take them, after
// the page's sentence, whatever kept the file from being written.
TEST_F(StandardPageTest, ImmediateStoresThatFailSaySoAndRaiseNoFlag) {
  auto& p = open();
  // Opening the tab writes the default keys "012" and so creates the file that the cases below
  // replace.
  p.Image2[3].on_click();
  ASSERT_EQ(ini("Serial", "Hotkey"), "012");
  // Put back to "False" after the tab raised it, so that a flag raised by a failed store would
  // show.
  store("HKCU\\Velmora\\hot_change", std::string("False"));
  const std::filesystem::path file = s.install_file("TimeData.db");
  const std::filesystem::path kept = s.install_folder() / "kept.db";
  // Moved aside so that each case can put its own obstacle at this path; the read-only case copies
  // the content back from it.
  std::filesystem::rename(file, kept);
  const struct {
    const char* what;
    std::function<void()> make;
    const char* cause;
  } cases[] = {
      {"a folder in its place", [&] { make_unwritable(file); }, "Is a directory"},
      {"read-only",
       [&] {
         std::filesystem::copy_file(kept, file);
         std::filesystem::permissions(file, std::filesystem::perms::owner_read);
       },
       "Permission denied"},
      {"a link that leads nowhere", [&] { std::filesystem::create_symlink("gone/TimeData.db", file); },
       "the link leads nowhere"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the case before left. remove_all is needed for the folder with its entry, and it
    // removes a link itself without following it.
    std::filesystem::remove_all(file);
    c.make();
    s.fake_message_boxes().clear();
    s.fake_log().clear();
    // The new key cannot be stored, so the list has to go back to F2. Otherwise the page would
    // show a key that the clock does not listen to.
    p.Combo8[0].set_text("F12");
    EXPECT_EQ(message_texts(), std::vector<std::string>{"设置保存失败，请检查设置文件是否可写后再保存\r\r"
                                                        "文件不能写入，本次修改没有保存：\r\r" +
                                                        file.string()});
    EXPECT_TRUE(s.fake_log().contains(file.string() + " cannot be written (" + c.cause, platform::log::Level::error));
    EXPECT_EQ(p.Combo8[0].text(), "F2") << "the list shows the keys the clock keeps";
    EXPECT_EQ(velmora("hot_change"), "False");
  }

  s.fake_message_boxes().clear();
  // The time base and Check6 are stored in the registry, not in the file. Both ways of writing
  // fail here, and each of the two changes brings one message, without a file name.
  s.registry().set_writes_failing(true);
  s.registry().set_shell_failing(true);
  p.Combo9.set_text("方法3");
  p.Check6.set_value(1);
  EXPECT_EQ(message_texts(), std::vector<std::string>(2, "设置保存失败，请检查设置文件是否可写后再保存"));
}

// Filling in the missing default keys is no choice of the user's: with an
// install folder that cannot be written the tab still opens without a box,
// every time, and the log says what was not stored.
TEST_F(StandardPageTest, ViewingTheHotKeyTabOverAnUnwritableFileShowsNoBox) {
  make_unwritable(s.install_file("TimeData.db"));
  // The first opening must not leave a state that makes the second one complain, so both are
  // judged alike, each with messages and log cleared before the tab is clicked.
  for (int opening = 0; opening < 2; ++opening) {
    auto& p = open();
    s.fake_message_boxes().clear();
    s.fake_log().clear();
    p.Image2[3].on_click();
    EXPECT_TRUE(message_texts().empty());
    EXPECT_EQ(p.Combo8[0].text(), "F2");
    EXPECT_EQ(p.Combo8[1].text(), "F3");
    // A warning and not an error: the missing default was filled in for display and no choice of
    // the user was lost.
    EXPECT_TRUE(s.fake_log().contains("TimeData.db [Serial] Hotkey", platform::log::Level::warning));
    p.Command2.press();
  }
}

TEST_F(StandardPageTest, SoundAndPictureNamesRefuseTheBackslash) {
  store("HKCU\\Velmora\\tellsoundname", std::string("a.wav\\b.wav\\c.wav\\d.wav\\e.wav"));
  auto& p = open();
  const std::vector<forms::TextBox*> boxes = {&p.Text4[0], &p.Text4[1], &p.Text4[2], &p.Text4[3],
                                              &p.Text4[4], &p.Text1[3], &p.Text1[5]};
  for (forms::TextBox* box : boxes) {
    s.fake_message_boxes().clear();
    // The whole text arrives at once. The box keeps the rest of the name, so "x\y.wav" becomes
    // "xy.wav", and shows one timed hint.
    box->set_text(box == &p.Text1[5] ? "x\\y.gif" : "x\\y.wav");  // pasted
    EXPECT_EQ(box->text().find('\\'), std::string::npos) << box->text();
    EXPECT_EQ(timed(), std::vector<std::string>{std::string(kNoBackslashInName) + "/1500"});
  }
  // Typed: the character is dropped where it was typed.
  p.Text4[1].set_text("");
  type(p.Text4[1], "x\\y.wav");
  EXPECT_EQ(p.Text4[1].text(), "xy.wav");
  p.Text4[3].set_text("d.wav");
  p.Command1.press();
  // The five names are stored in one value with a backslash between them. A backslash within a
  // name would shift all names behind it by one place.
  EXPECT_EQ(velmora("tellsoundname"), "xy.wav\\xy.wav\\xy.wav\\d.wav\\xy.wav");
  EXPECT_EQ(velmora("picturename").substr(0, 7), "xy.gif\\");
}

TEST_F(StandardPageTest, CloseStoresNothingAndReopeningLoadsAfresh) {
  auto& p = open();
  p.Text2[2].set_text("20");
  // Leaves the second tab open at the close, so that the checks after reopening can tell a fresh
  // first tab from a remembered one.
  p.Image2[2].on_click();
  p.Command2.press();
  EXPECT_FALSE(p.loaded());
  EXPECT_EQ(velmora("Time_all"), "<missing>");
  EXPECT_EQ(main().active_form(), &about());
  auto& again = open();
  EXPECT_EQ(again.Text2[2].text(), "15");
  EXPECT_TRUE(again.Frame1.visible());
  EXPECT_FALSE(again.Picture7.visible());
  // The chosen tab is drawn 400 high and the others 375.
  EXPECT_EQ(again.Image2[1].height(), 400);
  EXPECT_EQ(again.Image2[2].height(), 375);
}

// ---------------------------------------------------------------- alarms

TEST_F(StandardPageTest, AlarmSwitchesEnableTheirBoxesAndKeepTheTicks) {
  auto& p = open();
  // Box 4 belongs to alarm 3: it governs that alarm's time, its spinner and its two options, and
  // leaves alarm 1 alone.
  p.Check2[4].set_value(0);
  EXPECT_FALSE(p.Text2[6].enabled());
  EXPECT_FALSE(p.VScrol1[6].enabled());
  EXPECT_FALSE(p.Check1[1].enabled());
  EXPECT_FALSE(p.Check1[2].enabled());
  EXPECT_TRUE(p.Text2[4].enabled());

  // The time limit stands above the alarms. Switching it off disables their boxes and switches but
  // keeps the ticks, so that switching it on again restores each alarm to its own state, with
  // alarm 3 still off.
  p.Check2[1].set_value(0);
  for (int i = 1; i <= 6; ++i) EXPECT_FALSE(p.Text2[i].enabled()) << i;
  for (int k = 2; k <= 4; ++k) EXPECT_FALSE(p.Check2[k].enabled()) << k;
  EXPECT_EQ(p.Check2[2].value(), 1) << "ticks stay";

  p.Check2[1].set_value(1);
  EXPECT_TRUE(p.Text2[4].enabled());
  EXPECT_TRUE(p.Text2[5].enabled());
  EXPECT_FALSE(p.Text2[6].enabled()) << "alarm 3 stays off by its own tick";
}

// ----------------------------------------------------------- face rules

TEST_F(StandardPageTest, CrystalFaceAllowsOnlyTheFullTimeFormat) {
  auto& p = open();
  p.Combo3.set_text("透明时钟");
  // The transparent face takes any of the formats, so this choice stands until the crystal face is
  // chosen below.
  p.Option1[2].set_value(true);
  EXPECT_TRUE(timed().empty());
  p.Combo3.set_text("水晶时钟");
  EXPECT_TRUE(p.Option1[4].value());
  EXPECT_TRUE(timed().empty()) << "the face choice moves it silently";
  // A format chosen by the user on the crystal face is put back at once, this time with a hint, as
  // the user would otherwise not know why the button did not stay.
  p.Option1[3].set_value(true);
  EXPECT_TRUE(p.Option1[4].value());
  EXPECT_EQ(timed(), std::vector<std::string>{"水晶时钟仅支持时分秒格式/1000"});
  p.Combo3.set_text("数字时钟");
  EXPECT_TRUE(p.Option1[4].value()) << "leaving the crystal face keeps the format";
}

TEST_F(StandardPageTest, FaceChoiceReturnsToTheLoadedPositionPictureAndHiddenTime) {
  ClockSettings r = load_defaults();
  r.Fontselect = "213080";
  r.picturename = "sky.gif\\255";
  r.checkvalue = "11110000011011111111111112";  // "2" is not a "1": unticked
  store_record(r);
  auto& p = open();
  EXPECT_EQ(p.Check5.value(), 0);
  EXPECT_TRUE(p.Check5.visible());
  // These two entries are not saved. The next change of face drops them and goes back to the
  // loaded position 3 (屏幕左下角) and, on a face with pictures, to the loaded "sky.gif" and colour
  // 255.
  p.Combo5.set_text("自定义");
  p.Text1[5].set_text("other.gif");
  // This face has no background: the box is emptied, gets the window colour and is disabled. The
  // loaded name is kept aside for the digital face.
  p.Combo3.set_text("透明时钟");
  EXPECT_EQ(p.Combo5.text(), "屏幕左下角");
  EXPECT_EQ(p.Text1[5].text(), "");
  EXPECT_EQ(p.Text1[5].back_color(), forms::kWindowBackgroundColor);
  EXPECT_FALSE(p.Text1[5].enabled());
  EXPECT_TRUE(p.Combo4.enabled());
  EXPECT_FALSE(p.Text1[6].enabled());
  p.Combo3.set_text("数字时钟");
  EXPECT_EQ(p.Text1[5].text(), "sky.gif");
  EXPECT_EQ(p.Text1[5].back_color(), 255);
  p.Combo3.set_text("进度条时钟");
  EXPECT_EQ(p.Combo5.text(), "屏幕上方") << "a loaded position above 1";
  EXPECT_EQ(p.Combo5.list_count(), 2);
  EXPECT_TRUE(p.Text1[6].enabled());
  EXPECT_FALSE(p.Combo4.enabled());
  EXPECT_FALSE(p.Check5.visible());
}

TEST_F(StandardPageTest, HiddenTimeNeedsABackgroundPicture) {
  ClockSettings r = load_defaults();
  r.Fontselect = "210080";
  // A colour without a picture name. The digital face alone is not enough for the hidden time, so
  // the box is not offered, and a tick set all the same is taken back with a hint.
  r.picturename = "\\255";
  store_record(r);
  auto& p = open();
  EXPECT_FALSE(p.Check5.visible());
  p.Check5.set_value(1);
  EXPECT_EQ(p.Check5.value(), 0);
  EXPECT_EQ(timed(), std::vector<std::string>{"仅支持加载图片的数字时钟隐藏时间/2000"});
}

TEST_F(StandardPageTest, ExtendedScreenIsStoredAtOnceAndUntickedByTheCrystalFace) {
  // Any number can lie here. 7 counts as ticked and is written back as 1 during the load, before
  // the user touches anything.
  store("HKCU\\Velmora\\second_screen", std::int32_t{7}, "REG_DWORD");
  ClockSettings r = load_defaults();
  // The transparent face, because the crystal face hides this box and unticks it.
  r.Fontselect = "110080";
  store_record(r);
  auto& p = open();
  EXPECT_EQ(p.Check1[3].value(), 1);
  EXPECT_EQ(velmora("second_screen"), "1") << "the load stores the value it shows";
  p.Combo3.set_text("水晶时钟");
  EXPECT_EQ(p.Check1[3].value(), 0);
  EXPECT_FALSE(p.Check1[3].visible());
  EXPECT_EQ(velmora("second_screen"), "0");
  p.Combo3.set_text("透明时钟");
  EXPECT_TRUE(p.Check1[3].visible());
  p.Check1[3].set_value(1);
  p.Check6.set_value(1);
  // Closed without saving: both values are in the registry all the same, since each tick is stored
  // when it is set.
  p.Command2.press();
  EXPECT_EQ(velmora("second_screen"), "1");
  EXPECT_EQ(velmora("pageset"), "1");
}

// ------------------------------------------------------ tabs and hot keys

TEST_F(StandardPageTest, TabsSwitchTheirPanelsAndMarkTheChosenTab) {
  auto& p = open();
  EXPECT_TRUE(p.Frame1.visible());
  EXPECT_FALSE(p.Image2[4].visible());
  EXPECT_EQ(p.Combo8[0].list_count(), 0) << "tab 3's lists wait for the tab";
  // A tab can be chosen by its label or by its image; both lead to the same switch of panels.
  p.Lab_Tab[2].on_click();
  EXPECT_FALSE(p.Frame1.visible());
  EXPECT_TRUE(p.Picture7.visible());
  EXPECT_EQ(p.Picture7.left(), 300);
  EXPECT_EQ(p.Picture7.top(), 535);
  EXPECT_EQ(p.Image2[2].height(), 400);
  EXPECT_EQ(p.Image2[2].top(), 20);
  EXPECT_EQ(p.Image2[1].height(), 375);
  p.Image2[3].on_click();
  EXPECT_TRUE(p.Picture8.visible());
  EXPECT_FALSE(p.Picture7.visible());
  EXPECT_FALSE(p.Picture10.visible());
}

TEST_F(StandardPageTest, HotKeysAreFilledStoredAndNeverTheSame) {
  // The first digit is the pause key and the second the hide key: 0 is F2, 1 is F3, 4 is F7 and 9
  // is F12. The third is written as 2, so "401" becomes "402". A missing value, a wrong length, a
  // character that is no digit and two equal keys all give the default "012".
  struct Case {
    const char* stored;  // nullptr: none
    const char* pause;
    const char* hide;
    const char* written;
  } cases[] = {
      {nullptr, "F2", "F3", "012"}, {"9", "F2", "F3", "012"},   {"0123", "F2", "F3", "012"},
      {"401", "F7", "F2", "402"},   {"x12", "F2", "F3", "012"}, {"002", "F2", "F3", "012"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(s.install_file("TimeData.db"));
    if (c.stored) common::ini_access(s, "write", "TimeData.db", "Serial", "Hotkey", c.stored);
    // Lowered in each round, so that the "True" expected below comes from this opening of the tab.
    store("HKCU\\Velmora\\hot_change", std::string("False"));
    auto& p = open();
    p.Image2[3].on_click();
    EXPECT_EQ(p.Combo8[0].text(), c.pause) << c.stored;
    EXPECT_EQ(p.Combo8[1].text(), c.hide) << c.stored;
    EXPECT_EQ(ini("Serial", "Hotkey"), c.written) << c.stored;
    EXPECT_EQ(velmora("hot_change"), "True") << c.stored;
    p.Command2.press();
  }

  auto& p = open();
  p.Image2[3].on_click();
  p.Combo8[0].set_text("F12");
  EXPECT_EQ(ini("Serial", "Hotkey"), "912");
  s.fake_message_boxes().clear();
  // The pause key already uses F12. The hide key goes back to F3 and the file keeps "912", so two
  // equal keys do not get stored.
  p.Combo8[1].set_text("F12");
  EXPECT_EQ(p.Combo8[1].text(), "F3");
  EXPECT_EQ(ini("Serial", "Hotkey"), "912");
  EXPECT_EQ(timed(), std::vector<std::string>{"系统热键设置不能相同/800"});
}

TEST_F(StandardPageTest, TimeBaseIsStoredWhenTabThreeOpens) {
  auto& p = open();
  p.Image2[3].on_click();
  EXPECT_EQ(p.Combo9.text(), "方法1");
  EXPECT_EQ(velmora("clockmode"), "0");
  p.Combo9.set_text("方法3");
  EXPECT_EQ(velmora("clockmode"), "2");

  // The list has no entry for 3. The tab is left and chosen again to run its load once more; it
  // shows no selection and keeps the unknown value instead of replacing it with 0.
  store("HKCU\\Velmora\\clockmode", std::int32_t{3}, "REG_DWORD");
  p.Image2[1].on_click();
  p.Image2[3].on_click();
  EXPECT_EQ(p.Combo9.list_index(), -1);
  EXPECT_EQ(velmora("clockmode"), "3") << "nothing is written";
}

// ------------------------------------------------------------ entry fields

TEST_F(StandardPageTest, NumberBoxesTakeDigitsOnlyAndStayInRange) {
  auto& p = open();
  // Typing: letters and signs never reach a box.
  p.Text2[4].set_text("");
  type(p.Text2[4], "-1a2.5");
  EXPECT_EQ(p.Text2[4].text(), "125");
  // The spinner counts downwards, so that its upper arrow raises the number: value and text add up
  // to 10000 for the alarms and to 23 for the hours.
  EXPECT_EQ(p.VScrol1[4].value(), 10000 - 125);

  // Box 1 takes the hours, 2 the minutes, 3 the seconds, and 4 to 6 the alarms. Leading digits
  // count, so "12x" gives 12. An entry out of range is replaced by the box's own default: 0 for a
  // time part, 60 for an alarm and 2 for box 7. A number too long to hold is treated the same way.
  struct Case {
    int box;
    const char* put;
    const char* shown;
  } cases[] = {
      {1, "abc", "0"},   {1, "-3", "0"},      {1, "99999999999999", "0"}, {1, "007", "7"},
      {2, "75", "0"},    {3, "12x", "12"},    {4, "0", "60"},             {5, "-60", "60"},
      {6, "1e300", "60"}, {6, "9999", "9999"}, {7, "1", "1"},              {7, "1000", "2"},
      {7, "pasted", "2"},
  };
  for (const Case& c : cases) {
    p.Text2[c.box].set_text(c.put);
    EXPECT_EQ(p.Text2[c.box].text(), c.shown) << c.box << " " << c.put;
  }
  // The last accepted entry was "007", and 23 - 7 = 16.
  EXPECT_EQ(p.VScrol1[1].value(), 16) << "7 hours";
  // Spinners end at their range.
  p.Text2[1].set_text("23");
  p.VScrol1[1].press_up();
  EXPECT_EQ(p.Text2[1].text(), "23");
  // The refused 75 left 0 in the minutes, so one step up gives 1.
  p.VScrol1[2].press_up();
  EXPECT_EQ(p.Text2[2].text(), "1");
  p.Text2[2].set_text("");
  EXPECT_EQ(p.Text2[2].text(), "") << "an emptied box stays empty";

  // These boxes are checked on leaving, not while typing, so a number can pass through values that
  // are out of range. The page puts 3 back here and 30 in the picture height below.
  for (const char* bad : {"", "abc", "-5", "45", "99999999999999999999"}) {
    p.Text1[4].set_text(bad);
    leave(p.Text1[4]);
    EXPECT_EQ(p.Text1[4].text(), "3") << bad;
  }
  for (const char* bad : {"", "abc", "-5", "9", "201", "99999999999999999999"}) {
    p.Text1[6].set_text(bad);
    leave(p.Text1[6]);
    EXPECT_EQ(p.Text1[6].text(), "30") << bad;
  }
  p.Text1[4].set_text("30");
  leave(p.Text1[4]);
  EXPECT_EQ(p.Text1[4].text(), "30");

  // What the save then stores lies in range; with the minutes emptied no
  // time of day can be formed and the loaded one stays.
  p.Text2[4].set_text("300");
  // The alarms are set far enough apart, 300, 30 and 5, to pass the checks of the save; the cases
  // above left two of them equal.
  p.Text2[5].set_text("30");
  p.Text2[6].set_text("5");
  p.Command1.press();
  EXPECT_EQ(message_texts().size(), timed().size()) << "no refusal";
  // The hours show 23 and the seconds 12, but without minutes neither is used and the loaded 15
  // minutes are stored again.
  EXPECT_EQ(velmora("Time_all"), "00:15:00");
  EXPECT_EQ(velmora("Time_one"), "300");
  EXPECT_EQ(velmora("tellShowtime"), "30");
  EXPECT_EQ(velmora("pichigh"), "30");
}

TEST_F(StandardPageTest, ColourBoxesTakeTheChosenColour) {
  auto& p = open();
  // The digital face is one that uses the background box; on the crystal face it would be
  // disabled.
  p.Combo3.set_text("数字时钟");
  // Each click on a colour box takes the next answer from this queue. No value means that the
  // dialog was cancelled.
  s.fake_dialogs().color_answers.push_back(std::nullopt);
  p.Text1[5].on_click();
  EXPECT_EQ(p.Text1[5].text(), "01.gif") << "cancelled";
  s.fake_dialogs().color_answers.push_back(0x00FF00);
  p.Text1[5].on_click();
  // A colour takes the place of the picture, so the name goes and with it the offer to hide the
  // time. 0x00FF00 is 65280, stored after the separator with an empty name in front.
  EXPECT_EQ(p.Text1[5].text(), "");
  EXPECT_EQ(p.Text1[5].back_color(), 0x00FF00);
  EXPECT_FALSE(p.Check5.visible());
  s.fake_dialogs().color_answers.push_back(0x123456);
  p.Text1[8].on_click();
  EXPECT_EQ(p.Text1[8].back_color(), 0x123456);
  EXPECT_EQ(p.Text1[8].text(), "点击改变颜色");
  p.Command1.press();
  EXPECT_EQ(velmora("picturename"), "\\65280");
  EXPECT_EQ(velmora("endcolor"), std::to_string(0x123456));
}

// ---------------------------------------------------------------- pickers

class StandardPickerTest : public StandardPageTest {
 protected:
  // Creates a real file outside the picture and sounds folders and returns its path, so that a
  // copy made by the picker can be told from the source. A backslash is an ordinary character in a
  // POSIX file name, so names with one can be made here too.
  std::string chosen(const std::string& name) {
    const auto dir = s.install_folder() / "downloads";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / name) << "data of " << name;
    return (dir / name).string();
  }
};

TEST_F(StandardPickerTest, PicturePickerCopiesAndNamesTheBackground) {
  ClockSettings r = load_defaults();
  r.Fontselect = "210080";
  // The last digit stores the hidden time as ticked. Picking a picture has to bring this loaded
  // tick back.
  r.checkvalue = "11110000011011111111111111";
  store_record(r);
  auto& p = open();
  s.fake_dialogs().open_answers.push_back({chosen("sky.png")});
  p.Command3[1].press();
  EXPECT_TRUE(std::filesystem::exists(s.install_folder() / "picture" / "sky.png"));
  EXPECT_EQ(p.Text1[5].text(), "sky.png");
  EXPECT_EQ(p.Text1[5].back_color(), forms::kWindowBackgroundColor);
  EXPECT_EQ(p.Check5.value(), 1) << "hidden time as last loaded";

  // Cancelled: the box stays empty and the hidden time goes.
  p.Command3[1].press();
  EXPECT_EQ(p.Text1[5].text(), "");
  EXPECT_FALSE(p.Check5.visible());
  EXPECT_EQ(message_texts(), std::vector<std::string>{"没有加载图片"});
  EXPECT_EQ(s.fake_message_boxes().calls()[0].flags, forms::kQuestion);
}

TEST_F(StandardPickerTest, SoundPickerNamesOnlyASoundThatIsInPlace) {
  auto& p = open();
  s.fake_dialogs().open_answers.push_back({chosen("gong.wav")});
  p.Command4[3].press();
  EXPECT_EQ(p.Text4[3].text(), "gong.wav");
  EXPECT_TRUE(std::filesystem::exists(s.install_folder() / "sounds" / "gong.wav"));

  // Only the path is made up here and no such file exists. A name is entered once the sound lies
  // in the sounds folder, so the box is emptied instead.
  s.fake_dialogs().open_answers.push_back({(s.install_folder() / "downloads" / "gone.wav").string()});
  p.Command4[2].press();
  EXPECT_EQ(p.Text4[2].text(), "");
  EXPECT_EQ(timed(), std::vector<std::string>{"没有进行选择/800"});
  p.Command1.press();
  // The emptied name leaves two separators side by side. The value keeps five places, and the
  // names behind the gap still belong to their own rows.
  EXPECT_EQ(velmora("tellsoundname"), "start.wav\\Timeout.wav\\\\gong.wav\\Stop.wav");
}

// A picked file whose name holds "\" would split the stored names: every
// picker of the page refuses it with the reason, the box keeps what it
// showed, and "应用" stores the record as it was.
TEST_F(StandardPickerTest, APickedNameWithABackslashLeavesEveryBoxAndTheStoredRecord) {
  // pick presses the picker's button and box names the field it fills. folder is where a picked
  // file would have been copied.
  struct Case {
    const char* what;
    const char* file;
    std::function<void(Settings_Standard&)> pick;
    std::function<forms::TextBox&(Settings_Standard&)> box;
    const char* folder;
  };
  std::vector<Case> cases;
  const char* sound_rows[] = {"start sound", "first alarm sound", "second alarm sound", "third alarm sound",
                              "time-out sound"};
  const char* sound_files[] = {"a\\b.wav", "c\\d.wav", "e\\f.wav", "g\\h.wav", "i\\j.wav"};
  for (int row = 0; row <= 4; ++row) {
    // The row is captured by value because the loop variable is gone when the cases run. The
    // return type is spelled out because a lambda would otherwise return the box by value and not
    // the page's own.
    cases.push_back({sound_rows[row], sound_files[row], [row](Settings_Standard& p) { p.Command4[row].press(); },
                     [row](Settings_Standard& p) -> forms::TextBox& { return p.Text4[row]; }, "sounds"});
  }
  cases.push_back({"reminder picture", "rm\\pic.gif", [](Settings_Standard& p) { p.Command3[0].press(); },
                   [](Settings_Standard& p) -> forms::TextBox& { return p.Text1[3]; }, "picture"});
  cases.push_back({"background", "bs\\pic.gif", [](Settings_Standard& p) { p.Command3[1].press(); },
                   [](Settings_Standard& p) -> forms::TextBox& { return p.Text1[5]; }, "picture"});

  ClockSettings r = load_defaults();
  r.Fontselect = "210080";  // the digital face: the background box is in use
  r.picturename = "01.gif\\-2147483643";
  // Five different names, so that one landing in the wrong row would show.
  r.tellsoundname = "s0.wav\\s1.wav\\s2.wav\\s3.wav\\s4.wav";
  store_record(r);
  // Read back through the program's own load, so that the record after the save is compared with
  // one that went the same way.
  ClockSettings stored;
  settings::load_all_settings(s, stored);
  auto& p = open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = c.box(p).text();
    const auto before_colour = c.box(p).back_color();
    // With an empty box, "kept what it showed" could not be told from "was emptied".
    ASSERT_FALSE(before.empty());
    s.fake_message_boxes().clear();
    s.fake_dialogs().open_answers.push_back({chosen(c.file)});
    c.pick(p);
    EXPECT_EQ(c.box(p).text(), before);
    EXPECT_EQ(c.box(p).back_color(), before_colour);
    EXPECT_EQ(timed(), std::vector<std::string>{std::string(kNoBackslashInName) + "/1500"});
    // The refusal comes before the copy, so no file is left behind that no box names.
    EXPECT_FALSE(std::filesystem::exists(s.install_folder() / c.folder / c.file));
  }
  p.Command1.press();
  ClockSettings after;
  settings::load_all_settings(s, after);
  EXPECT_EQ(velmora("picturename"), "01.gif\\-2147483643");
  EXPECT_TRUE(after == stored) << "picturename " << after.picturename << ", tellsoundname " << after.tellsoundname
                               << ", tellShowpicture " << after.tellShowpicture;
}

// ------------------------------------------- help, special timing, hover

TEST_F(StandardPageTest, SpecialTimingMovesTheWindowAsideForThePresetLibrary) {
  toolkit_screens({QRect(0, 0, 1920, 1080)});
  int shown_library = 0;
  // Runs in place of the library's window, at the moment it would open. The caption must already
  // name this page by then, so it is checked here and not after the click.
  main().show_preset_library = [&] {
    ++shown_library;
    EXPECT_EQ(about().Lab_set.caption(), "Settings_Standard");
  };
  auto& p = open();
  // Starts from another page's name; the caption check would otherwise pass without the click
  // doing anything.
  about().Lab_set.set_caption("Settings_Simple");
  p.Label30.on_click();
  // The screen's 1920 pixels are 28800 twips at 15 each, which gives (28800 - 8460 - 6900) / 2 -
  // 1000 = 5720.
  EXPECT_EQ(main().left(), (28800 - 8460 - 6900) / 2 - 1000);
  EXPECT_EQ(shown_library, 1);
  toolkit_screens({QRect(0, 0, 800, 600)});
  p.Image1.on_click();
  // With 800 pixels, or 12000 twips, the same sum gives -2680, off the screen. The window is put
  // at 150 instead.
  EXPECT_EQ(main().left(), 150);
  EXPECT_EQ(shown_library, 2);
}

// Goes through three states in turn: no topic file gives a message, a topic without an application
// for HTML opens in the program's own window, and with an application the file is handed to that.
TEST_F(StandardPageTest, HelpOpensThePagesTopic) {
  auto& p = open();
  p.Lab_help.on_click();
  EXPECT_EQ(message_texts(), std::vector<std::string>{"无法打开帮助文件！"});
  const auto help = s.install_folder() / "Zorvia.chm";
  // The name looks like a single help file, but here it is a folder with one page for each topic.
  std::filesystem::create_directories(help);
  std::ofstream(help / "4.4、标准设置.htm") << "<html></html>";
  p.Lab_help.on_click();
  ASSERT_FALSE(s.fake_dialogs().calls().empty()) << "no HTML application: the program's own window";
  EXPECT_EQ(s.fake_dialogs().calls().back().kind, forms::FakeCommonDialogs::Kind::Html);
  EXPECT_EQ(s.fake_dialogs().calls().back().prompt, (help / "4.4、标准设置.htm").string());
  s.fake_launcher().applications.insert("text/html");
  p.Lab_help.on_click();
  EXPECT_EQ(s.fake_launcher().opens, std::vector<std::string>{(help / "4.4、标准设置.htm").string()});
  EXPECT_EQ(message_texts(), std::vector<std::string>{"无法打开帮助文件！"}) << "only the missing page";
}

// While the desktop's opener runs, the program answers: work posted to the
// window runs during the wait, not after it.
TEST_F(StandardPageTest, TheWindowAnswersWhileTheHelpOpenerRuns) {
  auto& p = open();
  const auto help = s.install_folder() / "Zorvia.chm";
  std::filesystem::create_directories(help);
  std::ofstream(help / "4.4、标准设置.htm") << "<html></html>";
  s.fake_launcher().applications.insert("text/html");
  s.fake_launcher().opener_waits = 3;
  bool answered = false;
  bool answered_while_opening = false;
  // A queued call runs when events are processed. The test itself processes none after the click,
  // so the call can run just when the click handles events while it waits.
  QMetaObject::invokeMethod(
      p.Lab_help.widget(),
      [&] {
        answered = true;
        // Notes whether the opener is still running at this very moment; that the work ran at all
        // would not show when.
        answered_while_opening = s.fake_launcher().opener_running();
      },
      Qt::QueuedConnection);
  p.Lab_help.on_click();
  EXPECT_TRUE(answered);
  EXPECT_TRUE(answered_while_opening);
  EXPECT_EQ(s.fake_launcher().opens, std::vector<std::string>{(help / "4.4、标准设置.htm").string()});
}

TEST_F(StandardPageTest, MovingOverTheBackgroundClearsTheHoverMarks) {
  auto& p = open();
  // The tab under the pointer gets picture 2. Moving over the page's background gives it back
  // picture 1, the plain look, while the chosen tab has picture 3 and must not be reset with the
  // others.
  p.Image2[2].on_mouse_move(0, 0, 0, 0);
  EXPECT_EQ(p.Image2[2].picture().image(), main().Image3[2].picture().image());
  p.on_mouse_move(0, 0, 0, 0);
  EXPECT_EQ(p.Image2[2].picture().image(), main().Image3[1].picture().image());
  EXPECT_EQ(p.Image2[1].picture().image(), main().Image3[3].picture().image()) << "the chosen tab keeps its look";
}

}  // namespace
}  // namespace settings
