// On a real X server: a colour-keyed window shows the window under it through
// its key pixels and its own text elsewhere. The screenshot is kept.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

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

// The window's X background as the server paints it: the window is cleared
// to it and read back.
QImage x_background_of(const QWidget& w) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11->connection();
  const auto win = static_cast<xcb_window_t>(w.winId());
  xcb_clear_area(c, 0, win, 0, 0, 0, 0);
  xcb_get_image_reply_t* reply = xcb_get_image_reply(
      c,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, win, 0, 0, static_cast<std::uint16_t>(w.width()),
                    static_cast<std::uint16_t>(w.height()), ~0u),
      nullptr);
  if (!reply) return {};
  QImage img;
  const int bytes = xcb_get_image_data_length(reply);
  if (reply->depth >= 24 && bytes == w.width() * w.height() * 4) {
    img = QImage(xcb_get_image_data(reply), w.width(), w.height(), w.width() * 4, QImage::Format_RGB32).copy();
  }
  free(reply);
  return img;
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

  // The next second, in a face of the same size: only its changed part is
  // sent again, to the screen and to the background the server paints at a
  // map or an uncover. Both show the new count whole.
  face.show_text("19:58");
  toolkit.do_events();
  pump(300);
  const QImage next = face.render_image();
  ASSERT_EQ(next.size(), drawn.size());
  ASSERT_NE(next, drawn);
  const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
  const QImage background = x_background_of(*face.window());
  ASSERT_EQ(background.size(), next.size());
  int wrong_on_screen = 0;
  int wrong_background = 0;
  for (int y = 0; y < next.height(); ++y)
    for (int x = 0; x < next.width(); ++x) {
      const QRgb p = next.pixel(x, y) | 0xFF000000u;
      const QRgb seen = screen.pixel(origin + QPoint(x, y)) | 0xFF000000u;
      if (p == key) {
        wrong_on_screen += seen != (*to_qrgb(kUnder) | 0xFF000000u);
        continue;  // outside the shape the server keeps nothing to read back
      }
      wrong_on_screen += seen != p;
      wrong_background += (background.pixel(x, y) | 0xFF000000u) != p;
    }
  EXPECT_EQ(wrong_on_screen, 0);
  EXPECT_EQ(wrong_background, 0);

  // A change of the window's flags makes its native window anew; the new
  // one shows the window below through its key pixels as the first did.
  face.set_topmost(false);
  toolkit.do_events();
  pump(800);
  ASSERT_TRUE(face.on_display());
  const QPoint at = face.window()->pos();
  const QImage remade = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  EXPECT_EQ(from_qcolor(remade.pixelColor(at + *key_at)), kUnder) << "key at " << key_at->x() << "," << key_at->y();
  EXPECT_EQ(from_qcolor(remade.pixelColor(at + *text_at)), kText);
}

}  // namespace
}  // namespace platform::forms
