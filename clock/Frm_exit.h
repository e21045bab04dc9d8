#pragma once
// The time's-up message (Frm_exit): a small always-on-top window titled
// with tellShowtittle that shows tellShowtext and a button "关闭". The faces
// show it modal at time-out in emergency mode when asked to; while it is
// open the click shield Frm_black lies over the primary screen. Both are
// loaded anew at every showing, so they reflect the settings of the moment.

#include <memory>

#include "clock/GlassFace.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/timer.h"
#include "platform/services/services.h"

namespace tavrel {

class Frmclock;
class Frm_black;

class Frm_exit final : public TimesUpMessage {
 public:
  explicit Frm_exit(platform::Services& s);
  ~Frm_exit() override;

  void attach(Frmclock& controller) { ctl_ = &controller; }

  // Shows the message modal; returns once it has been closed.
  void show_times_up() override;

  // The window of the current showing (null while none is open), with the
  // shield behind it; for the program's tests.
  struct Window {
    explicit Window(platform::Services& s);
    platform::forms::Form form;
    platform::forms::Label Label2{&form, "Label2"};
    platform::forms::CommandButton Command1{&form, "Command1"};
    platform::forms::Timer Timer1{&form, "Timer1", 500, true};
  };
  Window* window() { return window_.get(); }
  Frm_black* shield() { return black_.get(); }

 private:
  void Form_Load();
  void Form_Activate();
  void keep_message_on_top();
  void close_message();

  platform::Services& s_;
  Frmclock* ctl_ = nullptr;
  std::unique_ptr<Window> window_;
  std::unique_ptr<Frm_black> black_;
};

}  // namespace tavrel
