#pragma once
// The command-bar items of the add-in: showbutton "显示Zorvia" on every
// "Slide Show" bar and setmenu "时钟设置", with their click receivers, on the
// three host paths.

#include <functional>
#include <memory>

#include "addin/Module.h"

namespace quorin {

// The PowerPoint path's click receiver: the host raises its Click for every
// control with the Tag "time_check", told apart by Parameter.
class cbEvents final : public office::CommandBarButtonEvents {
 public:
  explicit cbEvents(Module& m) : m_(m) {}
  void Click(office::CommandBarControl& Ctrl, bool& cancel_default) override;

 private:
  Module& m_;
};

// An event-receiving reference to one button that runs an action on click.
class ButtonReceiver final : public office::CommandBarButtonEvents {
 public:
  explicit ButtonReceiver(std::function<void()> action) : action_(std::move(action)) {}
  void Click(office::CommandBarControl&, bool&) override { action_(); }
  // Binds to `button`, letting go of the button bound before.
  void bind(office::CommandBars& bars, office::CommandBarControl& button) { binding_ = bars.Bind(button, *this); }
  void release() { binding_.reset(); }

 private:
  std::function<void()> action_;
  std::unique_ptr<office::EventBinding> binding_;
};

inline constexpr std::string_view kShowCaption = "显示Zorvia";
inline constexpr std::string_view kMenuCaption = "时钟设置";

// PowerPoint path.
void showbutton_add(Module& m);
void showbutton_del(Module& m);
void setmenu_add(Module& m);
void setmenu_del(Module& m);
// WPS 9 path; `button_right` is Quorin32's receiver.
void showbutton_add_v9(Module& m, ButtonReceiver& button_right);
void showbutton_del_v9(Module& m);
// WPS 8 path, on the WPSV8 object's application.
void showbutton_add_v8(Module& m, office::Application* wppApp, ButtonReceiver& button_right,
                       ButtonReceiver& button_menu);
void showbutton_del_v8(Module& m, office::Application* wppApp);

}  // namespace quorin
