// On a real X server: a colour-keyed window shows the window under it through
// its key pixels and its own text elsewhere. The screenshot is kept.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>

#include "platform/forms/forms.h"

namespace platform::forms {
namespace {

constexpr Color kUnder = 0x00A000;  // green window below
constexpr Color kText = 0x0000FF;   // red digits
constexpr Color kKey = 0x3200FA;    // the key of red text

class Backdrop : public Form {
 public:
  explicit Backdrop(Toolkit& t) : Form(t, "Backdrop") {
    set_border_style(BorderStyle::None);
    set_back_color(kUnder);
    move(50 * 15, 50 * 15, 700 * 15, 400 * 15);
  }
};

class Face : public Form {
 public:
  explicit Face(Toolkit& t) : Form(t, "time_glass") {
    set_border_style(BorderStyle::None);
    set_topmost(true);
    set_no_activate(true);
    set_show_in_taskbar(false);
    Picture2.set_border_style(0);
    Picture2.set_font_name("DejaVu Sans");
    Picture2.set_font_size(120);
    Picture2.set_fore_color(kText);
    Picture2.set_back_color(kKey);
    set_back_color(kKey);
    set_color_key(kKey);
  }

  void show_text(const char* s) {
    Picture2.move(0, 0, Picture2.text_width(s) + 100, Picture2.text_height(s) + 20);
    move(left(), top(), Picture2.width(), Picture2.height());
    Picture2.cls();
    Picture2.set_current_x(50);
    Picture2.set_current_y(10);
    Picture2.print(s);
  }

  PictureBox Picture2{this, "Picture2"};
};

void pump(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(ColourKeyOnScreen, KeyPixelsShowTheWindowBelow) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb");
  auto scheduler = clock::make_qt_scheduler();
  FakeToolkit fake(*scheduler);
  Toolkit& toolkit = *fake.toolkit;
  Backdrop below(toolkit);
  Face face(toolkit);
  below.show();
  face.move(100 * 15, 120 * 15);
  face.show();
  face.show_text("19:59");
  toolkit.do_events();
  face.keep_on_top();
  pump(800);

  // Where the face has text and where it has key colour, in its own pixels.
  const QImage drawn = face.render_image();
  std::optional<QPoint> text_at;
  std::optional<QPoint> key_at;
  const QRgb text = *to_qrgb(kText);
  const QRgb key = *to_qrgb(kKey);
  for (int y = 2; y < drawn.height() - 2 && !(text_at && key_at); ++y)
    for (int x = 2; x < drawn.width() - 2; ++x) {
      const QRgb p = drawn.pixel(x, y) | 0xFF000000u;
      // Pixels whose neighbours share their colour, away from glyph edges.
      bool solid = true;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) solid = solid && (drawn.pixel(x + dx, y + dy) | 0xFF000000u) == p;
      if (!solid) continue;
      if (!text_at && p == text) text_at = QPoint(x, y);
      // A key pixel inside the text's bounding box: between the digits.
      if (!key_at && p == key && text_at && y > text_at->y()) key_at = QPoint(x, y);
    }
  ASSERT_TRUE(text_at.has_value());
  ASSERT_TRUE(key_at.has_value());

  const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  if (const char* out = std::getenv("ZORVIA_TEST_OUTPUT")) {
    std::filesystem::create_directories(out);
    shot.save(QString::fromUtf8(out) + "/forms_colour_key.png");
  }
  const QPoint origin = face.window()->pos();
  const QColor on_text = shot.pixelColor(origin + *text_at);
  const QColor on_key = shot.pixelColor(origin + *key_at);
  EXPECT_EQ(from_qcolor(on_text), kText) << "text at " << text_at->x() << "," << text_at->y();
  EXPECT_EQ(from_qcolor(on_key), kUnder) << "key at " << key_at->x() << "," << key_at->y();
  // Outside the face, the window below.
  EXPECT_EQ(from_qcolor(shot.pixelColor(60, 60)), kUnder);
}

}  // namespace
}  // namespace platform::forms
