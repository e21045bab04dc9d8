#pragma once
// The reminder banner of the extended screen (Frm_process_two): the primary
// banner's steps, placed on the screen to the right of the primary one, its
// text larger by the extended screen's increase, and parked for as long as
// the extended screen is switched off.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "clock/Frm_process.h"

namespace tavrel {

class Frm_process_two final : public Frm_process {
 public:
  explicit Frm_process_two(platform::Services& s);

  // Reads the increase of Config.ini anew beside the window thread, then
  // shows the stage: the banner's show step, a tenth of a second later,
  // takes the newest increase read.
  void show_stage(std::string_view stage) override;

 protected:
  std::int32_t screen_left() const override { return screen_w(); }
  int text_size(int fontselect_size) const override;
  bool screen_off() override;

 private:
  // The increase last read of Config.ini: written by the reader beside the
  // window thread, so it is shared with the read handed to it.
  std::shared_ptr<std::atomic<std::int16_t>> fontup_ = std::make_shared<std::atomic<std::int16_t>>(0);
};

}  // namespace tavrel
