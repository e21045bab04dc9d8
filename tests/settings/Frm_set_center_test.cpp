/*
 * Starts the settings program on fake services and drives its main window through clicks and
 * pointer moves. A click on a panel entry runs a built-in action such as help, or opens a page
 * made by the factory that a test registers with set_page. The tests then look at which form is
 * active and at what reached the fake launcher, message boxes and dialogs. Wherever main() and
 * about() are used, start() has to come first.
 */
#include "settings/Frm_set_center.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <QImage>

#include "platform/services/fake_services.h"
#include "settings/inteltime.h"
#include "shell_fixture.h"

namespace settings {
namespace {

namespace forms = platform::forms;
using testing::ShellTest;

// A page of a later part of the program, as it plugs itself in.
class StandInPage : public forms::Form {
 public:
  // The count lives in the object, so a page that was destroyed and built again reads 1, while one
  // object loaded twice would read 2.
  StandInPage(Frm_set_center& main, const char* name) : Form(main.toolkit(), name) {
    on_load = [this] { ++loads; };
  }
  int loads = 0;
  // No code here resets it on load, so an empty tag after reopening proves that a new object was
  // built.
  std::string tag;
};

using MainWindowTest = ShellTest;

TEST_F(MainWindowTest, ShowsThePanelWithTheOptionsPageFirst) {
  start();
  EXPECT_EQ(main().caption(), "时钟设置");
  EXPECT_EQ(main().width(), 8460);
  EXPECT_EQ(main().height(), 7545);
  const char* captions[] = {"随机抽签", "名单抽签", "标准设置", "精简设置", "互动计时", "单页计时", "计时统计",
                            "网络校时", "",         "帮助",     "在线支持", "程序修复", "安装VSTO版"};
  for (int i = 0; i <= 12; ++i) {
    EXPECT_EQ(main().Label1[i].caption(), captions[i]) << i;
    // Entries stand 580 apart but are 585 high, so neighbours overlap by 5. The last starts at 12
    // * 580 = 6960 and ends at 7545, the window height checked above.
    EXPECT_EQ(main().Image1[i].top(), i * 580) << i;
    EXPECT_EQ(main().Image1[i].height(), 585) << i;
  }
  EXPECT_FALSE(main().Image1[8].visible());
  EXPECT_EQ(main().Label1[12].fore_color(), 0x000000FFu);
  EXPECT_EQ(main().active_form(), &about());
  EXPECT_EQ(about().window_state(), 2);
  EXPECT_EQ(about().caption(), "说明9.4");
}

TEST_F(MainWindowTest, PlacementFollowsTheScreenWidth) {
  struct Case {
    int screen_px;
    double left;
  };
  // 1280 px: (19200 - 8460 - 6900) / 2 - 1000 = 920. 1000 px: below 1.
  // 8000 px: beyond a 16-bit place.
  for (const Case c : {Case{1280, 920}, Case{1000, 150}, Case{8000, 150}}) {
    SCOPED_TRACE(c.screen_px);
    platform::FakeServices fs{false};
    // The screen must be set before Main, because the window already has its place when Main
    // returns.
    fs.toolkit().set_screens({QRect(0, 0, c.screen_px, 800)});
    Program p;
    ASSERT_EQ(Main(fs, p), StartOutcome::shown);
    // For 1000 px the formula gives (15000 - 8460 - 6900) / 2 - 1000 = -1180 and for 8000 px
    // 51320, above 32767. Both end at the fallback of 150.
    EXPECT_EQ(p.window->left(), c.left);
    // (12000 - 7545) / 2 = 2227.5, and nearbyint rounds a half to the even neighbour, 2228.
    // Truncation would give 2227.
    EXPECT_EQ(p.window->top(), std::nearbyint((800 * 15 - 7545) / 2.0));
  }
}

TEST_F(MainWindowTest, HoverMarksFollowThePointer) {
  const auto res = s.install_folder() / "resources";
  std::filesystem::create_directories(res);
  for (auto [name, colour] : {std::pair{"panel.png", Qt::white}, std::pair{"panel_hover.png", Qt::yellow}}) {
    // At 15 twips a pixel, 39 pixels are the 585 twips of an entry's height.
    QImage face(87, 39, QImage::Format_RGB32);
    face.fill(colour);
    ASSERT_TRUE(face.save(QString::fromStdString((res / name).string())));
  }
  start();
  const auto& normal = main().Image2[1].picture().image();
  const auto& lit = main().Image2[2].picture().image();
  ASSERT_FALSE(normal.isNull()) << "the shipped panel pictures";
  ASSERT_NE(normal, lit);
  main().Image1[3].on_mouse_move(0, 0, 10, 10);
  // Comparing two booleans checks both directions: entry 3 is lit and the other twelve are not.
  for (int i = 0; i <= 12; ++i) EXPECT_EQ(main().Image1[i].picture().image() == lit, i == 3) << i;
  main().Picture1.on_mouse_move(0, 0, 10, 7000);
  for (int i = 0; i <= 12; ++i) EXPECT_EQ(main().Image1[i].picture().image(), normal) << i;
}

TEST_F(MainWindowTest, EntriesWithoutTheirPageDoNothing) {
  start();
  // Entries 7, 9 and 10 are left out because they act without a set_page call, as later tests
  // show.
  for (int entry : {0, 1, 2, 3, 4, 5, 6, 8, 13, -1}) {
    if (entry >= 0 && entry <= 12) click(entry);
    EXPECT_EQ(main().active_form(), &about()) << entry;
  }
  EXPECT_TRUE(s.fake_launcher().starts.empty());
  EXPECT_TRUE(s.fake_message_boxes().calls().empty());
}

TEST_F(MainWindowTest, PluggedPagesOpenMaximisedUnderTheSettingsPageRule) {
  start();
  main().set_page(2, [](Frm_set_center& m) { return std::make_unique<StandInPage>(m, "Settings_Standard"); });
  main().set_page(3, [](Frm_set_center& m) { return std::make_unique<StandInPage>(m, "Settings_Simple"); });
  click(2);
  // The pointer holds only until the page is rebuilt, so it is fetched again after the third
  // opening.
  auto* standard = static_cast<StandInPage*>(main().page(2));
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(main().active_form(), standard);
  EXPECT_EQ(standard->window_state(), 2);
  EXPECT_EQ(about().Lab_set.caption(), "Settings_Standard");
  // The same entry again only brings the open page forward.
  click(2);
  EXPECT_EQ(standard->loads, 1);
  click(3);
  EXPECT_EQ(about().Lab_set.caption(), "Settings_Simple");
  // Back to the standard page: it is built anew and loads again from the
  // stored settings.
  click(2);
  standard = static_cast<StandInPage*>(main().page(2));
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(standard->loads, 1);
  EXPECT_TRUE(standard->loaded());
  EXPECT_EQ(main().active_form(), standard);
  // Closing a page returns to the options page.
  standard->unload();
  // Page 3 stayed loaded behind the standard page, so it comes forward first. The options page
  // follows once page 3 is unloaded too.
  EXPECT_EQ(main().active_form(), main().page(3));
  main().page(3)->unload();
  EXPECT_EQ(main().active_form(), &about());
}

TEST_F(MainWindowTest, AClosedPageOpensAgainInItsDesignState) {
  start();
  main().set_page(4, [](Frm_set_center& m) { return std::make_unique<StandInPage>(m, "Frm_hudong"); });
  click(4);
  auto* first = static_cast<StandInPage*>(main().page(4));
  first->tag = "edited";
  first->unload();
  click(4);
  auto* second = static_cast<StandInPage*>(main().page(4));
  EXPECT_TRUE(second->loaded());
  EXPECT_EQ(second->loads, 1);
  EXPECT_EQ(second->tag, "");
}

TEST_F(MainWindowTest, HelpOpensTheStartPageThroughTheDesktopOpener) {
  start();
  click(9);
  ASSERT_EQ(message_texts().size(), 1u);
  EXPECT_EQ(message_texts()[0], "Zorvia.chm不存在，请保证文件完整");
  EXPECT_TRUE(s.fake_launcher().opens.empty());

  const auto help = s.install_folder() / "Zorvia.chm";
  // The help "file" is a folder here, and its start page is index.htm inside it.
  std::filesystem::create_directories(help);
  // A folder without its start page: nothing can show it.
  s.fake_message_boxes().clear();
  click(9);
  EXPECT_EQ(message_texts(), std::vector<std::string>{"无法打开帮助文件！"});
  // The temporary stream is closed at the end of this statement, so the page is on disk before the
  // next click.
  std::ofstream(help / "index.htm") << "<html></html>";
  s.fake_launcher().applications.insert("text/html");
  click(9);
  ASSERT_EQ(s.fake_launcher().opens.size(), 1u);
  EXPECT_EQ(s.fake_launcher().opens[0], (help / "index.htm").string());
  // The desktop's opener fails: the program's own help window shows it.
  s.fake_launcher().fail_opens = true;
  s.fake_message_boxes().clear();
  click(9);
  EXPECT_TRUE(message_texts().empty());
  ASSERT_FALSE(s.fake_dialogs().calls().empty());
  EXPECT_EQ(s.fake_dialogs().calls().back().prompt, (help / "index.htm").string());
}

TEST_F(MainWindowTest, SupportPageOpensOnlyWhenConfigured) {
  start();
  click(10);
  EXPECT_TRUE(s.fake_launcher().opens.empty());
  // Written after start() and after a click that opened nothing, so the address must be read at
  // the click and not kept from the start.
  std::ofstream(s.install_file("Config.ini")) << "[Configs]\n支持网址=https://support.example.org/zorvia\n";
  click(10);
  ASSERT_EQ(s.fake_launcher().opens.size(), 1u);
  EXPECT_EQ(s.fake_launcher().opens[0], "https://support.example.org/zorvia");
}

TEST_F(MainWindowTest, CloseUnloadsEveryPageAndEndsTheProgram) {
  start();
  main().set_page(4, [](Frm_set_center& m) { return std::make_unique<StandInPage>(m, "Frm_hudong"); });
  main().set_page(6, [](Frm_set_center& m) { return std::make_unique<StandInPage>(m, "Frm_data_sum"); });
  click(4);
  click(6);
  click(7);
  main().Frm_close();
  EXPECT_EQ(ends, 1);
  // Unloading leaves the page objects in place, so they can still be asked for their state.
  EXPECT_FALSE(main().page(4)->loaded());
  EXPECT_FALSE(main().page(6)->loaded());
  EXPECT_FALSE(main().time_page().loaded());
  EXPECT_FALSE(about().loaded());
  EXPECT_EQ(main().active_form(), nullptr);
  // The options page's close picture does the same, once.
  about().Image1.on_click();
  EXPECT_EQ(ends, 1);
}

}  // namespace
}  // namespace settings
