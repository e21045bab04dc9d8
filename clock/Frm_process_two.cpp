#include "clock/Frm_process_two.h"

#include "common/fun_ml_clock.h"
#include "common/iniset.h"

namespace tavrel {

Frm_process_two::Frm_process_two(platform::Services& s) : Frm_process(s, "Frm_process_two") {
  form.move(0, 0, 5925, 2130);
}

// The primary banner's 30..60 points first, then the increase, so the
// extended screen's text is larger at every size.
int Frm_process_two::text_size(int fontselect_size) const {
  return Frm_process::text_size(fontselect_size) + common::cfg_second_fontup(s_);
}

bool Frm_process_two::screen_off() { return common::read_second_screen(s_) == 0; }

}  // namespace tavrel
