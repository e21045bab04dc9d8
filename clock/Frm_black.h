#pragma once
// The click shield (Frm_black) behind the time's-up message: it lies over
// the whole primary screen and takes the clicks that would otherwise reach
// the running slide show, until the message is closed. With a compositor it
// is an almost transparent window (opacity 10 of 255); without one such a
// window would be drawn opaque black over the show, so the shield is then an
// input-only cover that shows nothing. Loaded and unloaded by Frm_exit.

#include <memory>

#include "platform/desktop/desktop.h"
#include "platform/forms/form.h"
#include "platform/services/services.h"

namespace common {
struct ClockRunState;
}

namespace tavrel {

class Frm_black final {
 public:
  Frm_black(platform::Services& s, common::ClockRunState& run);
  ~Frm_black();
  Frm_black(const Frm_black&) = delete;
  Frm_black& operator=(const Frm_black&) = delete;

  // Loads and shows the shield; its load runs first.
  void show();
  void unload();

  platform::forms::Form form;
  // Whether clicks over the primary screen are taken now.
  bool covering() const { return cover_ != nullptr || form.on_display(); }

 private:
  void Form_Load();

  platform::Services& s_;
  common::ClockRunState& run_;
  std::unique_ptr<platform::desktop::InputCover> cover_;
};

}  // namespace tavrel
