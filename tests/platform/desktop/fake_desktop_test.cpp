// The in-memory desktop that the clock's tests drive, and the window
// lookups every desktop shares.

#include <gtest/gtest.h>

#include <functional>

#include "platform/desktop/desktop.h"
#include "platform/desktop/fake_desktop.h"
#include "tests/platform/desktop/hotkey_contract.h"
#include "tests/platform/desktop/window_contract.h"

namespace platform::desktop {
namespace {

// Topmost first, as windows() lists them.
class FakeDesktopWindows : public testing::Test {
 protected:
  // The zero in each id field is only a placeholder; the id that counts is the one add_window
  // returns. Each window goes in below those added before it, so the order of these lines is the
  // stacking order: show is windows()[0] and wps is windows()[2]. Reordering them changes which of
  // the two PPTFrameClass windows a class lookup finds.
  void SetUp() override {
    show = desk.add_window({0, "PPTFrameClass", "PowerPoint Slide Show - [Q3 report.pptx]", 10, true, false});
    edit = desk.add_window({0, "PPTFrameClass", "Q3 report.pptx - PowerPoint", 10, true, false});
    wps = desk.add_window({0, "QWidget", "WPS演示 幻灯片放映 - [计划.pptx]", 20, true, true});
    // The empty title lets the lookup table tell the searches apart: an exact search for "" finds
    // this window, while a prefix search for "" finds nothing, although every title starts with
    // it.
    untitled = desk.add_window({0, "Shell_TrayWnd", "", 30, true, false}, /*dock=*/true);
  }
  FakeDesktop desk;
  // Zero doubles as "no window" in the lookup table, so the ids handed out by add_window must
  // differ from it.
  WindowId show = 0, edit = 0, wps = 0, untitled = 0;
};

TEST_F(FakeDesktopWindows, FindsByClassTitleAndPrefix) {
  enum class By { klass, title, prefix };
  struct Case {
    By by;
    std::string query;
    WindowId expected;  // 0: nothing found
  };
  // The table has to be built inside the test body, because the expected ids exist only once SetUp
  // has run.
  const Case cases[] = {
      {By::klass, "PPTFrameClass", show},  // the topmost of two
      {By::klass, "pptframeclass", 0},                     // case counts
      {By::klass, "QWidget", wps},
      {By::title, "Q3 report.pptx - PowerPoint", edit},
      {By::title, "Q3 report.pptx", 0},  // exact only
      {By::title, "WPS演示 幻灯片放映 - [计划.pptx]", wps},
      {By::title, "", untitled},
      {By::prefix, "Q3 report", edit},
      {By::prefix, "PowerPoint Slide Show - [Q3", show},
      {By::prefix, "WPS演示", wps},
      {By::prefix, "Slide Show", 0},  // inside the title, not at its start
      {By::prefix, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    // The last branch takes every value that is neither klass nor title, so a new kind of search
    // needs its own branch here or it would run as a prefix search.
    std::optional<WindowInfo> found = c.by == By::klass   ? desk.find_by_class(c.query)
                                      : c.by == By::title ? desk.find_by_title(c.query)
                                                          : desk.find_by_title_prefix(c.query);
    if (c.expected == 0) {
      EXPECT_FALSE(found.has_value());
    } else {
      // This has to be an ASSERT, since the next line dereferences the optional. A miss therefore
      // ends the whole test, and the cases after it are not run.
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(found->id, c.expected);
    }
  }
}

TEST_F(FakeDesktopWindows, RemovedAndRenamedWindowsAreSeenAtOnce) {
  // With show gone, edit is the one PPTFrameClass window left. It can then take over the slide
  // show title, and the prefix lookup has no other window to match.
  desk.remove_window(show);
  EXPECT_EQ(desk.find_by_class("PPTFrameClass")->id, edit);
  desk.set_title(edit, "PowerPoint Slide Show - [b.pptx]");
  EXPECT_EQ(desk.find_by_title_prefix("PowerPoint Slide Show")->id, edit);
  EXPECT_EQ(desk.windows().size(), 3u);
}

TEST_F(FakeDesktopWindows, ActivationRestoresRaisesAndIsRecorded) {
  // Guards the check below: had wps not started minimised, finding it restored after activate()
  // would prove nothing.
  ASSERT_TRUE(desk.windows()[2].minimised);
  EXPECT_EQ(desk.activate(wps), Status::ok);
  const auto list = desk.windows();
  EXPECT_EQ(list.front().id, wps);  // now topmost
  EXPECT_FALSE(list.front().minimised);
  EXPECT_EQ(desk.activations(), std::vector<WindowId>{wps});

  // Activating wps also lifted it out of its minimised state, yet restores() must end up holding
  // edit alone. Only explicit restore() calls go into that list.
  desk.set_minimised(edit, true);
  EXPECT_EQ(desk.restore(edit), Status::ok);
  EXPECT_FALSE(desk.find_by_title("Q3 report.pptx - PowerPoint")->minimised);
  EXPECT_EQ(desk.restores(), std::vector<WindowId>{edit});
}

TEST_F(FakeDesktopWindows, RequestsForMissingOrUnreachableWindowsAreNotRecorded) {
  // An unreachable window still exists, so a request for it gives failed, whereas an id that no
  // window has gives not_found. Callers can tell the two apart, and neither leaves a record.
  desk.set_unreachable(edit, true);
  struct Case {
    const char* what;
    std::function<Status(WindowId)> call;
  };
  const Case calls[] = {
      {"activate", [&](WindowId id) { return desk.activate(id); }},
      {"restore", [&](WindowId id) { return desk.restore(id); }},
      {"escape", [&](WindowId id) { return desk.send_escape(id); }},
  };
  for (const Case& c : calls) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(0xdead), Status::not_found);
    EXPECT_EQ(c.call(edit), Status::failed);
  }
  EXPECT_TRUE(desk.activations().empty());
  EXPECT_TRUE(desk.restores().empty());
  EXPECT_TRUE(desk.escapes().empty());
}

TEST_F(FakeDesktopWindows, EscapesAreCountedPerWindow) {
  EXPECT_EQ(desk.send_escape(show), Status::ok);
  EXPECT_EQ(desk.send_escape(wps), Status::ok);
  EXPECT_EQ(desk.send_escape(show), Status::ok);
  // The counts per window and the ordered list come from the same three calls: show, wps, show
  // gives 2 for show, 1 for wps and 0 for edit, which was never sent one.
  EXPECT_EQ(desk.escapes_to(show), 2u);
  EXPECT_EQ(desk.escapes_to(wps), 1u);
  EXPECT_EQ(desk.escapes_to(edit), 0u);
  EXPECT_EQ(desk.escapes(), (std::vector<WindowId>{show, wps, show}));
  desk.clear_records();
  EXPECT_TRUE(desk.escapes().empty());
}

// Other programs are windows the test adds; the fake acts at once, so the
// window system has nothing left to do.
class FakeWindowWorld final : public WindowWorld {
 public:
  Desktop& desktop() override { return desk_; }
  WindowId open(const WindowSpec& spec) override {
    // A window opened minimised is added with visible false and minimised true; any other gets the
    // reverse.
    const WindowId id =
        desk_.add_window({0, spec.class_name, spec.title, spec.pid, !spec.minimised, spec.minimised}, spec.dock);
    // add_window puts a window beneath the existing ones, so it must be raised for the newly
    // opened one to be on top.
    desk_.raise_window(id);
    return id;
  }
  void close(WindowId id) override { desk_.remove_window(id); }
  void retitle(WindowId id, const std::string& title) override { desk_.set_title(id, title); }
  void minimise(WindowId id) override { desk_.set_minimised(id, true); }
  void settle() override {}
  std::size_t escapes_to(WindowId id) override { return desk_.escapes_to(id); }

 private:
  FakeDesktop desk_;
};

TEST(FakeDesktopWindowContract, KeepsTheWindowContract) {
  FakeWindowWorld world;
  run_window_contract(world);
}

// Lets the shared hotkey contract press keys on the fake and see which ids were delivered. All
// keys here are function keys without modifiers, given by number.
class FakeHotkeyWorld final : public HotkeyWorld {
 public:
  FakeHotkeyWorld() {
    // The handler captures this, so the world has to stay at the address where it was built; a
    // copy's handler would still fill the original's delivered_.
    desk_.set_hotkey_handler([this](int id) { delivered_.push_back(id); });
  }
  Desktop& desktop() override { return desk_; }
  void hold_by_other(int f) override { desk_.hold_by_other(mod_none, key_f(f)); }
  void release_by_other(int f) override { desk_.release_by_other(mod_none, key_f(f)); }
  std::vector<int> press(int f) override {
    // Clearing first limits the result to this one press. It is complete on return because the
    // fake runs the handler inside press(), and it is empty when no id holds the key.
    delivered_.clear();
    desk_.press(mod_none, key_f(f));
    return delivered_;
  }

 private:
  FakeDesktop desk_;
  std::vector<int> delivered_;
};

TEST(FakeDesktopHotkeys, KeepsTheHotkeyContract) {
  FakeHotkeyWorld world;
  run_hotkey_contract(world);
}

TEST(FakeDesktopHotkeys, RegistrationAndDelivery) {
  FakeDesktop desk;
  std::vector<int> delivered;
  desk.set_hotkey_handler([&](int id) { delivered.push_back(id); });
  desk.hold_by_other(mod_ctrl, '3');

  struct Step {
    const char* what;
    std::function<Status()> call;
    Status expected;
  };
  // The steps share one desktop and depend on their order. F2 is taken for id 3 because the first
  // step gave it to id 1. Id 5 is refused Ctrl+3 and then accepted with Alt+3, so a refused
  // registration does not use up its id.
  const Step steps[] = {
      {"F2 plain", [&] { return desk.register_hotkey(1, mod_none, key_f(2)); }, Status::ok},
      {"F3 plain", [&] { return desk.register_hotkey(2, mod_none, key_f(3)); }, Status::ok},
      {"F2 again under another id", [&] { return desk.register_hotkey(3, mod_none, key_f(2)); }, Status::taken},
      {"Ctrl+3 held by another program", [&] { return desk.register_hotkey(5, mod_ctrl, '3'); }, Status::taken},
      {"Alt+3 is another combination", [&] { return desk.register_hotkey(5, mod_alt, '3'); }, Status::ok},
      {"Ctrl+Num 7", [&] { return desk.register_hotkey(6, mod_ctrl, key_numpad(7)); }, Status::ok},
      {"Shift+Ctrl+Alt+Z", [&] { return desk.register_hotkey(7, mod_all, 'Z'); }, Status::ok},
      {"F13 is not offered", [&] { return desk.register_hotkey(8, mod_none, 124); }, Status::invalid},
      {"punctuation", [&] { return desk.register_hotkey(8, mod_none, '@'); }, Status::invalid},
      {"unknown modifier bit", [&] { return desk.register_hotkey(8, 8, 'A'); }, Status::invalid},
      {"id 0", [&] { return desk.register_hotkey(0, mod_none, 'A'); }, Status::invalid},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(s.call(), s.expected);
  }
  // The five accepted ids are 1, 2, 5, 6 and 7; id 3 was turned down and must leave no entry.
  EXPECT_EQ(desk.hotkeys().size(), 5u);
  EXPECT_FALSE(desk.hotkeys().contains(3));

  // Modifiers must match exactly: F2 is delivered to id 1, but Shift+F2 reaches nobody. Only the
  // two presses that return true add to delivered, hence 1 and 5.
  EXPECT_TRUE(desk.press(mod_none, key_f(2)));
  EXPECT_TRUE(desk.press(mod_alt, '3'));
  EXPECT_FALSE(desk.press(mod_ctrl, '3'));  // the other program's key
  EXPECT_FALSE(desk.press(mod_shift, key_f(2)));
  EXPECT_EQ(delivered, (std::vector<int>{1, 5}));
}

TEST(FakeDesktopHotkeys, UnregisterReleasesExactlyTheIdsHeld) {
  FakeDesktop desk;
  int last = 0;
  desk.set_hotkey_handler([&](int id) { last = id; });
  ASSERT_EQ(desk.register_hotkey(1, mod_none, key_f(2)), Status::ok);
  ASSERT_EQ(desk.register_hotkey(2, mod_none, key_f(3)), Status::ok);

  EXPECT_EQ(desk.unregister_hotkey(1), Status::ok);
  EXPECT_EQ(desk.unregister_hotkey(1), Status::not_found);
  EXPECT_EQ(desk.unregister_hotkey(9), Status::not_found);
  EXPECT_FALSE(desk.press(mod_none, key_f(2)));
  EXPECT_TRUE(desk.press(mod_none, key_f(3)));
  EXPECT_EQ(last, 2);

  // The released key can be taken by another id; re-registering an id moves it.
  EXPECT_EQ(desk.register_hotkey(4, mod_none, key_f(2)), Status::ok);
  // Id 2 held F3 until now. Registering it again succeeds and gives up the old key, which the two
  // presses below show: F3 is no longer delivered and F12 is.
  EXPECT_EQ(desk.register_hotkey(2, mod_none, key_f(12)), Status::ok);
  EXPECT_FALSE(desk.press(mod_none, key_f(3)));
  EXPECT_TRUE(desk.press(mod_none, key_f(12)));
  EXPECT_EQ(last, 2);
}

TEST(FakeDesktopTaskbar, RestoresExactlyTheDocksItHid) {
  FakeDesktop desk;
  const WindowId shown_dock = desk.add_window({0, "panel", "top", 1, true, false}, true);
  const WindowId hidden_dock = desk.add_window({0, "panel", "bottom", 1, false, false}, true);
  const WindowId normal = desk.add_window({0, "app", "editor", 2, true, false});
  // Reads a new window list on every call, so it reflects the latest hide or restore. An id that
  // is not in the list counts as not visible.
  auto visible = [&](WindowId id) {
    for (auto& w : desk.windows())
      if (w.id == id) return w.visible;
    return false;
  };

  EXPECT_EQ(desk.hide_taskbar(), Status::ok);
  EXPECT_FALSE(visible(shown_dock));
  EXPECT_FALSE(visible(hidden_dock));
  EXPECT_TRUE(visible(normal));
  // Only docks that were visible at the time of hiding are remembered, which is how restore later
  // knows to leave hidden_dock alone.
  EXPECT_EQ(desk.hidden_docks(), std::set<WindowId>{shown_dock});

  // No dock is visible at this point, so a second hide that replaced the record, rather than
  // keeping it, would leave restore with nothing to bring back.
  EXPECT_EQ(desk.hide_taskbar(), Status::ok);  // a second hide keeps what the first hid
  EXPECT_EQ(desk.restore_taskbar(), Status::ok);
  EXPECT_TRUE(visible(shown_dock));
  EXPECT_FALSE(visible(hidden_dock));  // it was hidden before we came
  EXPECT_TRUE(desk.hidden_docks().empty());

  EXPECT_EQ(desk.restore_taskbar(), Status::ok);  // nothing left to restore
  // The log holds every call in order, including the second hide and second restore, which changed
  // nothing.
  EXPECT_EQ(desk.taskbar_calls(), (std::vector<std::string>{"hide", "hide", "restore", "restore"}));
}

TEST(FakeDesktopTaskbar, WithoutDocksNothingChanges) {
  FakeDesktop desk;
  const WindowId w = desk.add_window({0, "app", "editor", 2, true, false});
  // Having no dock to hide counts as success, and an ordinary window is not touched in its place.
  EXPECT_EQ(desk.hide_taskbar(), Status::ok);
  EXPECT_TRUE(desk.windows()[0].visible);
  EXPECT_TRUE(desk.hidden_docks().empty());
  EXPECT_EQ(desk.restore_taskbar(), Status::ok);
  EXPECT_EQ(desk.windows()[0].id, w);
}

TEST(FakeDesktopScreens, ReportsWhatTheTestSet) {
  FakeDesktop desk;
  // The extended screen starts at x 1920, the width of the first rectangle, so it lies directly to
  // its right. The work area is 40 shorter than that rectangle, 1040 against 1080.
  desk.set_screens({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, Rect{1920, 0, 1280, 1024});
  const Screens s = desk.screens();
  EXPECT_EQ(s.status, Status::ok);
  EXPECT_EQ(s.work_area, (Rect{0, 0, 1920, 1040}));
  ASSERT_TRUE(s.extended.has_value());
  EXPECT_EQ(*s.extended, (Rect{1920, 0, 1280, 1024}));
}

// Every call of a desktop without a display is a clean "not available".
void expect_nothing_available(Desktop& d) {
  EXPECT_FALSE(d.available());
  EXPECT_EQ(d.screens().status, Status::not_available);
  EXPECT_FALSE(d.screens().extended.has_value());
  EXPECT_TRUE(d.windows().empty());
  EXPECT_FALSE(d.find_by_title_prefix("a").has_value());
  int calls = 0;
  d.set_hotkey_handler([&](int) { ++calls; });
  // The arguments are ones a working desktop could accept, such as id 1 with plain F2, so
  // not_available has to come from the missing display and not from a check of the arguments.
  const std::pair<const char*, std::function<Status()>> ops[] = {
      {"restore", [&] { return d.restore(1); }},
      {"activate", [&] { return d.activate(1); }},
      {"escape", [&] { return d.send_escape(1); }},
      {"register", [&] { return d.register_hotkey(1, mod_none, key_f(2)); }},
      {"unregister", [&] { return d.unregister_hotkey(1); }},
      {"hide taskbar", [&] { return d.hide_taskbar(); }},
      {"restore taskbar", [&] { return d.restore_taskbar(); }},
      {"layout", [&] { return d.switch_keyboard_layout("00000409"); }},
  };
  for (auto& [what, op] : ops) {
    SCOPED_TRACE(what);
    EXPECT_EQ(op(), Status::not_available);
  }
  EXPECT_EQ(calls, 0);
}

TEST(DesktopWithoutDisplay, EveryCallReportsNotAvailable) {
  {
    SCOPED_TRACE("unavailable desktop");
    auto d = make_unavailable_desktop();
    expect_nothing_available(*d);
  }
  {
    SCOPED_TRACE("fake switched off");
    FakeDesktop fake;
    // The title starts with "a", the prefix that the shared checks search for. The lookup must
    // come back empty because the fake is switched off, not because there is nothing to match.
    fake.add_window({0, "c", "a title", 1, true, false});
    fake.set_available(false);
    expect_nothing_available(fake);
    EXPECT_FALSE(fake.press(mod_none, key_f(2)));
  }
}

TEST(DesktopWithoutDisplay, OffscreenProgramsDoNotReachForADisplay) {
  // This program runs with the offscreen Qt platform: even with DISPLAY set
  // the desktop must not touch the X server.
  auto d = make_desktop();
  expect_nothing_available(*d);
}

TEST(DesktopWithoutDisplay, UnreachableDisplayIsNotAvailable) {
  // Names a display explicitly and relies on no X server answering at that number. A failed
  // connection must still yield an object that can be called, since the checks dereference it.
  auto d = make_desktop(std::string(":987"));
  expect_nothing_available(*d);
}

}  // namespace
}  // namespace platform::desktop
