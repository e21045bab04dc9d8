// Pictures drawn in code through the canvas: colours in the stored
// 0x00BBGGRR order, lines on the pixels they name, grounds left where
// nothing is drawn, and text in a control's font.
#include "platform/forms/canvas.h"

#include "tests/platform/forms/forms_fixture.h"

namespace platform::forms::test {
namespace {

// Each test draws on a Canvas, then moves it into picture().image() and reads pixels back, so all
// drawing has to come before that move. Colours go in as Color and are compared as QRgb, which
// makes a swap of red and blue show up. Sheet is needed only by the text test, to own the label
// whose font the canvas takes over.
class Sheet : public Form {
 public:
  explicit Sheet(Toolkit& t) : Form(t, "Sheet") {}
  Label Label1{this, "Label1"};
};

TEST(Canvas, ColoursKeepRedAndBlueApartInEveryGround) {
  const Color red = rgb(220, 0, 0), blue = rgb(0, 0, 200);
  struct Case {
    const char* name;
    Canvas canvas;
    QRgb ground;
  };
  Case cases[] = {
      {"rgb32", Canvas(8, 6, blue), qRgb(0, 0, 200)},
      {"rgb888", Canvas(8, 6, blue, Canvas::Format::rgb888), qRgb(0, 0, 200)},
      {"clear", Canvas::clear(8, 6), qRgba(0, 0, 0, 0)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.canvas.set_pen(red);
    c.canvas.line(1, 2, 5, 2);
    const QImage img = std::move(c.canvas).picture().image();
    ASSERT_EQ(img.size(), QSize(8, 6));
    // Both ends of the line are drawn: from 1 to 5 in row 2 is five pixels, while columns 0 and 6
    // and row 3 keep the ground.
    for (int x = 1; x <= 5; ++x) EXPECT_EQ(img.pixel(x, 2), qRgb(220, 0, 0)) << x;
    EXPECT_EQ(img.pixel(0, 2), c.ground);
    EXPECT_EQ(img.pixel(6, 2), c.ground);
    EXPECT_EQ(img.pixel(3, 3), c.ground);
  }
}

TEST(Canvas, FillColumnSetsThatColumnAloneAndIgnoresColumnsOutside) {
  auto fade = Canvas::unfilled(4, 3);
  // Columns -1 and 4 lie outside the width of 4. Spilling into a neighbour would leave red 0 or
  // 50, where columns 0 to 3 expect 10 to 40.
  for (int x = -1; x <= 4; ++x) fade.fill_column(x, rgb(10 * (x + 1), 0, 100));
  const QImage img = std::move(fade).picture().image();
  for (int x = 0; x < 4; ++x) {
    for (int y = 0; y < 3; ++y) EXPECT_EQ(img.pixel(x, y), qRgb(10 * (x + 1), 0, 100)) << x << "," << y;
  }
}

TEST_F(FormsTest, TextTakesTheControlsFontAndPenColour) {
  Sheet s(toolkit);
  s.Label1.set_font_size(30);
  Canvas big(200, 60, rgb(255, 255, 255));
  big.set_font_of(s.Label1);
  Canvas plain(200, 60, rgb(255, 255, 255));
  EXPECT_GT(big.text_advance("0123"), plain.text_advance("0123"));
  EXPECT_EQ(big.text_advance(""), 0);

  big.set_pen(rgb(0, 0, 255));
  big.text(0, 0, 200, 60, Canvas::TextAlign::centre, "0123");
  const QImage img = std::move(big).picture().image();
  int ink = 0, left_margin_ink = 0;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      if (img.pixel(x, y) == qRgb(255, 255, 255)) continue;
      ++ink;
      if (x < 30) ++left_margin_ink;
      // Blending blue into white lowers red and keeps blue at 255, so smoothed edge pixels pass
      // too.
      EXPECT_GE(qBlue(img.pixel(x, y)), qRed(img.pixel(x, y))) << "text drawn in blue";
    }
  }
  EXPECT_GT(ink, 50);
  EXPECT_EQ(left_margin_ink, 0) << "centred text leaves the left edge clear";
}

}  // namespace
}  // namespace platform::forms::test
