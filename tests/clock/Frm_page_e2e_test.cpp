// On a real X server: the page indicator over a show. Only its text shows;
// around the text, and between its strokes, the window under it shows
// through (never a box of the label's own background colour, nor the key).
// The screenshot is kept.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <map>

#include "platform/forms/colors.h"
#include "platform/forms/form.h"
#include "tests/clock/windows_fixture.h"

namespace windows_test {
namespace {

using platform::forms::Color;

constexpr Color kShow = 0x6A3A1E;  // the slide under the indicator (dark blue)

void pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

QRgb rgb(Color c) { return *platform::forms::to_qrgb(c) | 0xFF000000u; }

class PageOnScreen : public WindowsFixture {};

TEST_F(PageOnScreen, ShowsItsTextOverTheShowAndNothingAroundIt) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  s.toolkit().set_screens({screen});
  set_dword(common::kVelmora, "pageset", 1);
  for (auto [k, v] : {std::pair{"beforeString", "第"}, {"middleString", "页，共"}, {"endString", "页"}}) {
    common::ini_access(s, "write", common::kTimeData, "pageset", k, v);
  }

  // The show: a window over the whole screen in one colour.
  platform::forms::Form show(s.toolkit(), "SlideShow");
  show.set_border_style(platform::forms::BorderStyle::None);
  show.set_back_color(kShow);
  show.move(0, 0, screen.width() * 15.0, screen.height() * 15.0);
  show.show();
  s.toolkit().do_events();
  pump(300);

  frm->run.page_no = 3;
  frm->run.page_count = 6;
  page.refresh_page();
  s.advance(100);
  ASSERT_GE(page.form.top(), 0);
  ASSERT_EQ(page.Label1.caption(), "第3页，共6页");
  s.toolkit().do_events();
  page.form.keep_on_top();
  pump(800);

  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  if (const char* out = std::getenv("ZORVIA_TEST_OUTPUT")) {
    std::filesystem::create_directories(out);
    shot.save(QString::fromUtf8(out) + "/clock_page_indicator.png");
  }
  const QRect window = page.form.window()->geometry();
  ASSERT_TRUE(screen.contains(window)) << "the indicator lies on the screen";

  const QRgb text = rgb(page.Label1.fore_color());
  const QRgb label_back = page.Label1.widget()->palette().color(QPalette::Window).rgb() | 0xFF000000u;
  const QRgb key = rgb(*page.form.color_key());
  ASSERT_NE(label_back, rgb(kShow));
  std::map<QRgb, int> seen;
  for (int y = window.top(); y <= window.bottom(); ++y)
    for (int x = window.left(); x <= window.right(); ++x) ++seen[shot.pixel(x, y) | 0xFF000000u];
  const auto count = [&](QRgb c) { return seen.count(c) ? seen.at(c) : 0; };
  EXPECT_EQ(count(label_back), 0) << "pixels of the label's background colour";
  EXPECT_EQ(count(key), 0) << "pixels of the key colour";
  // The text is drawn whole in its colour, and the show fills the rest.
  EXPECT_GT(count(text), 200);
  EXPECT_GT(count(rgb(kShow)), count(text));
  for (const auto& [colour, pixels] : seen) {
    EXPECT_TRUE(colour == text || colour == rgb(kShow))
        << pixels << " pixels of #" << std::hex << (colour & 0xFFFFFFu) << " in the indicator's window";
  }
}

}  // namespace
}  // namespace windows_test
