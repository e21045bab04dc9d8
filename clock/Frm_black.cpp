/*
 * Lays a click-catching surface over the primary screen. Loading the form computes its place and
 * size in twips; showing then either displays that form or, without a compositor, holds an input
 * cover built from the same size. Unloading lets go of both, so a caller need not know which one
 * was in use.
 */
#include "clock/Frm_black.h"

#include "clock/AuxWindow.h"
#include "common/ClockRunState.h"
#include "platform/forms/toolkit.h"

namespace tavrel {

Frm_black::Frm_black(platform::Services& s, common::ClockRunState& run)
    : form(s.toolkit(), "Frm_black"), s_(s), run_(run) {
  form.set_border_style(platform::forms::BorderStyle::None);
  form.set_control_box(false);
  form.set_caption("Form1");
  form.set_back_color(platform::forms::kWindowTextColor);
  form.set_show_in_taskbar(false);
  form.set_topmost(true);
  form.set_no_activate(true);
  form.on_load = [this] { Form_Load(); };
}

Frm_black::~Frm_black() { unload(); }

void Frm_black::Form_Load() {
  run_.topmost_holdoff = 0;
  keep_form_on_top(run_, form);
  form.set_alpha(10);
  const QSize full = s_.toolkit().full_screen_size_px();
  run_.full_screen_width = full.width();
  run_.full_screen_height = full.height();
  const int tx = platform::forms::Toolkit::twips_per_pixel_x(), ty = platform::forms::Toolkit::twips_per_pixel_y();
  // Form coordinates are twips, hence the factors. At 15 twips per pixel a 1080-pixel height gives
  // 16200 + 3000 = 19200, so the form reaches 200 pixels below the screen.
  form.move(0, 0, run_.full_screen_width * tx, run_.full_screen_height * ty + 3000);
}

void Frm_black::show() {
  // Loading must come first: Form_Load sets the width and height from which the cover is sized.
  form.load();
  if (s_.desktop().has_compositor()) {
    form.show();
    return;
  }
  // No compositor: the same area, taken by a cover that shows nothing.
  const int tx = platform::forms::Toolkit::twips_per_pixel_x(), ty = platform::forms::Toolkit::twips_per_pixel_y();
  const QRect primary = s_.toolkit().primary_screen_px();
  cover_ = s_.desktop().cover_input({primary.x(), primary.y(), static_cast<int>(form.width()) / tx,
                                     static_cast<int>(form.height()) / ty});
}

void Frm_black::unload() {
  cover_.reset();
  form.unload();
}

}  // namespace tavrel
