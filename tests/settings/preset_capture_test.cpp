/*
 * Feeds hand-built page values to capture_page and checks the clock record it fills, the outcome
 * it returns and the message boxes it shows. default_page() gives a page that is captured without
 * a message; the cases change a few of its fields and capture into the fixture's one record. They
 * cover the packed text fields, lists without a selection, and the rules that tie the total time
 * to its alarms.
 */
#include "settings/preset_capture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/services/fake_services.h"

namespace settings {
namespace {

using ::testing::ElementsAre;

// A standard page as it opens with the default settings: 15 minutes, alarms
// at 60, 30 and 5 seconds, the time limit and the three alarms on.
PageValues default_page() {
  // Text2[2] is the minutes box and Text2[3] the seconds box; the three alarms stand in Text2[4]
  // to Text2[6].
  PageValues p;
  const char* text2[8] = {"", "0", "15", "0", "60", "30", "5", "0"};
  for (int i = 0; i < 8; ++i) p.Text2[i] = text2[i];
  // Index 1 is the time limit and 2 to 4 are the alarms, so the loop leaves entry 0 alone.
  for (int i = 1; i <= 4; ++i) p.Check2[i] = 1;
  p.Check3[0] = p.Check3[4] = 1;
  p.Check4[1] = p.Check4[5] = 1;
  p.Option1[0] = p.Option1[4] = true;
  p.Combo1 = 0;
  p.Combo2 = 0;
  p.Combo3 = 2;
  p.Combo5 = 0;
  p.Combo6 = 8;
  p.Combo7 = 1;
  p.Combo4 = "Arial Black";
  p.Text1[2] = "二次";
  p.Text1[3] = "01.gif";
  p.Text1[4] = "3";
  p.Text1[5] = "";
  p.Text1_5_BackColor = -2147483643;
  p.Text1[6] = "30";
  p.Text1_7_BackColor = 255;
  p.Text1_8_BackColor = 16711680;
  const char* sounds[5] = {"start.wav", "ding.wav", "ding.wav", "ding.wav", "Timeout.wav"};
  for (int i = 0; i < 5; ++i) p.Text4[i] = sounds[i];
  p.Text5[0] = "演讲";
  p.Text5[1] = "提示";
  p.Text5[2] = "时间到";
  return p;
}

class CaptureTest : public ::testing::Test {
 protected:
  Capture capture(const PageValues& p) { return capture_page(s, p, record); }
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const auto& c : s.fake_message_boxes().calls()) out.push_back(c.text);
    return out;
  }
  platform::FakeServices s{false};
  common::ClockSettings record;
};

TEST_F(CaptureTest, TakesThePageAsItStands) {
  ASSERT_EQ(capture(default_page()), Capture::captured);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(record.Time_all.seconds_of_day(), 900);
  EXPECT_EQ(record.Time_one, 60);
  EXPECT_EQ(record.Time_three, 5);
  // The ones at offsets 0 to 3 are Check2[1] to [4], those at 11 and 15 are Check3[0] and [4],
  // those at 20 and 24 are Check4[1] and [5]; the last character belongs to Check5.
  EXPECT_EQ(record.checkvalue, "11110000000100010000100010");
  EXPECT_EQ(record.checkvalue.size(), 26u);
  EXPECT_EQ(record.optvalue, "10001");
  EXPECT_EQ(record.Fontselect, "210081");
  EXPECT_EQ(record.picturename, "\\-2147483643");
  EXPECT_EQ(record.startcolor, "255");
  EXPECT_EQ(record.endcolor, "16711680");
  EXPECT_EQ(record.tellsoundname, "start.wav\\ding.wav\\ding.wav\\ding.wav\\Timeout.wav");
  EXPECT_EQ(record.clockFont, "Arial Black");
  EXPECT_EQ(record.secondtimer, "二次");
  EXPECT_EQ(record.tellShowtime, 3);
  EXPECT_EQ(record.pichigh, 30);
}

TEST_F(CaptureTest, PagesDifferInHideTimeAndFont) {
  PageValues p = default_page();
  p.Check5 = 1;
  p.Combo4 = "LCD数码";
  ASSERT_EQ(capture(p), Capture::captured);
  EXPECT_EQ(record.checkvalue.back(), '1');
  EXPECT_EQ(record.clockFont, "DS-Digital");
  // Check5 is still 1 here: off a standard page the last character is 0 all the same, and the same
  // font choice gives another face.
  p.standard = false;
  ASSERT_EQ(capture(p), Capture::captured);
  EXPECT_EQ(record.checkvalue.back(), '0');
  EXPECT_EQ(record.clockFont, "Trebuchet MS");
}

TEST_F(CaptureTest, AListWithoutSelectionGivesItsFirstEntry) {
  PageValues p = default_page();
  p.Combo1 = p.Combo2 = p.Combo3 = p.Combo5 = p.Combo6 = p.Combo7 = -1;
  ASSERT_EQ(capture(p), Capture::captured);
  EXPECT_EQ(record.EndEvent, 0);
  EXPECT_EQ(record.tellShowPos, 0);
  EXPECT_EQ(record.Fontselect, "010000");
}

struct DurationCase {
  const char* what;
  const char* total_minutes;  // minutes box; hours and seconds 0
  const char* total_seconds;
  const char* alarms[3];
  int ticked[4];
  Capture result;
  std::vector<std::string> messages;
};

TEST_F(CaptureTest, DurationTestsFollowTheTickedAlarms) {
  // With 5 minutes, 300 seconds, an alarm at 290 leaves exactly 10 and passes, while 291 leaves 9
  // and is refused. Alarm 3 is compared with alarm 1 even when it is unticked. The case with 295
  // and 2 breaks two rules and gets both boxes. With the limit off, equal alarms and a 2-second
  // total pass.
  const DurationCase cases[] = {
      {"limit off: no test", "0", "2", {"30", "30", "30"}, {0, 1, 1, 1}, Capture::captured, {}},
      {"equal alarms, one unticked", "5", "0", {"30", "20", "30"}, {1, 1, 1, 0}, Capture::refused,
       {"报警1和报警3设置时长不能相同，请修改"}},
      {"gap of exactly 10", "5", "0", {"290", "20", "10"}, {1, 1, 0, 0}, Capture::captured, {}},
      {"gap of 9", "5", "0", {"291", "20", "10"}, {1, 1, 0, 0}, Capture::refused,
       {"计时时长要比\r\r报警1\r\r多10秒以上，请修改再保存"}},
      {"gap and last alarm", "5", "0", {"295", "100", "2"}, {1, 1, 0, 1}, Capture::refused,
       {"计时时长要比\r\r报警1\r\r多10秒以上，请修改再保存", "报警3设定时长要在3秒以上，请修改再保存"}},
      {"total alone at 2 s", "0", "2", {"60", "30", "5"}, {1, 0, 0, 0}, Capture::captured, {}},
      {"empty alarm box", "5", "0", {"", "30", "5"}, {1, 1, 1, 1}, Capture::failed, {}},
      {"letters in a box", "5", "x", {"60", "30", "5"}, {1, 1, 1, 1}, Capture::failed, {}},
  };
  for (const DurationCase& k : cases) {
    SCOPED_TRACE(k.what);
    s.fake_message_boxes().clear();
    PageValues p = default_page();
    p.Text2[2] = k.total_minutes;
    p.Text2[3] = k.total_seconds;
    for (int i = 0; i < 3; ++i) p.Text2[4 + i] = k.alarms[i];
    for (int i = 0; i < 4; ++i) p.Check2[i + 1] = k.ticked[i];
    EXPECT_EQ(capture(p), k.result);
    EXPECT_EQ(messages(), k.messages);
  }
}

}  // namespace
}  // namespace settings
