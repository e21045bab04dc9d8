// How every desktop lists, finds and acts on other programs' windows, as
// one table of steps that runs against the in-memory desktop and the X11
// one, so the fake the clock's tests use answers as the real desktop does.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"

namespace platform::desktop {

inline void PrintTo(Status status, std::ostream* os) { *os << to_string(status); }

// A window another program opens.
struct WindowSpec {
  const char* name;  // how the steps call it
  const char* class_name;
  const char* title;
  std::int64_t pid;
  bool minimised;  // opened minimised instead of shown
  bool dock;       // a panel, which hide_taskbar() hides
};

// What the steps need beside the desktop: other programs opening, renaming,
// minimising and closing their windows, and the window system's turn to
// act on what the desktop asked of it.
class WindowWorld {
 public:
  virtual ~WindowWorld() = default;
  virtual Desktop& desktop() = 0;
  // Opens the window above all others.
  virtual WindowId open(const WindowSpec& spec) = 0;
  virtual void close(WindowId id) = 0;
  virtual void retitle(WindowId id, const std::string& title) = 0;
  // The user minimises the window.
  virtual void minimise(WindowId id) = 0;
  // Lets the window system carry out what the desktop asked of it.
  virtual void settle() = 0;
  // How many Esc presses reached the window.
  virtual std::size_t escapes_to(WindowId id) = 0;
};

inline const WindowSpec kContractWindows[] = {
    {"show", "PPTFrameClass", "PowerPoint Slide Show - [Q3 report.pptx]", 4242, false, false},
    {"edit", "PPTFrameClass", "Q3 report.pptx - PowerPoint", 4242, false, false},
    {"wps", "wpp", "WPS演示 幻灯片放映 - [计划.pptx]", 5151, true, false},
    {"panel", "Panel", "", 0, false, true},
};

struct WindowStep {
  enum Kind {
    open,            // window: opened by its program
    close,           // window: closed by its program
    retitle,         // window gets the title `text`
    minimise,        // window: minimised by the user
    activate,        // window: activate() gives `status`
    restore,         // window: restore() gives `status`
    escape,          // window: send_escape() gives `status`
    hide_panels,     // hide_taskbar() gives `status`
    restore_panels,  // restore_taskbar() gives `status`
    order,           // windows() lists `text` (names, topmost first)
    shown,           // window is listed visible and not minimised
    hidden,          // window is listed neither visible nor minimised
    iconic,          // window is listed minimised, not visible
    by_class,        // find_by_class(text) finds window (nullptr: none)
    by_title,        // find_by_title(text) finds window
    by_prefix,       // find_by_title_prefix(text) finds window
    escapes,         // window has had `count` Esc presses
    cover,           // cover_input over a `count` pixels wide area gives `status`
    layout,          // switch_keyboard_layout(text) gives `status`
  };
  const char* what;
  Kind kind;
  const char* window;
  const char* text;
  Status status;
  int count;
};

inline const WindowStep kWindowSteps[] = {
    {"the slide show opens", WindowStep::open, "show", nullptr, Status::ok, 0},
    {"its editor opens", WindowStep::open, "edit", nullptr, Status::ok, 0},
    {"another show opens minimised", WindowStep::open, "wps", nullptr, Status::ok, 0},
    {"a panel opens", WindowStep::open, "panel", nullptr, Status::ok, 0},
    {"topmost first", WindowStep::order, nullptr, "panel wps edit show", Status::ok, 0},
    {"a shown window", WindowStep::shown, "show", nullptr, Status::ok, 0},
    {"a minimised window is not visible", WindowStep::iconic, "wps", nullptr, Status::ok, 0},
    {"the topmost of a class", WindowStep::by_class, "edit", "PPTFrameClass", Status::ok, 0},
    {"a class is matched with its case", WindowStep::by_class, nullptr, "pptframeclass", Status::ok, 0},
    {"a minimised window by class", WindowStep::by_class, "wps", "wpp", Status::ok, 0},
    {"an exact title", WindowStep::by_title, "show", "PowerPoint Slide Show - [Q3 report.pptx]", Status::ok, 0},
    {"a title's start is not the title", WindowStep::by_title, nullptr, "Q3 report.pptx", Status::ok, 0},
    {"an untitled window by its empty title", WindowStep::by_title, "panel", "", Status::ok, 0},
    {"a UTF-8 prefix", WindowStep::by_prefix, "wps", "WPS演示", Status::ok, 0},
    {"a prefix is matched at the start only", WindowStep::by_prefix, nullptr, "Slide Show", Status::ok, 0},
    {"an empty prefix finds nothing", WindowStep::by_prefix, nullptr, "", Status::ok, 0},

    {"the show is brought forward", WindowStep::activate, "show", nullptr, Status::ok, 0},
    {"it is topmost now", WindowStep::order, nullptr, "show panel wps edit", Status::ok, 0},
    {"the minimised show is restored", WindowStep::restore, "wps", nullptr, Status::ok, 0},
    {"it is shown again", WindowStep::shown, "wps", nullptr, Status::ok, 0},
    {"restoring a shown window", WindowStep::restore, "edit", nullptr, Status::ok, 0},
    {"leaves it as it was", WindowStep::shown, "edit", nullptr, Status::ok, 0},
    {"the user minimises the editor", WindowStep::minimise, "edit", nullptr, Status::ok, 0},
    {"the editor is minimised", WindowStep::iconic, "edit", nullptr, Status::ok, 0},
    {"activating it", WindowStep::activate, "edit", nullptr, Status::ok, 0},
    {"shows it", WindowStep::shown, "edit", nullptr, Status::ok, 0},
    {"on top", WindowStep::order, nullptr, "edit show panel wps", Status::ok, 0},

    {"Esc to the show", WindowStep::escape, "show", nullptr, Status::ok, 0},
    {"reaches the show once", WindowStep::escapes, "show", nullptr, Status::ok, 1},
    {"and nothing else", WindowStep::escapes, "edit", nullptr, Status::ok, 0},
    {"Esc to a window under others", WindowStep::escape, "wps", nullptr, Status::ok, 0},
    {"reaches it", WindowStep::escapes, "wps", nullptr, Status::ok, 1},

    {"the show's title changes", WindowStep::retitle, "show", "PowerPoint Slide Show - [b.pptx]", Status::ok, 0},
    {"it is found by the new title", WindowStep::by_prefix, "show", "PowerPoint Slide Show - [b", Status::ok, 0},
    {"and not by the old one", WindowStep::by_title, nullptr, "PowerPoint Slide Show - [Q3 report.pptx]",
     Status::ok, 0},

    {"the panels are hidden", WindowStep::hide_panels, nullptr, nullptr, Status::ok, 0},
    {"the panel is hidden", WindowStep::hidden, "panel", nullptr, Status::ok, 0},
    {"other windows stay", WindowStep::shown, "show", nullptr, Status::ok, 0},
    {"hiding twice", WindowStep::hide_panels, nullptr, nullptr, Status::ok, 0},
    {"the panels come back", WindowStep::restore_panels, nullptr, nullptr, Status::ok, 0},
    {"the panel is shown", WindowStep::shown, "panel", nullptr, Status::ok, 0},
    {"restoring with nothing hidden", WindowStep::restore_panels, nullptr, nullptr, Status::ok, 0},
    {"still shown", WindowStep::shown, "panel", nullptr, Status::ok, 0},

    {"a cover over part of the desktop", WindowStep::cover, nullptr, nullptr, Status::ok, 200},
    {"a cover without an area", WindowStep::cover, nullptr, nullptr, Status::invalid, 0},
    {"covers are no windows of the list", WindowStep::order, nullptr, "edit show panel wps", Status::ok, 0},
    {"the keyboard layout", WindowStep::layout, nullptr, "00000409", Status::ok, 0},

    {"the show closes", WindowStep::close, "show", nullptr, Status::ok, 0},
    {"it is not listed", WindowStep::order, nullptr, "edit panel wps", Status::ok, 0},
    {"nor found", WindowStep::by_prefix, nullptr, "PowerPoint Slide Show", Status::ok, 0},
    {"a closed window cannot be activated", WindowStep::activate, "show", nullptr, Status::not_found, 0},
    {"nor restored", WindowStep::restore, "show", nullptr, Status::not_found, 0},
    {"nor sent Esc", WindowStep::escape, "show", nullptr, Status::not_found, 0},
    {"the others close", WindowStep::close, "edit", nullptr, Status::ok, 0},
    {"", WindowStep::close, "wps", nullptr, Status::ok, 0},
    {"", WindowStep::close, "panel", nullptr, Status::ok, 0},
    {"none is left", WindowStep::order, nullptr, "", Status::ok, 0},
};

inline void run_window_contract(WindowWorld& world) {
  Desktop& desk = world.desktop();
  std::map<std::string, WindowId> ids;
  std::map<std::string, const WindowSpec*> specs;
  std::map<std::string, std::string> titles;
  for (const WindowSpec& spec : kContractWindows) {
    specs[spec.name] = &spec;
    titles[spec.name] = spec.title;
  }
  // The listed windows that the steps know of, by name: the window system
  // may have windows of its own.
  const auto name_of = [&](WindowId id) -> std::string {
    for (const auto& [name, known] : ids)
      if (known == id) return name;
    return {};
  };
  const auto listed = [&](const std::string& name) -> std::optional<WindowInfo> {
    for (const WindowInfo& w : desk.windows())
      if (w.id == ids.at(name)) return w;
    return std::nullopt;
  };
  const auto expect_found = [&](const std::optional<WindowInfo>& found, const char* window) {
    if (window == nullptr) {
      EXPECT_FALSE(found.has_value()) << "found " << name_of(found->id);
    } else {
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(name_of(found->id), window);
    }
  };
  const auto expect_state = [&](const char* window, bool visible, bool minimised) {
    world.settle();
    const auto w = listed(window);
    ASSERT_TRUE(w.has_value()) << window << " is not listed";
    const WindowSpec& spec = *specs.at(window);
    EXPECT_EQ(w->class_name, spec.class_name);
    EXPECT_EQ(w->title, titles.at(window));
    EXPECT_EQ(w->pid, spec.pid);
    EXPECT_EQ(w->visible, visible);
    EXPECT_EQ(w->minimised, minimised);
  };
  std::vector<std::unique_ptr<InputCover>> covers;

  for (const WindowStep& step : kWindowSteps) {
    SCOPED_TRACE(std::string(step.what) + (step.window ? std::string(" [") + step.window + "]" : ""));
    const auto id = [&] { return ids.at(step.window); };
    switch (step.kind) {
      case WindowStep::open:
        ids[step.window] = world.open(*specs.at(step.window));
        break;
      case WindowStep::close:
        world.close(id());
        break;
      case WindowStep::retitle:
        world.retitle(id(), step.text);
        titles[step.window] = step.text;
        break;
      case WindowStep::minimise:
        world.minimise(id());
        break;
      case WindowStep::activate:
        ASSERT_EQ(desk.activate(id()), step.status);
        world.settle();
        break;
      case WindowStep::restore:
        ASSERT_EQ(desk.restore(id()), step.status);
        world.settle();
        break;
      case WindowStep::escape:
        ASSERT_EQ(desk.send_escape(id()), step.status);
        break;
      case WindowStep::hide_panels:
        ASSERT_EQ(desk.hide_taskbar(), step.status);
        world.settle();
        break;
      case WindowStep::restore_panels:
        ASSERT_EQ(desk.restore_taskbar(), step.status);
        world.settle();
        break;
      case WindowStep::order: {
        world.settle();
        std::ostringstream names;
        for (const WindowInfo& w : desk.windows()) {
          const std::string name = name_of(w.id);
          if (name.empty()) continue;
          names << (names.tellp() > 0 ? " " : "") << name;
        }
        EXPECT_EQ(names.str(), step.text);
        break;
      }
      case WindowStep::shown:
        expect_state(step.window, true, false);
        break;
      case WindowStep::hidden:
        expect_state(step.window, false, false);
        break;
      case WindowStep::iconic:
        expect_state(step.window, false, true);
        break;
      case WindowStep::by_class:
        expect_found(desk.find_by_class(step.text), step.window);
        break;
      case WindowStep::by_title:
        expect_found(desk.find_by_title(step.text), step.window);
        break;
      case WindowStep::by_prefix:
        expect_found(desk.find_by_title_prefix(step.text), step.window);
        break;
      case WindowStep::escapes:
        EXPECT_EQ(world.escapes_to(id()), static_cast<std::size_t>(step.count));
        break;
      case WindowStep::cover: {
        Status status = Status::failed;
        auto cover = desk.cover_input({10, 10, step.count, 100}, &status);
        EXPECT_EQ(status, step.status);
        EXPECT_EQ(cover != nullptr, step.status == Status::ok);
        covers.push_back(std::move(cover));
        break;
      }
      case WindowStep::layout:
        EXPECT_EQ(desk.switch_keyboard_layout(step.text), step.status);
        break;
    }
  }
}

}  // namespace platform::desktop
