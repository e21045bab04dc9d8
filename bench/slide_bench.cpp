// Painting one slide of the stand-in host with titles of growing length: a
// title is cut to what the page can show, so a 60 MiB title costs about what
// a page-full does.

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <string>

#include "host/slide_painter.h"

namespace {

void BM_PaintSlide(benchmark::State& state) {
  const std::string title(static_cast<std::size_t>(state.range(0)), 'x');
  QImage image(1920, 1080, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter painter(&image);
    zorvia_host::paint_slide(painter, image.rect(), title, 1, 1);
  }
}
BENCHMARK(BM_PaintSlide)->Arg(40)->Arg(1 << 20)->Arg(60 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
