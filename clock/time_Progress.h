#pragma once
// time_Progress: the progress face, a thin bar across the primary screen
// whose length follows the share of the run that is left (or that has
// passed), painted as a fade from the start colour at its left end to the
// end colour at its right end. After the time-out with the count-up end
// action it becomes a small text window that prints the overtime.

#include "clock/FaceClock.h"
#include "platform/forms/controls.h"
#include "platform/forms/picture_box.h"

namespace tavrel {

class time_Progress : public FaceClock {
 public:
  explicit time_Progress(platform::Services& s);
  ~time_Progress() override;

  // The bar; in the overtime the surface the text is printed on.
  platform::forms::PictureBox timeShowPercent{&form, "timeShowPercent"};
  // The count and the time of day (hidden; they carry the run's font).
  platform::forms::ControlArray<platform::forms::Label> Label1{&form, "Label1", {1, 2}};
  // Every text the face prints; sizes the text window.
  platform::forms::Label Label11{&form, "Label11"};
  // The fade's start and end colours.
  platform::forms::Color fade_start = 0;
  platform::forms::Color fade_end = 0;

  void show_time_text() override;
  // Prints s centred at FSize points and fits the window to it.
  void ShowStatue(std::string_view s, int FSize);
  // Paints the fade over the bar's present width, one line per pixel column.
  void paint_fade();

  // Handlers, public so tests drive them as the toolkit does.
  void Form_Load();
  void Form_Resize();
  void MouseDown(int button, double x);
  void MouseMove(int button, bool on_bar);

 protected:
  void setup_look() override;
  void blink_hide() override { timeShowPercent.set_visible(false); }
  void blink_show() override { timeShowPercent.set_visible(true); }
  void blink_restore() override { timeShowPercent.set_visible(true); }
  bool blink_layer_hidden() const override { return !timeShowPercent.visible(); }
  void restore_look() override;
  void place_home() override;
  void place_at_home() override;
  std::int32_t end_park_a() const override { return 5000; }
  std::int32_t end_park_b() const override { return 1000; }
  std::int32_t second_park_a() const override { return 15000; }
  std::int32_t second_park_b() const override { return 5000; }
  void after_count_text() override;
  void overtime_start(bool r0) override;

 private:
  // Font size of the run's text: size_step of Fontselect digits 4 and 5.
  std::optional<int> text_size() const;
  void set_fonts(int size);
  SavedPosition place_top();
  // What the fade was last painted for; the same again is not repainted.
  struct Fade {
    int width_px = -1, height_px = -1;
    platform::forms::Color start = 0, end = 0;
    std::uint64_t version = 0;
    bool operator==(const Fade&) const = default;
  };
  Fade painted_;
};

}  // namespace tavrel
