#include "clock/Frm_process_two.h"

#include "common/fun_ml_clock.h"
#include "common/iniset.h"

namespace tavrel {

Frm_process_two::Frm_process_two(platform::Services& s) : Frm_process(s, "Frm_process_two") {
  form.move(0, 0, 5925, 2130);
}

void Frm_process_two::show_stage(std::string_view stage) {
  // Config.ini is read beside the window thread, where opening a file may
  // wait for the disk, and at every reminder, so an edit of the increase
  // shows at the next one. The read is handed over in order: the looks
  // handed to the same reader at every tick do not drop it.
  s_.beside_reader().hand_in_order([&s = s_, fontup = fontup_] { fontup->store(common::cfg_second_fontup(s)); });
  Frm_process::show_stage(stage);
}

// The primary banner's 30..60 points first, then the increase, so the
// extended screen's text is larger at every size.
int Frm_process_two::text_size(int fontselect_size) const {
  return Frm_process::text_size(fontselect_size) + fontup_->load();
}

bool Frm_process_two::screen_off() { return common::read_second_screen(s_) == 0; }

}  // namespace tavrel
