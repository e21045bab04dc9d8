#pragma once
// The reminder banner of the primary screen (Frm_process): a borderless
// strip near the top edge that tells the speaker how much time is left at a
// reminder point ("你的" + tellprocesstext + "还剩" + the time), or shows the
// time-out text at the end. Other windows write a code into its Label5 and
// switch its show timer on; the banner then counts its own time down once a
// second, hides itself after tellShowtime seconds, can blink in red and can
// be dragged. Frm_process_two, its twin on the extended screen, derives
// from it.

#include <cstdint>
#include <string>
#include <string_view>

#include "clock/AuxWindow.h"
#include "clock/ClockFace.h"
#include "clock/GlassFace.h"
#include "platform/convert/convert.h"
#include "platform/forms/controls.h"
#include "platform/forms/timer.h"

namespace tavrel {

// s seconds as the banner says them: "60秒", "1分05秒", "1时00分00秒".
std::string RemainingText(std::int32_t s);

class Frm_process : public AuxWindow, public Banner, public StageBanner {
 public:
  explicit Frm_process(platform::Services& s, std::string_view name = "Frm_process");

  platform::forms::Label Label1{&form, "Label1"};  // the banner text
  platform::forms::Label Label5{&form, "Label5"};  // BannerCode, written by other windows
  platform::forms::Timer blink_timer{&form, "Timer1", 500};
  platform::forms::Timer count_timer{&form, "Timer2", 1000};
  platform::forms::Timer show_timer{&form, "Timer3", 100};

  // ---- the banner's fields ------------------------------------------------
  std::int16_t banner_code = 0;
  platform::convert::TimeValue banner_remaining;
  std::int16_t banner_count = 0;
  std::string banner_time_text;

  // ---- ClockWindow / BannerWindow / StageBanner -----------------------------
  void load_window() override { form.show(); }
  void unload_window() override { form.unload(); }
  std::int32_t width() const override { return whole_width(); }
  std::int32_t height() const override { return whole_height(); }
  void move_to(std::int32_t left, std::int32_t top) override { form.move(left, top); }
  void stop_timers() override;
  bool count_timer_on() const override { return count_timer.enabled(); }
  void show_stage(std::string_view stage) override;

  // Handlers, public so the program's tests can drive them as the toolkit does.
  void Form_Load();
  void show_step();
  void count_step();
  void blink_step();
  void mouse_move(int button);

  // The label's colour is red in the blink's dark half.
  bool blink_red() const { return blink_red_; }

 protected:
  // The left edge of the banner's screen, in twips.
  virtual std::int32_t screen_left() const { return 0; }
  // The text size in points for the size from Fontselect.
  virtual int text_size(int fontselect_size) const;
  // The show step ends parked when the banner's screen is switched off.
  virtual bool screen_off() { return false; }

 private:
  std::int32_t centred_left() const;
  void park();
  void hide_banner();
  void stop_and_hide();
  void end_count();
  // Sets the text, puts the label at its place and sizes the window to it.
  void set_text(const std::string& text);
  void set_label_colour(bool red);

  bool blink_red_ = false;
};

}  // namespace tavrel
