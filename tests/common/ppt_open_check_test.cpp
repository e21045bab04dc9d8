/*
 * Checks how a running presentation is recognised from window classes and titles, process names
 * and registry values. Tests put windows on a fake desktop, set the process list and the values
 * handmode, handname and dllname, and then ask the detection functions. A reporting add-in, known
 * by its dllname number, overrides emergency mode and can supply the presentation's name, with the
 * window titles as the second source. The fake desktop also records restores, activations and Esc
 * keys, so the tests can show which windows were touched and which were left alone.
 */
#include "common/ppt_open_check.h"

#include <gtest/gtest.h>

#include "common/zhucebiao.h"
#include "platform/services/fake_services.h"

namespace common {
namespace {

using platform::desktop::WindowId;
using platform::desktop::WindowInfo;

struct DetectionTest : testing::Test {
  platform::FakeServices s{false};
  // Refers into s, which therefore has to be declared before it.
  platform::desktop::FakeDesktop& desk = s.fake_desktop();

  // Adds a visible window and returns its id. Windows added earlier lie above later ones, which
  // decides the order in which they are found.
  WindowId window(std::string class_name, std::string title) {
    WindowInfo w;
    w.class_name = std::move(class_name);
    w.title = std::move(title);
    w.visible = true;
    return desk.add_window(w);
  }
  // The registry type follows from what the variant holds, so a test can store the same value as a
  // number or as a text.
  void set(std::string_view name, const Value& v) {
    const bool dword = std::holds_alternative<std::int32_t>(v);
    reg_fallback_write(s.registry(), kVelmora, name, v, dword ? REG_DWORD : REG_SZ);
  }
  void processes(std::vector<std::string> names) { s.fake_processes().names = std::move(names); }
};

// The add-in counts as reporting when dllname is a number above 10: 11 and 32 switch emergency
// mode off, 5 and 10 do not. Without it handmode is returned as stored, with 0 when it is missing
// and a text "1" read as 1.
TEST_F(DetectionTest, ReadHandmode) {
  struct Case {
    std::optional<Value> handmode;
    std::optional<Value> dllname;
    std::int16_t expected;
  } cases[] = {
      {Value(std::int32_t{1}), Value(std::string("32")), 0},  // the add-in reports shows
      {Value(std::int32_t{1}), std::nullopt, 1},
      {Value(std::int32_t{1}), Value(std::string("5")), 1},
      {Value(std::int32_t{1}), Value(std::string("11")), 0},
      {Value(std::int32_t{1}), Value(std::string("10")), 1},
      {std::nullopt, Value(std::string("32")), 0},
      {std::nullopt, std::nullopt, 0},
      {Value(std::int32_t{0}), std::nullopt, 0},
      {Value(std::string("1")), Value(std::string("abc")), 1},  // not a number: no add-in
  };
  for (bool shell_failing : {false, true}) {
    for (const auto& c : cases) {
      platform::FakeServices fresh{false};
      fresh.registry().create_key(kHkcu, kVelmora);
      auto& reg = fresh.registry();
      if (c.handmode) reg_write(reg, kHkcu, kVelmora, "handmode", *c.handmode,
                                std::holds_alternative<std::int32_t>(*c.handmode) ? REG_DWORD : REG_SZ);
      if (c.dllname) reg_write(reg, kHkcu, kVelmora, "dllname", *c.dllname, REG_SZ);
      // Set after the values are written, so that it affects the reading alone.
      reg.set_shell_failing(shell_failing);
      EXPECT_EQ(read_handmode(fresh), c.expected)
          << "handmode " << (c.handmode ? value_text(*c.handmode) : "-") << " dllname "
          << (c.dllname ? value_text(*c.dllname) : "-") << " shell failing " << shell_failing;
    }
  }
}

TEST_F(DetectionTest, SlideShowWindowsOfEveryTitleFormAreFound) {
  // An empty desktop has no show; the cases below use services of their own.
  EXPECT_EQ(is_slideshow_open(s), 0);
  struct Case {
    std::string title;
    std::string name;  // from presentation_name
  } cases[] = {
      {"PowerPoint 幻灯片放映 - [Q3 report.pptx]", "Q3 report.pptx"},
      {"PowerPoint Slide Show - [plan.ppt [Compatibility Mode]]", "plan.ppt"},
      {"WPS演示 幻灯片放映 - [讲稿.dps]", "讲稿.dps"},
      {"Kingsoft Presentation Slide Show - [k.dps]", "k.dps"},
      {"WPS Presentation Slide Show - [w.pptx]", "w.pptx"},
      {"Kingsoft Presentation Slide Show", ""},  // without its separator: a show, but no name
  };
  for (const auto& c : cases) {
    platform::FakeServices fresh{false};
    // An editing window lies above the show in each case. It has to be passed over, and its
    // other.pptx must not turn up as the name.
    WindowInfo editor;
    editor.class_name = "PPTFrameClass";
    editor.title = "other.pptx - PowerPoint";
    fresh.fake_desktop().add_window(editor);
    WindowInfo show;
    show.class_name = "screenClass";
    show.title = c.title;
    fresh.fake_desktop().add_window(show);
    EXPECT_EQ(is_slideshow_open(fresh), 1) << c.title;
    // The name is what stands between the brackets, less a trailing mode note: "plan.ppt
    // [Compatibility Mode]" gives "plan.ppt". Without brackets the window is still a show, but the
    // name is empty.
    EXPECT_EQ(presentation_name(fresh), c.name) << c.title;
  }
}

// A handname of more than three characters wins, with or without the add-in. A "1" means that no
// show runs, but this counts while the add-in reports; in the other cases the window title
// supplies the name.
TEST_F(DetectionTest, PresentationNamePrefersWhatTheAddinReported) {
  window("screenClass", "PowerPoint Slide Show - [fromwindow.pptx]");
  struct Case {
    std::optional<std::string> handname;
    std::optional<std::string> dllname;
    std::string expected;
  } cases[] = {
      {"讲稿名称.pptx", "32", "讲稿名称.pptx"},
      {"abcd", std::nullopt, "abcd"},
      {"1", "32", ""},                    // the add-in says no show runs
      {"1", std::nullopt, "fromwindow.pptx"},  // no add-in: the window tells
      {"abc", "32", "fromwindow.pptx"},
      {std::nullopt, std::nullopt, "fromwindow.pptx"},
      {"讲稿", "32", "fromwindow.pptx"},    // two characters, not more than three
  };
  for (const auto& c : cases) {
    // Both values are removed first, because a case with an empty optional writes nothing and
    // would otherwise see those of the case before.
    reg_delete_both(s.registry(), kVelmora, "handname");
    reg_delete_both(s.registry(), kVelmora, "dllname");
    if (c.handname) set("handname", *c.handname);
    if (c.dllname) set("dllname", *c.dllname);
    EXPECT_EQ(presentation_name(s), c.expected) << c.handname.value_or("-") << " / " << c.dllname.value_or("-");
  }
}

// The class is the same meaningless "x" for both, so the titles alone make these windows shows,
// and the upper one supplies the name.
TEST_F(DetectionTest, PresentationNameTakesTheTopmostShowWindow) {
  window("x", "PowerPoint Slide Show - [first.pptx]");
  window("x", "WPS演示 幻灯片放映 - [second.dps]");
  EXPECT_EQ(presentation_name(s), "first.pptx");
}

// A found window that is minimised is shown normally, and brought to the
// front when asked, through the desktop; no key or message reaches it.
TEST_F(DetectionTest, FindAppWindowRestoresAndActivatesThroughTheDesktop) {
  const WindowId pp = window("PP11FrameClass", "deck.pptx - PowerPoint");
  desk.set_minimised(pp, true);
  const WindowId exact = window("Other", "Exact Title");
  // A known key stands for a kind of window and finds it although its title is a different text.
  // Being minimised, the window is also restored, which the next line records.
  EXPECT_TRUE(find_app_window(s, "PowerPoint03", false));  // keys compare in lower case
  EXPECT_EQ(desk.restores(), std::vector<WindowId>{pp});
  EXPECT_FALSE(find_app_window(s, "powerpoint07", false));
  EXPECT_TRUE(find_app_window(s, "Exact Title", false));   // no key: a whole title
  EXPECT_FALSE(find_app_window(s, "exact title", false));  // titles compare exactly
  EXPECT_FALSE(find_app_window(s, "Exact", false));
  // Still the single restore from the first call: the window found by its title was not minimised.
  EXPECT_EQ(desk.restores(), std::vector<WindowId>{pp});  // a shown window is left as it is
  EXPECT_TRUE(desk.activations().empty());

  // The last argument asks for the window to be brought to the front; with false, as above, no
  // activation is recorded.
  EXPECT_TRUE(find_app_window(s, "Exact Title", true));
  EXPECT_EQ(desk.activations(), std::vector<WindowId>{exact});
  EXPECT_TRUE(desk.escapes().empty());
}

// Neither case nor a missing ".exe" is made up for, so callers have to pass the name as the
// process list has it.
TEST_F(DetectionTest, IsProcessRunningComparesExactly) {
  processes({"bash", "wpp.exe"});
  EXPECT_TRUE(is_process_running(s, "wpp.exe"));
  EXPECT_FALSE(is_process_running(s, "WPP.EXE"));
  EXPECT_FALSE(is_process_running(s, "wpp"));
}

// A PowerPoint frame class is enough by itself. A QWidget window needs more, since other Qt
// programs use that class too: either wpp.exe is running, or wps.exe is running and a title names
// a document.
TEST_F(DetectionTest, PresentationOpenWithoutEmergencyMode) {
  struct Case {
    std::string label;
    std::vector<std::pair<std::string, std::string>> windows;  // class, title
    std::vector<std::string> processes;
    bool open;
  } cases[] = {
      {"nothing", {}, {"wpp.exe", "wps.exe"}, false},
      {"PowerPoint 2003", {{"PP11FrameClass", "a"}}, {}, true},
      {"PowerPoint 2007", {{"PP12FrameClass", "a"}}, {}, true},
      {"PowerPoint 2010+", {{"PPTFrameClass", "a"}}, {}, true},
      {"PowerPoint 97 is not looked for", {{"PP97FrameClass", "a"}}, {}, false},
      {"WPS presentation", {{"QWidget", "x"}}, {"wpp.exe"}, true},
      {"Qt window without WPS", {{"QWidget", "x"}}, {}, false},
      {"WPS with a document", {{"QWidget", "deck.pptx - WPS 2019"}}, {"wps.exe"}, true},
      {"WPS document but wps not running", {{"QWidget", "deck.pptx - WPS 2019"}}, {}, false},
      {"wps running, no named document", {{"QWidget", "ab - WPS 2019"}}, {"wps.exe"}, false},
      {"WPS document window without a Qt window", {{"Other", "deck.pptx - WPS 2019"}}, {"wps.exe"}, false},
  };
  for (const auto& c : cases) {
    platform::FakeServices fresh{false};
    for (const auto& [cls, title] : c.windows) {
      WindowInfo w;
      w.class_name = cls;
      w.title = title;
      fresh.fake_desktop().add_window(w);
    }
    fresh.fake_processes().names = c.processes;
    EXPECT_EQ(is_presentation_open(fresh), c.open) << c.label;
    // Asking must not change anything on the desktop, so no window may be restored or brought to
    // the front.
    EXPECT_TRUE(fresh.fake_desktop().restores().empty()) << c.label;
    EXPECT_TRUE(fresh.fake_desktop().activations().empty()) << c.label;
  }
}

TEST_F(DetectionTest, PresentationOpenInEmergencyModeMeansASlideShow) {
  set("handmode", std::int32_t{1});
  window("PPTFrameClass", "deck.pptx - PowerPoint");
  // In emergency mode an editing window no longer counts, though it would without that mode.
  EXPECT_FALSE(is_presentation_open(s));
  window("screenClass", "PowerPoint Slide Show - [deck.pptx]");
  EXPECT_TRUE(is_presentation_open(s));
  set("handmode", std::int32_t{2});  // no such mode
  // The show is still on the desktop, so the false comes from the unknown mode and not from a
  // missing window.
  EXPECT_FALSE(is_presentation_open(s));
}

TEST_F(DetectionTest, EmergencyModeIsCancelledWhileTheAddinReports) {
  set("handmode", std::int32_t{1});
  set("dllname", std::string("32"));
  // Without emergency mode the editing window is what counts.
  window("PPTFrameClass", "deck.pptx - PowerPoint");
  // With handmode at 1 alone this would be false, as no show is running. The 32 in dllname sets
  // the mode back to 0, and the editing window counts again.
  EXPECT_TRUE(is_presentation_open(s));
}

// Names come in the order of the windows, not sorted, and each document once. Titles with a path,
// with a name as short as "ab" or without the WPS ending are left out.
TEST_F(DetectionTest, WpsDocumentNames) {
  window("QWidget", "b.pptx - WPS 2019");
  window("QWidget", "a.pptx - WPS 2019");
  window("QWidget", "b.pptx - WPS 2019");        // same document twice
  window("QWidget", "ab - WPS 2019");            // name too short
  window("QWidget", "C:\\x\\c.pptx - WPS 2019"); // a path in the title
  window("QWidget", "d.pptx - PowerPoint");      // not WPS
  window("QWidget", "");
  EXPECT_EQ(wps_document_names(s), (std::vector<std::string>{"b.pptx", "a.pptx"}));
}

// Esc goes to windows recognised as shows. The editor gets none, and neither does a window that
// cannot be reached.
TEST_F(DetectionTest, EndSlideshowSendsEscOnlyToSlideShowWindows) {
  end_slideshow(s);
  EXPECT_TRUE(desk.escapes().empty());

  const WindowId editor = window("PPTFrameClass", "deck.pptx - PowerPoint");
  const WindowId show = window("screenClass", "PowerPoint Slide Show - [deck.pptx]");
  const WindowId wps = window("QWidget", "WPS演示 幻灯片放映 - [b.dps]");
  // is_slideshow_open does recognise this title form, so finding a show and ending it do not cover
  // the same set of windows.
  const WindowId fifth = window("QWidget", "WPS Presentation Slide Show - [c.pptx]");  // not ended by title
  const WindowId gone = window("screenClass", "PowerPoint 幻灯片放映 - [gone.pptx]");
  desk.set_unreachable(gone, true);
  end_slideshow(s);
  EXPECT_EQ(desk.escapes_to(editor), 0u);
  EXPECT_EQ(desk.escapes_to(fifth), 0u);
  EXPECT_EQ(desk.escapes_to(gone), 0u);
  // At least one key is asked for, not an exact number, so a show may receive Esc more than once.
  EXPECT_GE(desk.escapes_to(show), 1u);
  EXPECT_GE(desk.escapes_to(wps), 1u);
  // The keys go to the windows themselves; nobody's focus is taken.
  EXPECT_TRUE(desk.activations().empty());
}

}  // namespace
}  // namespace common
