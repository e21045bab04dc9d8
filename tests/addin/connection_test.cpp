// Connection and disconnection on the three host paths: what is written,
// which items appear, what an unsupported version or the 64-bit edition
// changes, and what a disconnection removes.

#include "addin_fixture.h"

namespace addin_test {
namespace {

// Drives the add-in through connecting and disconnecting against an in-memory host, then reads
// back the stored values, the command bar items, the message boxes and the started programs.
// Stored values that stand for an earlier run or for another edition are set before the call that
// is to react to them. The parameterised suites run one body over a table of host paths, so a
// change to one path shows as one failing row. Items are counted by caption, on the bar itself and
// one popup level down, which tells a missing item from a doubled one.
int items(office::HostModel& app, std::string_view bar, std::string_view caption) {
  int n = 0;
  for (const auto& b : app.bars().bars()) {
    // Several bars can carry the same name, so the search goes on past the first match and the
    // count is a sum over all of them.
    if (b->Name() != bar) continue;
    for (const auto& c : b->controls().items()) {
      if (c->Caption() == caption) ++n;
      if (auto* popup = c->popup_controls()) {
        // The comparison adds 0 or 1. A popup inside a popup is not searched.
        for (const auto& inner : popup->items()) n += inner->Caption() == caption;
      }
    }
  }
  return n;
}

// One row per host and version. menu_items is an exact count, checked only when supported is true;
// message is compared only when it is false.
struct ConnectCase {
  const char* label;
  HostPath path;
  const char* version;
  bool supported;
  const char* message;  // shown when not supported
  int menu_items;       // "时钟设置" on "Menu Bar"
};

class Connection : public AddinTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(Connection, WritesDllnameAddsItemsAndStartsTheClockOrRefuses) {
  const auto& c = GetParam();
  add_program("tavrel");
  set("exitpptpd", 1);
  set("pptname", std::string("old.pptx"));
  connect(c.path, c.version);

  // Checked before the branch: dllname is written for a refused version as well.
  EXPECT_EQ(text("dllname"), "32");
  auto& app = host->app();
  const auto& boxes = s.fake_message_boxes().calls();
  if (c.supported) {
    EXPECT_TRUE(boxes.empty());
    // At least one, not exactly one, because each bar named "Slide Show" may hold its own button.
    EXPECT_GE(items(app, "Slide Show", "显示Zorvia"), 1);
    EXPECT_EQ(items(app, "Menu Bar", "时钟设置"), c.menu_items);
    EXPECT_EQ(started(), std::vector<std::string>{"tavrel"});
    // The removal before adding clears a previous run's show flags.
    EXPECT_FALSE(text("exitpptpd"));
    EXPECT_FALSE(text("pptname"));
  } else {
    // Ends the test here if the count is wrong, so that boxes[0] below is never read from an empty
    // list.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.message);
    EXPECT_EQ(boxes[0].title, "Zorvia");
    EXPECT_EQ(items(app, "Slide Show", "显示Zorvia"), 0);
    EXPECT_TRUE(started().empty());
  }
  // The hidden form and the sink exist either way: a show is published.
  open();
  host->app().ActivePresentation().Run();
  EXPECT_EQ(text("handname"), "talk.pptx");

  // The items are looked for on bars 1 to 95 and on bars that lack them,
  // by design: the misses are no failure, and leave no line, nor a count
  // when the program ends.
  disconnect();
  // Comes before the lines are read, so that a count of repeated lines would be judged along with
  // the rest.
  s.fake_log().write_repeats();
  for (const auto& line : s.fake_log().lines()) {
    EXPECT_LT(line.level, platform::log::Level::warning) << line.text;
  }
}

// The lowest accepted version depends on the path: 11.0 connects under PowerPoint but is refused
// under WPS 9, with a different text. Where connection succeeds, the settings item reaches the
// menu bar only for PowerPoint 11 and WPS 8.
INSTANTIATE_TEST_SUITE_P(
    Paths, Connection,
    ::testing::Values(ConnectCase{"PowerPoint16", HostPath::powerpoint, "16.0", true, "", 0},
                      ConnectCase{"PowerPoint11", HostPath::powerpoint, "11.0", true, "", 1},
                      ConnectCase{"PowerPoint9", HostPath::powerpoint, "9.0", false, "不支持该版本，请与作者联系", 0},
                      ConnectCase{"WPS9", HostPath::wps9, "12.0", true, "", 0},
                      ConnectCase{"WPS9Old", HostPath::wps9, "11.0", false, "不支持该版本WPS，请升级或与作者联系", 0},
                      ConnectCase{"WPS8", HostPath::wps8, "", true, "", 1}),
    [](const auto& param_info) { return std::string(param_info.param.label); });

// The items are found by walking the bars as a user would see them, then clicked through the host,
// so the test covers the wiring from the item to its action and not just the item's presence.
TEST_F(AddinTest, PowerPoint11PutsTheSettingsItemIntoTheSlideShowMenuAndClicksReachTheirActions) {
  add_program("tavrel");
  connect(HostPath::powerpoint, "11.0");
  auto& app = host->app();
  office::BarControl* show = nullptr;
  office::BarControl* menu = nullptr;
  for (const auto& b : app.bars().bars()) {
    for (const auto& c : b->controls().items()) {
      // Plain pointers into controls the bars own. With several matching bars the last one wins,
      // which is enough for one click.
      if (b->Name() == "Slide Show" && c->Caption() == "显示Zorvia") show = c.get();
      if (auto* popup = c->popup_controls(); popup && c->Caption() == "幻灯片放映(&D)") {
        for (const auto& inner : popup->items()) {
          if (inner->Caption() == "时钟设置") menu = inner.get();
        }
      }
    }
  }
  ASSERT_TRUE(show && menu);
  EXPECT_EQ(menu->Parameter(), "clock_setting");
  EXPECT_EQ(menu->FaceId(), 33);
  EXPECT_TRUE(menu->Temporary());
  EXPECT_EQ(show->Parameter(), "showtime");
  EXPECT_EQ(show->Tag(), "time_check");

  // The settings program's folder and file, so the launcher starts it.
  add_program("Mernoc");
  set("pathget", s.install_folder().string());
  app.click(*menu);
  // Looks at the last start only, since the clock was already started by the connection.
  EXPECT_EQ(started().back(), "Mernoc");
  // The clock holds its lock: showbutton asks it to show itself.
  s.fake_locks().set_running("tavrel", true);
  app.click(*show);
  EXPECT_EQ(text("timershow"), "True");

  disconnect();
  // Counted afresh from the bars; the pointers taken above are not used once the items are
  // removed.
  EXPECT_EQ(items(app, "Slide Show", "显示Zorvia"), 0);
  EXPECT_EQ(items(app, "Menu Bar", "时钟设置"), 0);
}

// A manifest together with LoadBehavior 3 makes the add-in stand back. The next test changes only
// the 3 to a 2 and the add-in connects.
TEST_F(AddinTest, TheSixtyFourBitEditionKeepsThePowerPointPathPassive) {
  // The clock is installed, so an empty list of starts means the add-in held back and not that the
  // program was missing.
  add_program("tavrel");
  set("Manifest", std::string("file:///x/Quorin64.vsto"), quorin::kQuorin64Key);
  set("LoadBehavior", 3, quorin::kQuorin64Key);
  set("clockopen", std::string("True"));
  connect(HostPath::powerpoint, "16.0");
  EXPECT_EQ(text("dllname"), "32");
  EXPECT_TRUE(started().empty());
  // Null means that the connection made no form, which is why the show run below publishes
  // nothing.
  EXPECT_EQ(m->existing_form(quorin::FormKind::tixing), nullptr);
  EXPECT_EQ(quorin32->GetCustomUI("x"), "");
  open();
  host->app().ActivePresentation().Run();
  EXPECT_FALSE(text("handname"));
  disconnect();
  // A passive add-in removes no run values when it disconnects; an active one deletes clockopen
  // unless handmode is set.
  EXPECT_EQ(text("clockopen"), "True");
}

TEST_F(AddinTest, TheSixtyFourBitEditionNotLoadingAtStartLetsTheAddinConnect) {
  add_program("tavrel");
  set("Manifest", std::string("file:///x/Quorin64.vsto"), quorin::kQuorin64Key);
  set("LoadBehavior", 2, quorin::kQuorin64Key);
  connect(HostPath::powerpoint, "16.0");
  EXPECT_EQ(started(), std::vector<std::string>{"tavrel"});
  EXPECT_NE(quorin32->GetCustomUI("x"), "");
}

// The folder name is matched by case: "/opt/wps office" leads to the PowerPoint form and not to
// the WPS 9 form.
TEST_F(AddinTest, AHostPathWithLowerCaseWpsTakesThePowerPointPath) {
  office::HostConfig config{HostPath::powerpoint, "16.0", "/opt/wps office"};
  host = std::make_unique<office::MemoryHost>(config, &running);
  path = HostPath::powerpoint;
  auto q = std::make_unique<quorin::Quorin32>(m);
  q->OnConnection(host->app(), office::ConnectMode::startup, {"Quorin.Quorin32", ""});
  EXPECT_NE(m->existing_form(quorin::FormKind::tixing), nullptr);
  EXPECT_EQ(m->existing_form(quorin::FormKind::tixing_v9), nullptr);
  // The fixture takes ownership, so the add-in lives on after this body ends.
  addin = std::move(q);
}

// A handmode of 0 lets the disconnection delete the run values; the rows with 1 expect them to be
// kept.
struct DisconnectCase {
  const char* label;
  HostPath path;
  int handmode;
};

class Disconnection : public AddinTest, public ::testing::WithParamInterface<DisconnectCase> {};

TEST_P(Disconnection, RemovesTheRunValuesUnlessEmergencyModeKeepsThem) {
  const auto& c = GetParam();
  // handmode is set after this call and still decides the outcome, so it is read at disconnection.
  connect(c.path);
  set("handmode", c.handmode);
  for (auto name : {"clockopen", "exitpptpd", "exitpagepd", "pptname", "timershow", "timerpause", "time"}) {
    set(name, std::string("1"));
  }
  disconnect();
  const bool kept = c.handmode != 0;
  EXPECT_EQ(text("clockopen").has_value(), kept);
  EXPECT_EQ(text("timershow").has_value(), kept);
  EXPECT_EQ(text("time").has_value(), kept);
  // The item removal clears the show flags on the ribbon paths anyway;
  // WPS 8 removes nothing of its items.
  const bool flags_kept = kept && c.path == HostPath::wps8;
  EXPECT_EQ(text("pptname").has_value(), flags_kept);
  if (c.path == HostPath::wps8) {
    int left = 0;
    for (const auto& b : host->app().bars().bars()) {
      for (const auto& ctl : b->controls().items()) left += ctl->Caption() == "显示Zorvia";
    }
    EXPECT_GE(left, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, Disconnection,
                         ::testing::Values(DisconnectCase{"PowerPoint", HostPath::powerpoint, 0},
                                           DisconnectCase{"PowerPointEmergency", HostPath::powerpoint, 1},
                                           DisconnectCase{"WPS9", HostPath::wps9, 0},
                                           DisconnectCase{"WPS9Emergency", HostPath::wps9, 1},
                                           DisconnectCase{"WPS8", HostPath::wps8, 0},
                                           DisconnectCase{"WPS8Emergency", HostPath::wps8, 1}),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

TEST_F(AddinTest, ASecondWps8ConnectionReplacesTheOldShowButtonsButKeepsTheOldMenuItem) {
  connect(HostPath::wps8);
  disconnect();
  // A second add-in object meets the same host, whose bars still hold what the first one left
  // behind.
  auto q = std::make_unique<quorin::WPSV8>(m);
  q->OnConnection(host->app(), office::ConnectMode::startup, {"Quorin.WPSV8", ""});
  int show = 0, menu = 0;
  for (const auto& b : host->app().bars().bars()) {
    for (const auto& ctl : b->controls().items()) {
      show += ctl->Caption() == "显示Zorvia";
      // Only controls directly on a bar are counted here, so the WPS 8 settings item has to sit on
      // the bar itself and not in a popup.
      menu += ctl->Caption() == "时钟设置";
    }
  }
  int slide_show_bars = 0;
  for (const auto& b : host->app().bars().bars()) slide_show_bars += b->Name() == "Slide Show";
  // One button per "Slide Show" bar after two connections: old ones were replaced, not added to.
  EXPECT_EQ(show, slide_show_bars);
  // One settings item from each of the two connections.
  EXPECT_EQ(menu, 2);
  // q is local and is not handed to the fixture, so it is disconnected here, before it is
  // destroyed.
  q->OnDisconnection(office::RemoveMode::host_shutdown);
}

}  // namespace
}  // namespace addin_test
