// The interactive-timer page on fake services: loading the five presets,
// the order check, the save with its read-back, the number boxes and the
// sound picker.

#include "settings/Frm_hudong.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include <filesystem>
#include <fstream>

#include "common/iniset.h"
#include "settings/settings_entry.h"
#include "shell_fixture.h"
#include "tests/support/file_bytes.h"

namespace settings {
namespace {

namespace forms = platform::forms;
using testing::ShellTest;

class HudongPageTest : public ShellTest {
 protected:
  void SetUp() override {
    start();
    main().set_page(4, [](Frm_set_center& m) { return std::make_unique<Frm_hudong>(m); });
  }

  void write_time_data(const std::string& text) {
    std::ofstream(s.install_file("TimeData.db"), std::ios::binary) << text;
  }
  std::string time_data() {
    return zorvia::test::file_bytes(s.install_file("TimeData.db"));
  }
  Frm_hudong& open() {
    click(4);
    auto* page = dynamic_cast<Frm_hudong*>(main().page(4));
    EXPECT_NE(page, nullptr);
    EXPECT_TRUE(page->loaded());
    return *page;
  }
  std::string ini(int n, const char* key) {
    return common::ini_access(s, "readpart", common::kTimeData, "hudongset" + std::to_string(n), key, "<none>");
  }
};

TEST_F(HudongPageTest, OpensWithTheDefaultsWithoutStoredPresets) {
  Frm_hudong& p = open();
  EXPECT_EQ(p.caption(), "互动计时");
  for (int k = 0; k <= 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(p.Text1[4 * k].text(), std::to_string(k + 1));
    EXPECT_EQ(p.Text1[4 * k + 1].text(), "0");
    EXPECT_EQ(p.Text1[4 * k + 2].text(), "5");
    EXPECT_EQ(p.Text1[4 * k + 3].text(), "alarm.wav");
    EXPECT_EQ(p.Check1[4 * k].value(), 0);
    EXPECT_EQ(p.Check1[4 * k + 1].value(), 1);
    EXPECT_EQ(p.Check1[4 * k + 2].value(), 0);
    EXPECT_EQ(p.Check1[4 * k + 3].value(), 1);
    // Only the row switch is usable while the preset is not offered.
    EXPECT_TRUE(p.Check1[4 * k].enabled());
    for (int j = 1; j <= 3; ++j) EXPECT_FALSE(p.Check1[4 * k + j].enabled());
    for (int j = 0; j <= 3; ++j) EXPECT_FALSE(p.Text1[4 * k + j].enabled());
    EXPECT_FALSE(p.Command1[k].enabled());
  }
  EXPECT_EQ(p.Check1[20].value(), 1);
  EXPECT_EQ(p.Combo1.text(), "Trebuchet MS");
  EXPECT_EQ(p.Combo2.text(), "200");
  EXPECT_EQ(p.Combo2.list_count(), 31);
  EXPECT_EQ(p.Combo3.text(), "粉色");
}

TEST_F(HudongPageTest, LoadsStoredPresetsAndRefusesOutOfRangeNumbers) {
  write_time_data(
      "[hudongset1]\r\nid=1\r\nsname=0:07:05\r\ncheckvalue=10100\r\nTtime=75\r\nFontselect=x\\1\\1\r\n"
      "soundname=  bell.wav  \r\n"
      "[hudongset5]\r\nsname=broken\r\ncheckvalue=1x110\r\nFontselect=Trebuchet MS\\405\\2\r\n");
  Frm_hudong& p = open();
  EXPECT_EQ(p.Text1[0].text(), "7");
  EXPECT_EQ(p.Text1[1].text(), "5");
  // 75 is out of range: message while the page opens, and the box shows 0.
  EXPECT_EQ(p.Text1[2].text(), "0");
  ASSERT_FALSE(message_texts().empty());
  EXPECT_EQ(message_texts()[0], "取值范围0-59之间");
  EXPECT_EQ(p.Text1[3].text(), "bell.wav");
  EXPECT_EQ(p.Check1[0].value(), 1);
  EXPECT_EQ(p.Check1[1].value(), 0);
  EXPECT_EQ(p.Check1[2].value(), 1);
  EXPECT_TRUE(p.Text1[2].enabled());
  // Preset 5: a duration without fields keeps the boxes' state, a flag that
  // is no digit keeps its box; its display setting is the shared one.
  EXPECT_EQ(p.Text1[16].text(), "");
  EXPECT_EQ(p.Check1[16].value(), 1);
  EXPECT_EQ(p.Check1[17].value(), 0);
  EXPECT_EQ(p.Combo2.text(), "100");
  EXPECT_EQ(p.Combo3.text(), "白色");
  EXPECT_EQ(p.Check1[20].value(), 0);
}

TEST_F(HudongPageTest, TheDigitalFontIsShownAndStoredUnderItsOwnName) {
  write_time_data("[hudongset5]\r\nFontselect=DS-Digital\\150\\2\r\n");
  Frm_hudong& p = open();
  if (p.Combo1.text() != "LCD数码") GTEST_SKIP() << "the seven-segment font is not installed here";
  EXPECT_EQ(p.Combo2.text(), "150");
  EXPECT_EQ(p.Combo3.text(), "白色");
  p.hd_apply();
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(ini(n, "Fontselect"), "DS-Digital\\150\\2") << n;
}

TEST_F(HudongPageTest, NumberBoxesKeepZeroToFiftyNine) {
  Frm_hudong& p = open();
  p.Check1[0].set_value(1);
  struct Case {
    const char* input;
    const char* shown;
    bool message;
  };
  const std::vector<Case> cases = {{"05", "5", false}, {"75", "0", true},  {"abc", "0", false},
                                   {"", "0", false},   {"-3", "0", true},  {"99999999999999999999", "0", true},
                                   {"59", "59", false}};
  for (int box : {0, 1, 2}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(box) + " " + c.input);
      s.fake_message_boxes().clear();
      p.Text1[box].set_text(c.input);
      EXPECT_EQ(p.Text1[box].text(), c.shown);
      EXPECT_EQ(message_texts().size(), c.message ? 1u : 0u);
      if (c.message) {
        EXPECT_EQ(s.fake_message_boxes().calls()[0].ms, 1000);
      }
    }
    int key = 'x';
    p.Text1[box].on_key_press(key);
    EXPECT_EQ(key, 0);
  }
  // The sound box takes any text.
  p.Text1[3].set_text("my sound.wav");
  EXPECT_EQ(p.Text1[3].text(), "my sound.wav");
}

TEST_F(HudongPageTest, TickAllAndClearAll) {
  Frm_hudong& p = open();
  p.Option1[0].set_value(true);
  for (int i = 0; i <= 20; ++i) EXPECT_EQ(p.Check1[i].value(), 1) << i;
  EXPECT_TRUE(p.Text1[5].enabled());
  p.Option1[1].set_value(true);
  for (int i = 0; i <= 20; ++i) {
    const bool start_by_itself = i % 4 == 1 && i < 20;
    EXPECT_EQ(p.Check1[i].value(), start_by_itself ? 1 : 0) << i;
  }
  EXPECT_FALSE(p.Text1[5].enabled());
}

TEST_F(HudongPageTest, OfferedPresetsMustGrowLonger) {
  struct Case {
    const char* name;
    std::array<int, 5> minutes;
    std::array<int, 5> offered;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"a gap over an unoffered preset", {5, 1, 3, 4, 5}, {1, 0, 1, 0, 0},
       {"互动一设定时长\r\r要比互动三时长\r\r短，请修改再保存"}},
      {"equal neighbours", {2, 2, 3, 4, 5}, {1, 1, 0, 0, 0}, {"互动一设定时长\r\r要比互动二时长\r\r短，请修改再保存"}},
      {"one pair out of order", {1, 3, 2, 4, 5}, {1, 1, 1, 1, 0},
       {"互动二设定时长\r\r要比互动三时长\r\r短，请修改再保存"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frm_hudong& p = open();
    for (int k = 0; k <= 4; ++k) {
      p.Check1[4 * k].set_value(c.offered[k]);
      p.Text1[4 * k].set_text(std::to_string(c.minutes[k]));
    }
    s.fake_message_boxes().clear();
    p.Cmd_OK.press();
    EXPECT_EQ(message_texts(), c.messages);
    for (const auto& call : s.fake_message_boxes().calls()) EXPECT_EQ(call.ms, 1300);
    EXPECT_TRUE(p.loaded());
    EXPECT_EQ(ini(1, "sname"), "<none>");
    EXPECT_EQ(velmora("hd_change"), "<missing>");
    p.Cmd_exit.press();
  }
}

TEST_F(HudongPageTest, SaveWritesAllFiveSectionsAndRaisesTheReloadFlag) {
  Frm_hudong& p = open();
  p.Check1[4].set_value(1);   // preset 2 offered
  p.Text1[4].set_text("12");  // 12:30
  p.Text1[5].set_text("30");
  p.Text1[6].set_text("9");
  p.Check1[6].set_value(1);
  p.Text1[7].set_text(" bell.wav ");
  p.Combo2.set_text("250");
  p.Combo3.set_list_index(1);
  p.Check1[20].set_value(0);
  p.Cmd_OK.press();

  EXPECT_FALSE(p.loaded());
  EXPECT_EQ(main().active_form(), &about());
  EXPECT_TRUE(message_texts().empty());
  EXPECT_EQ(velmora("hd_change"), "True");
  std::string expected;
  for (int n = 1; n <= 5; ++n) {
    const bool second = n == 2;
    expected += "[hudongset" + std::to_string(n) + "]\n";
    expected += "id=" + std::to_string(n) + "\n";
    expected += second ? "sname=0:12:30\n" : "sname=0:0" + std::to_string(n) + ":00\n";
    expected += second ? "checkvalue=11110\n" : "checkvalue=01010\n";
    expected += second ? "Ttime=9\n" : "Ttime=5\n";
    expected += "Fontselect=Trebuchet MS\\250\\1\n";
    expected += second ? "soundname=bell.wav\n" : "soundname=alarm.wav\n";
  }
  EXPECT_EQ(time_data(), expected);
}

TEST_F(HudongPageTest, AWriteThatDoesNotReadBackStopsTheSave) {
  Frm_hudong& p = open();
  p.hd_save(2, "0:02:00", "01011", 5, "Trebuchet MS\\200\\4", "alarm.wav");
  EXPECT_TRUE(p.hd_verify(2, "0:02:00", "01011", 5, "Trebuchet MS\\200\\4", "alarm.wav"));
  EXPECT_FALSE(p.hd_verify(2, "0:02:00", "01011", 6, "Trebuchet MS\\200\\4", "alarm.wav"));
  EXPECT_FALSE(p.hd_verify(2, "0:02:00", "01011", 5, "Trebuchet MS\\200\\4", "Alarm.wav"));
  EXPECT_FALSE(p.hd_verify(3, "0:02:00", "01011", 5, "Trebuchet MS\\200\\4", "alarm.wav"));

  // A TimeData.db that cannot be written (here a folder of that name): one
  // message naming the file, no sections, no flag, and the page stays open
  // with the user's entries.
  std::filesystem::remove(s.install_file("TimeData.db"));
  std::filesystem::create_directory(s.install_file("TimeData.db"));
  p.Cmd_OK.press();
  EXPECT_EQ(message_texts(), std::vector<std::string>{"文件不能写入，本次修改没有保存：\r\r" +
                                                      s.install_file("TimeData.db").string()});
  EXPECT_TRUE(std::filesystem::is_empty(s.install_file("TimeData.db")));
  EXPECT_EQ(velmora("hd_change"), "<missing>");
  EXPECT_TRUE(p.loaded());
}

TEST_F(HudongPageTest, SoundBoxesRefuseTheBackslash) {
  Frm_hudong& p = open();
  for (int k = 0; k <= 4; ++k) {
    s.fake_message_boxes().clear();
    p.Text1[4 * k + 3].set_text("my\\ding.wav");
    EXPECT_EQ(p.Text1[4 * k + 3].text(), "myding.wav");
    EXPECT_EQ(message_texts(), std::vector<std::string>{kNoBackslashInName});
  }
}

// A save killed at any moment leaves the five presets as they were or all
// as saved, never some of each. The page saves in a child process that is
// killed after a random delay spread over twice the time a whole save takes.
TEST_F(HudongPageTest, ASaveKilledAtAnyMomentLeavesAllFivePresetsOldOrAllNew) {
  std::string old_file;
  for (int n = 1; n <= 5; ++n) {
    old_file += "[hudongset" + std::to_string(n) + "]\nid=" + std::to_string(n) + "\nsname=0:0" + std::to_string(n) +
                ":00\ncheckvalue=01010\nTtime=5\nFontselect=Trebuchet MS\\200\\4\nsoundname=old" +
                std::to_string(n) + ".wav\n";
  }
  const auto ini_text = [&](int n, const char* key) { return ini(n, key); };
  Frm_hudong& p = open();
  // The new values: every preset offered, longer by a minute each, new sounds.
  for (int k = 0; k <= 4; ++k) {
    p.Check1[4 * k].set_value(1);
    p.Text1[4 * k].set_text(std::to_string(10 + k));
    p.Text1[4 * k + 3].set_text("new" + std::to_string(k + 1) + ".wav");
  }
  // The child stops itself before it saves, so the delay counts from the
  // save's start however long the fork took, and a kill after 0 us lands
  // before the save has begun. Without a kill (-1) the save runs to its end,
  // timed.
  const auto save_in_child = [&](long kill_after_us) {
    write_time_data(old_file);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::raise(SIGSTOP);
      p.Cmd_OK.press();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, WUNTRACED);
    const auto start = std::chrono::steady_clock::now();
    if (kill_after_us == 0) {
      ::kill(pid, SIGKILL);
    } else {
      ::kill(pid, SIGCONT);
      if (kill_after_us > 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(kill_after_us));
        ::kill(pid, SIGKILL);
      }
    }
    ::waitpid(pid, &status, 0);
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  };
  const long whole = static_cast<long>(save_in_child(-1));
  for (int n = 1; n <= 5; ++n) ASSERT_EQ(ini_text(n, "soundname"), "new" + std::to_string(n) + ".wav") << n;

  std::mt19937 random(20261215);
  std::uniform_int_distribution<long> delay(0, 2 * whole);
  int old_seen = 0;
  int new_seen = 0;
  // At least 60 kills; more while one end has not been seen (a loaded
  // machine stretches some saves past every delay, or none).
  for (int run = 0; run < 60 || ((old_seen == 0 || new_seen == 0) && run < 600); ++run) {
    const long after = delay(random);
    save_in_child(after);
    int news = 0;
    for (int n = 1; n <= 5; ++n) {
      const std::string sound = ini_text(n, "soundname");
      const bool is_new = sound == "new" + std::to_string(n) + ".wav";
      ASSERT_TRUE(is_new || sound == "old" + std::to_string(n) + ".wav") << sound;
      // Within a section too, the keys go together.
      EXPECT_EQ(ini_text(n, "sname"), is_new ? "0:" + std::to_string(9 + n) + ":00" : "0:0" + std::to_string(n) + ":00");
      news += is_new;
    }
    ASSERT_TRUE(news == 0 || news == 5) << news << " of 5 sections new after a kill at " << after << " us";
    (news == 5 ? new_seen : old_seen)++;
  }
  // The kills fell on both sides of the replacement: both ends were seen.
  EXPECT_GT(old_seen, 0) << "no kill came before the file was replaced (a whole save took " << whole << " us)";
  EXPECT_GT(new_seen, 0) << "no kill came after the file was replaced (a whole save took " << whole << " us)";
}

TEST_F(HudongPageTest, SoundPickerNamesTheFileOnceItIsInSounds) {
  Frm_hudong& p = open();
  p.Check1[0].set_value(1);
  const auto outside = s.install_folder().parent_path() / (s.install_folder().filename().string() + "-pick.wav");
  std::ofstream(outside, std::ios::binary) << "RIFF-pick";
  s.fake_dialogs().open_answers.push_back({outside.string()});
  p.Command1[0].press();
  std::filesystem::remove(outside);
  const std::string name = outside.filename().string();
  EXPECT_EQ(p.Text1[3].text(), name);
  EXPECT_TRUE(std::filesystem::exists(s.install_folder() / "sounds" / name));
  EXPECT_EQ(s.fake_dialogs().calls().back().request.filter, "声音文件(*.wav),*.mp3|*.wav;*.mp3");

  s.fake_dialogs().open_answers.push_back({(s.install_folder() / "gone.wav").string()});
  p.Command1[0].press();
  EXPECT_EQ(p.Text1[3].text(), "");
  EXPECT_EQ(message_texts().back(), "没有进行选择");
  p.Command1[0].press();
  EXPECT_EQ(message_texts().back(), "没有选择文件");
}

// Each row's sound picker refuses a picked name that holds "\": the row
// keeps its sound, and "应用" stores the five presets as they were.
TEST_F(HudongPageTest, APickedNameWithABackslashLeavesEveryRowAndTheStoredPresets) {
  Frm_hudong& first = open();
  for (int k = 0; k <= 4; ++k) {
    first.Check1[4 * k].set_value(1);
    first.Text1[4 * k + 3].set_text("row" + std::to_string(k) + ".wav");
  }
  first.Cmd_OK.press();
  const std::string stored = time_data();
  ASSERT_NE(stored.find("soundname=row4.wav"), std::string::npos) << stored;
  Frm_hudong& p = open();
  const auto split = s.install_folder().parent_path() / (s.install_folder().filename().string() + "-a\\b.wav");
  std::ofstream(split, std::ios::binary) << "RIFF-split";
  for (int k = 0; k <= 4; ++k) {
    SCOPED_TRACE(k);
    s.fake_message_boxes().clear();
    s.fake_dialogs().open_answers.push_back({split.string()});
    p.Command1[k].press();
    EXPECT_EQ(p.Text1[4 * k + 3].text(), "row" + std::to_string(k) + ".wav");
    EXPECT_EQ(message_texts(), std::vector<std::string>{kNoBackslashInName});
  }
  std::filesystem::remove(split);
  EXPECT_FALSE(std::filesystem::exists(s.install_folder() / "sounds" / split.filename()));
  p.Cmd_OK.press();
  EXPECT_EQ(time_data(), stored);
}

}  // namespace
}  // namespace settings
