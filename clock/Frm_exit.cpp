/*
 * Shows one modal message at a time. Each showing builds a new window, wires its handlers, loads
 * it, which also brings up the shield, and then blocks until it is closed. The handlers reach the
 * window through window_, so that pointer is set before loading and cleared only after the modal
 * call has returned.
 */
#include "clock/Frm_exit.h"

#include "clock/AuxWindow.h"
#include "clock/Frm_black.h"
#include "clock/Frmclock.h"

namespace tavrel {

Frm_exit::Window::Window(platform::Services& s) : form(s.toolkit(), "Frm_exit") {
  form.set_border_style(platform::forms::BorderStyle::FixedDialog);
  form.set_control_box(true);
  form.set_show_in_taskbar(false);
  form.set_topmost(true);
  form.set_caption("Form1");
  form.move(0, 0, 4080, 2235);
  Label2.set_back_style(0);
  Label2.set_font_name("宋体");
  Label2.set_font_size(10.5);
  Label2.set_auto_size(true);
  Label2.set_caption("时间到，谢谢！谢谢！");
  Label2.move(500, 600);
  Command1.set_caption("关闭");
  Command1.move(1080, 1200, 1215, 495);
}

Frm_exit::Frm_exit(platform::Services& s) : s_(s) {}

Frm_exit::~Frm_exit() = default;

void Frm_exit::show_times_up() {
  // A call that arrives while a message is open returns at once, so the window in use is not
  // replaced.
  if (!ctl_ || window_) return;
  window_ = std::make_unique<Window>(s_);
  Window& w = *window_;
  w.form.on_load = [this] { Form_Load(); };
  w.form.on_activate = [this] { Form_Activate(); };
  w.form.on_unload = [this] { close_message(); };
  w.Timer1.on_timer = [this] { keep_message_on_top(); };
  // This only unloads the form. The button belongs to the window, so destroying the window waits
  // until show_modal has returned.
  w.Command1.on_click = [this] { window_->form.unload(); };
  w.form.load();
  w.form.center_on_screen();
  w.form.show_modal();
  if (window_ && window_->form.loaded()) window_->form.unload();
  window_.reset();
  black_.reset();
}

void Frm_exit::Form_Load() {
  black_ = std::make_unique<Frm_black>(s_, ctl_->run);
  black_->show();
  // Raised after the shield, which also puts itself on top; the other order could leave the button
  // under it.
  keep_message_on_top();
  Window& w = *window_;
  const common::ClockSettings& cur = ctl_->current_settings;
  w.form.set_caption(cur.tellShowtittle);
  w.Label2.set_caption(cur.tellShowtext);
  // Label2 still has the left margin of 500 here, before Form_Activate centres it. A label 2400
  // wide gives 3400; one 1500 wide gives 2500, raised to 3000.
  double width = w.Label2.width() + 2 * w.Label2.left();
  if (width < 3000) width = 3000;
  w.form.set_width(width);
  Form_Activate();
}

void Frm_exit::Form_Activate() {
  Window& w = *window_;
  w.Label2.set_left((w.form.width() - w.Label2.width()) / 2);
  w.Command1.set_left((w.form.width() - w.Command1.width()) / 2);
}

void Frm_exit::keep_message_on_top() {
  keep_form_on_top(ctl_->run, window_->form);
}

// The button, the close box or any other unloading: the message goes, then
// the shield.
void Frm_exit::close_message() {
  window_->Timer1.set_enabled(false);
  if (black_) black_->unload();
}

}  // namespace tavrel
