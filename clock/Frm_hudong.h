#pragma once
// tavrel, the clock (clock/). Not settings/Frm_hudong.h, the settings page that edits the presets this window runs.
// The interactive timer (Frm_hudong): a free-standing countdown for
// questions or an exercise during a show. The controller writes a preset
// into its labels and switches its setup timer on; the window shows the
// time in large digits centred on the screen over a colour-keyed background,
// counts it down, reminds at Ttime seconds before the end with a sound and
// blinking, and at the end shows "时间到" in red and plays the sound. The
// right button or a double click on the digits opens the controller's menu
// (pause, resume, close). It counts only while a show runs.

#include <cstdint>
#include <string>
#include <string_view>

#include "clock/AuxWindow.h"
#include "clock/ClockFace.h"
#include "platform/forms/controls.h"
#include "platform/forms/picture_box.h"
#include "platform/forms/timer.h"

namespace tavrel {

class Frm_hudong final : public AuxWindow, public InteractiveWindow {
 public:
  explicit Frm_hudong(platform::Services& s);

  // ---- controls ------------------------------------------------------------------
  platform::forms::PictureBox Picture4{&form, "Picture4"};  // the digits are printed here
  platform::forms::Label Label1{&form, "Label1"};  // duration "mm:ss"
  platform::forms::Label Label2{&form, "Label2"};  // Ttime
  platform::forms::Label Label3{&form, "Label3"};  // "1" once the blink has begun
  platform::forms::Label Label4{&form, "Label4"};  // font\size\colour
  platform::forms::Label Label5{&form, "Label5"};  // remaining ms
  platform::forms::Label Label6{&form, "Label6"};  // sound file name
  platform::forms::Label Label7{&form, "Label7"};  // five flags
  platform::forms::Label Label8{&form, "Label8"};  // the shown text; measures it
  platform::forms::ControlArray<platform::forms::Label> Label9{&form, "Label9", {0, 1}};  // base, last count
  platform::forms::Timer tick_timer{&form, "Timer1", 1000};
  platform::forms::Timer blink_timer{&form, "Timer2", 500};
  platform::forms::Timer setup_timer{&form, "Timer3", 100};
  platform::forms::Timer timeup_timer{&form, "Timer4", 100};
  platform::forms::Timer Timer5{&form, "Timer5", 1000};
  platform::forms::Timer Timer6{&form, "Timer6", 1000};

  std::int32_t hd_total_ms = 0;
  bool blink_phase = false;  // true: the digits are dark

  // ---- the family interface ---------------------------------------------------
  std::int32_t remaintime(std::string_view timername);
  void changcolor(platform::forms::Color nowcolor);
  void ShowStatue(std::string_view text, int fontsize);

  // ---- ClockWindow / InteractiveWindow ------------------------------------------
  void load_window() override { form.show(); }
  void unload_window() override { form.unload(); }
  std::int32_t width() const override { return whole_width(); }
  std::int32_t height() const override { return whole_height(); }
  void move_to(std::int32_t left, std::int32_t top) override { form.move(left, top); }
  void stop_count() override;
  std::string sound_name() const override { return Label6.caption(); }
  void set_timer(int digit, bool on) override;
  bool timer_on(int digit) const override;
  void set_duration_text(std::string_view mm_ss) override { Label1.set_caption(mm_ss); }
  void set_preset(std::string_view Ttime, std::string_view Fontselect, std::string_view soundname,
                  std::string_view flags) override;
  void set_counted_base_ms(std::int64_t ms) override { Label9[0].set_caption(std::to_string(ms)); }
  std::int64_t counted_ms() const override;
  void set_counted_ms(std::int64_t ms) override { Label9[1].set_caption(std::to_string(ms)); }
  bool blink_started() const override { return Label3.caption() == "1"; }
  void show_handle() override { Picture4.set_visible(true); }
  void set_time_font_size(int size) override { Label8.set_font_size(size); }

  // ---- handlers ---------------------------------------------------------------------
  void Form_Load();
  void Form_Resize();
  void setup_timer_Timer();
  void tick_timer_Timer();
  void blink_timer_Timer();
  void timeup_timer_Timer();
  void Picture4_MouseDown(int button);
  void Picture4_MouseMove(int button);

 private:
  platform::forms::Timer* timer(int digit);
  void show_time_text();
  void centre();
  // Label4 split at "\": font name, size, colour index.
  struct Look {
    std::string font;
    int size = 0;
    std::int16_t colour = 0;
  };
  Look look() const;
};

}  // namespace tavrel
