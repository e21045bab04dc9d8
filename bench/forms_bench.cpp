// The drawing a clock face does on every tick: measure the count text,
// size the text box and window to it, clear, print the text centred in a
// 120-pt font on a colour-keyed window, and rebuild the window mask.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/clock/virtual_time.h"
#include "platform/forms/forms.h"

namespace {

using namespace platform::forms;

constexpr Color kKey = 0x3200FA;

class Face : public Form {
 public:
  explicit Face(Toolkit& t) : Form(t, "time_glass") {
    set_border_style(BorderStyle::None);
    set_topmost(true);
    set_no_activate(true);
    Label11.set_auto_size(true);
    Label11.set_visible(false);
    for (Control* c : std::initializer_list<Control*>{&Label11, &Picture2}) {
      c->set_font_name("Trebuchet MS");
      c->set_font_size(120);
    }
    Picture2.set_border_style(0);
    Picture2.set_fore_color(0x0000FF);
    Picture2.set_back_color(kKey);
    set_back_color(kKey);
    set_color_key(kKey);
    move(1500, 1500);
  }

  void show_count(const std::string& s) {
    Label11.set_caption(s);
    Picture2.move(0, 0, Label11.width() + 100, Label11.height() + 20);
    move(left(), top(), Picture2.width(), Picture2.height());
    Picture2.cls();
    Picture2.set_current_x((Picture2.scale_width() - Picture2.text_width(s)) / 2);
    Picture2.set_current_y((Picture2.scale_height() - Picture2.text_height(s)) / 2);
    Picture2.print(s);
    update_layering();
  }

  Label Label11{this, "Label11"};
  PictureBox Picture2{this, "Picture2"};
};

void BM_FaceTickDraw(benchmark::State& state) {
  platform::clock::VirtualClock clock;
  platform::clock::VirtualScheduler scheduler(clock);
  FakeToolkit fake(scheduler);
  Face face(*fake.toolkit);
  face.show();
  int n = 0;
  for (auto _ : state) {
    // The count changes every tick: 19:59, 19:58, ...
    const int s = 1199 - (n++ % 1200);
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", s / 60, s % 60);
    face.show_count(text);
    benchmark::DoNotOptimize(face.mask());
  }
}
BENCHMARK(BM_FaceTickDraw)->Unit(benchmark::kMillisecond);

}  // namespace

