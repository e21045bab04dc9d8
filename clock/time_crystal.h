#pragma once
// time_crystal: the crystal face, the face of the default settings. It
// shows the count (or, on request, the time of day) as a row of digit
// pictures between two rounded end caps on a small window whose white
// pixels are keyed transparent, so only the glass bar is seen.

#include <array>

#include "clock/FaceClock.h"
#include "platform/forms/controls.h"
#include "platform/forms/pictures.h"

namespace tavrel {

class time_crystal : public FaceClock {
 public:
  explicit time_crystal(platform::Services& s);
  ~time_crystal() override;

  // The picture store: digits 0 to 9, 11 the left end cap, 12 the colon,
  // 13 the right end cap (10 is not used). Loaded from the install
  // folder's crystal/ pictures when the window loads.
  std::array<platform::forms::Picture, 14> Image1;
  // The visible row: 0..5 the digits hh mm ss, 6 the left cap, 7 and 8 the
  // colons, 9 the right cap.
  platform::forms::ControlArray<platform::forms::Image> Image2{&form, "Image2", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}};
  // Visibility of the digits as the set-up found it; the blink's end
  // restores it.
  bool saved_visible = true;

  // The file names of the picture store in the install folder's crystal/.
  static std::string picture_file(int index);

  void show_time_text() override;
  std::vector<std::string> missing_pictures() const override;

  // Handlers, public so tests drive them as the toolkit does.
  void Form_Load();
  void Form_MouseDown();
  void Image2_MouseDown(int index, int button, double x);
  void Image2_MouseMove(int button);
  void drag_dropped();

 protected:
  void setup_window_size() override { size_by_row(); }
  void setup_back_color() override;
  void setup_digits() override;
  void setup_look() override;
  void blink_hide() override { set_row_visible(false); }
  void blink_show() override { set_row_visible(true); }
  void blink_restore() override;
  bool blink_layer_hidden() const override;
  void restore_look() override;
  void place_home() override;
  void place_at_home() override;
  std::int32_t end_park_a() const override { return 10000; }
  std::int32_t end_park_b() const override { return 5000; }
  std::int32_t second_park_a() const override { return 10000; }
  std::int32_t second_park_b() const override { return 5000; }
  void overtime_start(bool r0) override;
  bool pumps_in_ticks() const override { return true; }

 private:
  // Puts the pictures of a "hh:mm:ss" text into the row; stops at the first
  // place that holds no digit (the places after it keep their pictures).
  bool draw_row(std::string_view text);
  void size_by_row();
  void lay_out_row();
  void set_row_visible(bool on);
};

}  // namespace tavrel
