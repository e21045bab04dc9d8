/*
 * Drives the about form's switches and its update check through the controls themselves, then
 * reads the effects back from the registry, the hint label, the launcher, the log and the message
 * boxes. The object `s` from the shell fixture holds the fakes, so a test arranges them first,
 * changes a control, and inspects them afterwards. The update tests reuse the same start-up and
 * add a configuration file and a canned web page, both of which must be in place before the check
 * is run.
 */
#include "settings/Frm_about.h"

#include <gtest/gtest.h>

#include <fstream>

#include "settings/mod_Setting.h"
#include "shell_fixture.h"

namespace settings {
namespace {

using testing::ShellTest;

class OptionsTest : public ShellTest {
 protected:
  // The emergency switch tests expect a launch of this program, so the fake launcher is told about
  // it for every test, including those of the derived fixture.
  void SetUp() override {
    start();
    s.fake_launcher().add_program("tavrel");
  }
};

TEST_F(OptionsTest, SwitchesAreStoredTheMomentTheyAreClicked) {
  // Saving the defaults first gives the checkvalue string a known starting point, which the
  // comparison of the whole string at the end depends on.
  ASSERT_TRUE(settings::save_all_settings(s, load_defaults()));
  about().Check1[4].set_value(1);
  EXPECT_EQ(velmora("HideTaskbar"), "1");
  EXPECT_EQ(about().Label5.caption(), "选中：任务栏幻灯片演示时自动隐藏，退出演示自动显示");
  EXPECT_TRUE(about().Label5.visible());
  s.advance(5000);
  EXPECT_FALSE(about().Label5.visible()) << "the hint goes after five seconds";
  about().Check1[0].set_value(0);
  EXPECT_EQ(velmora("checkvalue"), "01110000011011111111111110");
}

// The three modes do not yield to each other evenly. Emergency (3) refuses meeting (1) but, when
// switched on later, turns it off. Meeting turns smart timing (2) off, while smart timing is
// refused as long as meeting is on. A refused box springs back to 0.
TEST_F(OptionsTest, MeetingEmergencyAndSmartTimingKeepApart) {
  about().Check1[3].set_value(1);
  ASSERT_EQ(s.fake_launcher().starts.size(), 1u) << "emergency mode starts the clock";
  EXPECT_EQ(s.fake_launcher().starts[0].program.filename(), "tavrel");
  EXPECT_TRUE(s.fake_launcher().starts[0].args.empty());

  about().Check1[1].set_value(1);
  EXPECT_EQ(about().Check1[1].value(), 0);
  EXPECT_EQ(velmora("meeting"), "0");
  EXPECT_EQ(about().Label5.caption(), "应急模式不支持会议计时，使用会议计时请先取消应急模式");

  about().Check1[3].set_value(0);
  about().Check1[2].set_value(1);
  EXPECT_EQ(velmora("AImode"), "1");
  about().Check1[1].set_value(1);
  EXPECT_EQ(about().Check1[2].value(), 0);
  EXPECT_EQ(velmora("AImode"), "0");
  EXPECT_EQ(velmora("meeting"), "1");
  EXPECT_EQ(about().Label5.caption(), "会议模式:选中演示第二个PPT才计时;不选第一个PPT就计时");

  about().Check1[2].set_value(1);
  EXPECT_EQ(about().Check1[2].value(), 0);
  EXPECT_EQ(about().Label5.caption(), "会议模式不支持智能计时，智能计时请先取消会议模式");

  about().Check1[3].set_value(1);
  EXPECT_EQ(about().Check1[1].value(), 0);
  EXPECT_EQ(velmora("meeting"), "0");
  // The launcher's list is cumulative: one start from each time emergency went on, and none from
  // the meeting or smart timing clicks between them.
  EXPECT_EQ(s.fake_launcher().starts.size(), 2u);
}

TEST_F(OptionsTest, EmergencyOffClearsTheShowOnlyWithoutAPresentationProgram) {
  about().Check1[3].set_value(1);
  for (bool powerpoint_open : {true, false}) {
    SCOPED_TRACE(powerpoint_open);
    // The values are stored anew in each pass, so a deletion or rewrite in one pass cannot decide
    // the result of the next.
    for (const char* name : {"clockopen", "timershow", "time", "exitpptpd", "pptname"}) store("HKCU\\Velmora\\" + std::string(name), std::string("1"));
    platform::desktop::WindowId window = 0;
    if (powerpoint_open) {
      window = s.fake_desktop().add_window({.class_name = "PPTFrameClass", .title = "deck.pptx - PowerPoint", .visible = true});
    }
    about().Check1[3].set_value(0);
    EXPECT_EQ(velmora("clockopen"), powerpoint_open ? "1" : "<missing>");
    EXPECT_EQ(velmora("pptname"), powerpoint_open ? "1" : "<missing>");
    if (powerpoint_open) {
      // Prepares the second pass: the presentation window goes away, and emergency is switched on
      // again so that the next set_value(0) is a real change from on to off.
      s.fake_desktop().remove_window(window);
      about().Check1[3].set_value(1);
    }
  }
}

TEST_F(OptionsTest, AShortCheckvalueRestoresTheRecordOnTheNextClick) {
  s.registry().set_shell_failing(true);
  // Plants a record of only four characters; the assertion makes sure it was really written before
  // the click that has to cope with it.
  ASSERT_EQ(common::reg_write(s.registry(), common::kHkcu, common::kVelmora, "checkvalue", std::string("1111"), 1), 0);
  about().Check1[4].set_value(1);
  s.registry().set_shell_failing(false);
  ClockSettings stored;
  settings::load_all_settings(s, stored);
  EXPECT_EQ(stored, [] {
    ClockSettings r = restore_defaults();
    return r;
  }());
  // Restoring the record does not swallow the click that triggered it: the switch's own value is
  // stored as well.
  EXPECT_EQ(velmora("HideTaskbar"), "1");
}

// StartWithBlank follows the switch and the other two values are its inverse, so on gives 1, 0, 0
// and off gives 0, 1, 1.
TEST_F(OptionsTest, WpsSwitchWritesItsStartOptions) {
  const std::string key = "HKCU\\Software\\kingsoft\\Office\\6.0\\common\\wpshomeoptions\\";
  about().Check1[5].set_value(1);
  EXPECT_EQ(text(key + "StartWithBlank"), "1");
  EXPECT_EQ(text(key + "StartWithHome"), "0");
  EXPECT_EQ(text(key + "StartWithType"), "0");
  about().Check1[5].set_value(0);
  EXPECT_EQ(text(key + "StartWithBlank"), "0");
  EXPECT_EQ(text(key + "StartWithHome"), "1");
  EXPECT_EQ(text(key + "StartWithType"), "1");
}

TEST_F(OptionsTest, WpsStartOptionsThatNeitherPathWritesAreLogged) {
  // Without the scripting host the key is not made, so the API writes find
  // no key to write under.
  s.registry().set_shell_failing(true);
  about().Check1[5].set_value(1);
  // Each value gets its own warning, so a failure on the first must not keep the other two from
  // being tried.
  for (const char* name : {"StartWithBlank", "StartWithHome", "StartWithType"}) {
    EXPECT_TRUE(s.fake_log().contains("WPS start option " + std::string(name) + " not written (status 2)",
                                      platform::log::Level::warning))
        << name;
  }
}

TEST_F(OptionsTest, ActivationPicksUpSwitchesOtherProgramsChanged) {
  ASSERT_TRUE(settings::save_all_settings(s, load_defaults()));
  for (const char* mode : {"meeting", "AImode", "handmode", "HideTaskbar", "wpsmbopen"}) {
    store("HKCU\\Velmora\\" + std::string(mode), std::int32_t{0}, "REG_DWORD");
  }
  // Changes the registry without touching the control, as another program would. Only this one of
  // the five values differs from 0.
  store("HKCU\\Velmora\\HideTaskbar", std::int32_t{1}, "REG_DWORD");
  // A bare form stands in for page 4, since the test needs only a page that opens and closes. The
  // box still shows 0 while that page is open and picks up the stored 1 once it is unloaded.
  main().set_page(4, [](Frm_set_center& m) { return std::make_unique<platform::forms::Form>(m.toolkit(), "Frm_hudong"); });
  click(4);
  EXPECT_EQ(about().Check1[4].value(), 0);
  main().page(4)->unload();
  EXPECT_EQ(about().Check1[4].value(), 1);
}

class UpdateCheckTest : public OptionsTest {
 protected:
  void configure(const std::string& url) {
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // check is clicked. Opening it also truncates it, so a second call replaces the earlier
    // address.
    std::ofstream(s.install_file("Config.ini")) << "[Configs]\n检查更新网址=" << url << "\n联网检测主机=probe.example.org\n";
  }
  void answer(const std::string& body) {
    platform::net::HttpResponse r;
    r.ok = true;
    r.status = 200;
    r.body = body;
    // Assigning the whole map drops earlier answers, leaving this one address as the only one with
    // a page.
    s.fake_net().answers = {{"https://update.example.org/", r}};
  }
  // Returns the text and title of the single message box. Anything unexpected is folded into the
  // text instead, so a failed comparison shows what happened: two boxes give "<2 messages>" with
  // an empty title.
  std::pair<std::string, std::string> run() {
    s.fake_message_boxes().clear();
    about().Label15.on_click();
    const auto& calls = s.fake_message_boxes().calls();
    if (calls.size() != 1) return {"<" + std::to_string(calls.size()) + " messages>", ""};
    // Every answer of the check is a timed box with the question icon.
    if (calls[0].kind != platform::forms::FakeMessageBoxes::Kind::Timed ||
        calls[0].flags != platform::forms::kQuestion) {
      return {"<not a timed question box> " + calls[0].text, calls[0].title};
    }
    return {calls[0].text, calls[0].title};
  }
};

// Positions count characters, not bytes. In the first title the prefix up to the full-width colon
// takes 12, so 13 to 16 hold "9.5." and the message shows 9.5 without the trailing dot. A title
// too short to reach them counts as up to date, whereas a page with no title is reported as a busy
// network.
TEST_F(UpdateCheckTest, TellsWhatTheUpdatePageSays) {
  configure("https://update.example.org/");
  struct Case {
    const char* body;
    const char* text;
    const char* title;
  };
  // The version stands at characters 13 to 16 of the page's title.
  const Case cases[] = {
      {"<html><title>Zorvia演示计时器：9.5.1 版</title>", "发现新版本9.5，请到官方网站下载更新", "程序更新提醒"},
      {"<html><title>Zorvia演示计时器：9.4 版</title>", "已经是最新版本", "Zorvia"},
      {"<title>短标题</title>", "已经是最新版本", "Zorvia"},
      {"<html>no title</html>", "网络繁忙，请稍后再试", "Zorvia"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    answer(c.body);
    EXPECT_EQ(run(), (std::pair<std::string, std::string>{c.text, c.title}));
  }
  EXPECT_EQ(s.fake_net().probed.back(), "probe.example.org:443");
}

TEST_F(UpdateCheckTest, NoNetworkOrNoAddressIsReported) {
  configure("https://update.example.org/");
  s.fake_net().reachable = false;
  EXPECT_EQ(run().first, "网络繁忙或未联网，请稍后再试");
  // The probe comes first: when it fails, the update page is not requested at all.
  EXPECT_TRUE(s.fake_net().requested.empty());
  // No answer was set in this test, so the probe now succeeds but the page request fails, which
  // gives a different text from being offline.
  s.fake_net().reachable = true;
  EXPECT_EQ(run().first, "网络繁忙，请稍后再试") << "the page does not answer";
  configure("");
  EXPECT_EQ(run().first, "网络繁忙，请稍后再试");
}

}  // namespace
}  // namespace settings
