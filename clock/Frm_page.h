#pragma once
// The page indicator (Frm_page): a small floating text over the slide show
// that tells the audience the current slide and the number of slides in the
// form the user set ("第1页，共5页"). Switched on by `pageset`, styled by
// section [pageset] of TimeData.db, placed where the user last dropped it.
// It changes only when its refresh timer runs, which the per-slide window's
// slide watch and the faces switch on.

#include <cstdint>

#include "clock/AuxWindow.h"
#include "clock/ClockFace.h"
#include "clock/GlassFace.h"
#include "platform/forms/controls.h"
#include "platform/forms/timer.h"

namespace tavrel {

class Frm_page final : public AuxWindow, public ClockWindow, public PageRefresher {
 public:
  explicit Frm_page(platform::Services& s);

  platform::forms::Label Label1{&form, "Label1"};
  platform::forms::Timer refresh_timer{&form, "Timer3", 100};

  void changcolor(platform::forms::Color nowcolor);

  // ---- ClockWindow / PageRefresher ---------------------------------------------
  void load_window() override { form.show(); }
  void unload_window() override { form.unload(); }
  void refresh_page() override { refresh_timer.set_enabled(true); }

  // ---- handlers -------------------------------------------------------------------
  void Form_Load();
  void refresh_timer_Timer();
  void mouse_move(int button, int holdoff);

 private:
  void park();
  void drag_dropped();
};

}  // namespace tavrel
