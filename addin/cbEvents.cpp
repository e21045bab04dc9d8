/*
 * Puts the add-in's buttons and menu item on the host's command bars, takes them off again and
 * acts on their clicks. The PowerPoint functions route clicks through one cbEvents receiver, which
 * reads the control's Parameter; the v9 and v8 functions bind a ButtonReceiver that carries its
 * own action. All three showbutton adds share add_showbuttons and end by starting the clock
 * program. Host calls run in small guarded steps, so that a failing one costs only its own step.
 */
#include "addin/cbEvents.h"

#include "addin/addin_setting.h"
#include "addin/launchers.h"
#include "platform/services/services.h"

namespace quorin {

namespace {

constexpr int kBarIndexes = 95;
constexpr std::string_view kSlideShowBar = "Slide Show";
constexpr std::string_view kMenuBar = "Menu Bar";
constexpr std::string_view kSlideShowMenu = "幻灯片放映(&D)";

// The items are deleted before they are added, and looked for where they
// may not be: a bar or a control that is not there is no failure.

// The bar named `name` (any letter case), or none.
office::CommandBar* bar_named(office::CommandBars& bars, std::string_view name) {
  for (int i = 1; i <= bars.Count(); ++i) {
    auto& bar = bars.Item(i);
    if (office::same_name(bar.Name(), name)) return &bar;
  }
  return nullptr;
}

// The first control captioned `caption`, or none.
office::CommandBarControl* captioned(office::CommandBarControls& controls, std::string_view caption) {
  for (int i = 1; i <= controls.Count(); ++i) {
    auto& control = controls.Item(i);
    if (control.Caption() == caption) return &control;
  }
  return nullptr;
}

// Removes one control per call, the first match; further copies with the same caption need further
// calls.
void delete_captioned(office::CommandBarControls& controls, std::string_view caption) {
  if (auto* control = captioned(controls, caption)) control->Delete();
}

// Deletes "时钟设置" from the menu bar, or with `in_menu` from the menu bar's
// slide-show menu.
void delete_menu_item(office::Application* app, bool in_menu) {
  auto* menu_bar = bar_named(app_of(app).CommandBars(), kMenuBar);
  if (!menu_bar) return;
  if (!in_menu) {
    delete_captioned(menu_bar->Controls(), kMenuCaption);
  } else if (auto* menu = captioned(menu_bar->Controls(), kSlideShowMenu)) {
    delete_captioned(menu->Controls(), kMenuCaption);
  }
}

// Deletes the first control captioned "显示Zorvia" of each of the bars 1 to
// 95; an index beyond the host's bars is passed over (a host has fewer).
void delete_showbuttons(platform::log::Log& log, office::Application* app) {
  // The guard sits inside the loop, so a bar that fails does not keep the later ones from being
  // cleared.
  for (int i = 1; i <= kBarIndexes; ++i) {
    guarded(log, [&] {
      auto& bars = app_of(app).CommandBars();
      if (i <= bars.Count()) delete_captioned(bars.Item(i).Controls(), kShowCaption);
    });
  }
}

// Adds a showbutton at the top of every "Slide Show" bar and hands each to
// `added`.
template <class Added>
void add_showbuttons(platform::log::Log& log, office::Application* app, Added added) {
  for (int i = 1; i <= kBarIndexes; ++i) {
    guarded(log, [&] {
      auto& bars = app_of(app).CommandBars();
      if (i > bars.Count()) return;
      auto& bar = bars.Item(i);
      // An exact comparison, letter case included, unlike bar_named().
      if (bar.Name() != kSlideShowBar) return;
      auto& button = bar.Controls().Add(office::ControlType::button, 1, false);
      added(button);
    });
  }
}

}  // namespace

// The parameter starts empty, so a failed read matches neither branch; the click then only cancels
// the default action and lets pending events run.
void cbEvents::Click(office::CommandBarControl& Ctrl, bool& cancel_default) {
  std::string parameter;
  guarded(m_.services.log(), [&] { parameter = Ctrl.Parameter(); });
  if (parameter == "clock_setting") {
    open_settings(m_);
  } else if (parameter == "showtime") {
    do_showtime(m_);
  }
  cancel_default = true;
  m_.services.toolkit().do_events();
}

void showbutton_add(Module& m) {
  // Each pass takes at most one showbutton off a bar, so the second pass clears a bar that held
  // two.
  showbutton_del(m);
  showbutton_del(m);
  // The binding refers to the receiver, so it goes first: the assignment below destroys the old
  // cbEvents, which no live binding may still point at.
  m.cb_binding.reset();
  m.cb_events = std::make_unique<cbEvents>(m);
  add_showbuttons(m.services.log(), m.host_app, [&](office::CommandBarControl& button) {
    m.last_showbutton = &button;
    guarded(m.services.log(), [&] { button.set_Caption(kShowCaption); });
    guarded(m.services.log(), [&] { button.set_Parameter("showtime"); });
    guarded(m.services.log(), [&] { button.set_Tag("time_check"); });
    guarded(m.services.log(), [&] { button.set_Visible(true); });
    // Bound after Tag and Parameter are set, since clicks are delivered by Tag and told apart by
    // Parameter.
    guarded(m.services.log(), [&] { m.cb_binding = app_of(m.host_app).CommandBars().Bind(button, *m.cb_events); });
  });
  start_program(m, m.file(kClockProgram));
}

void showbutton_del(Module& m) {
  delete_showbuttons(m.services.log(), m.host_app);
  // The control it points at may just have been deleted.
  m.last_showbutton = nullptr;
  clear_runflags(m);
}

// Deletes an earlier item first, so that calling it again does not add a second one. If the menu
// cannot be reached, the outer guard ends the whole step; the inner guards let the item keep
// whatever properties could be set.
void setmenu_add(Module& m) {
  setmenu_del(m);
  guarded(m.services.log(), [&] {
    auto& menu = app_of(m.host_app).CommandBars().Item(kMenuBar).Controls().Item(kSlideShowMenu);
    auto& item = menu.Controls().Add(office::ControlType::button, std::nullopt, true);
    guarded(m.services.log(), [&] { item.set_Caption(kMenuCaption); });
    guarded(m.services.log(), [&] { item.set_Parameter("clock_setting"); });
    guarded(m.services.log(), [&] { item.set_Tag("time_check"); });
    guarded(m.services.log(), [&] { item.set_FaceId(33); });
    guarded(m.services.log(), [&] { item.set_BeginGroup(true); });
  });
}

void setmenu_del(Module& m) {
  // An item may sit directly on the menu bar or inside the slide-show menu, where setmenu_add puts
  // it. Separate guards keep a failure in one place from skipping the other.
  guarded(m.services.log(), [&] { delete_menu_item(m.host_app, false); });
  guarded(m.services.log(), [&] { delete_menu_item(m.host_app, true); });
}

void showbutton_add_v9(Module& m, ButtonReceiver& button_right) {
  showbutton_del_v9(m);
  showbutton_del_v9(m);
  // No Tag or Parameter is needed here: a ButtonReceiver runs its action without looking at the
  // control.
  add_showbuttons(m.services.log(), m.host_app_v9, [&](office::CommandBarControl& button) {
    guarded(m.services.log(), [&] { button_right.bind(app_of(m.host_app_v9).CommandBars(), button); });
    guarded(m.services.log(), [&] { button.set_Caption(kShowCaption); });
    guarded(m.services.log(), [&] { button.set_Style(3); });
    guarded(m.services.log(), [&] { button.set_Visible(true); });
  });
  start_program(m, m.file(kClockProgram));
}

void showbutton_del_v9(Module& m) {
  delete_showbuttons(m.services.log(), m.host_app_v9);
  // A WPS 8 connection may have left its menu item.
  guarded(m.services.log(), [&] { delete_menu_item(m.host_app_v9, false); });
  clear_runflags(m);
}

// Works on the application passed in, not on one kept in Module. Unlike the other two adds it
// deletes nothing first, so showbuttons left by an earlier call are for the caller to remove with
// showbutton_del_v8.
void showbutton_add_v8(Module& m, office::Application* wppApp, ButtonReceiver& button_right,
                       ButtonReceiver& button_menu) {
  add_showbuttons(m.services.log(), wppApp, [&](office::CommandBarControl& button) {
    guarded(m.services.log(), [&] { button_right.bind(app_of(wppApp).CommandBars(), button); });
    guarded(m.services.log(), [&] { button.set_Caption(kShowCaption); });
    guarded(m.services.log(), [&] { button.set_Style(3); });
    guarded(m.services.log(), [&] { button.set_Visible(true); });
  });
  guarded(m.services.log(), [&] {
    // Goes straight onto the menu bar, so delete_menu_item finds it with in_menu false.
    auto& item = app_of(wppApp).CommandBars().Item(kMenuBar).Controls().Add(office::ControlType::button, std::nullopt, false);
    guarded(m.services.log(), [&] { button_menu.bind(app_of(wppApp).CommandBars(), item); });
    guarded(m.services.log(), [&] { item.set_Caption(kMenuCaption); });
    guarded(m.services.log(), [&] { item.set_FaceId(46); });
    guarded(m.services.log(), [&] { item.set_Visible(true); });
    guarded(m.services.log(), [&] { item.set_BeginGroup(true); });
  });
  start_program(m, m.file(kClockProgram));
}

void showbutton_del_v8(Module& m, office::Application* wppApp) {
  delete_showbuttons(m.services.log(), wppApp);
  clear_runflags(m);
}

}  // namespace quorin
