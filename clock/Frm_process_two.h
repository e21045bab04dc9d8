#pragma once
// The reminder banner of the extended screen (Frm_process_two): the primary
// banner's steps, placed on the screen to the right of the primary one, its
// text larger by the extended screen's increase, and parked for as long as
// the extended screen is switched off.

#include "clock/Frm_process.h"

namespace tavrel {

class Frm_process_two final : public Frm_process {
 public:
  explicit Frm_process_two(platform::Services& s);

 protected:
  std::int32_t screen_left() const override { return screen_w(); }
  int text_size(int fontselect_size) const override;
  bool screen_off() override;
};

}  // namespace tavrel
