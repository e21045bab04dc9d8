// Text measuring and drawing: labels that size themselves, picture boxes
// that print and paint, and the fonts they draw with.
#include <QFontDatabase>
#include <QFontInfo>

#include <filesystem>
#include <functional>

#include "tests/platform/forms/forms_fixture.h"

namespace platform::forms::test {
namespace {

class Sheet : public Form {
 public:
  explicit Sheet(Toolkit& t) : Form(t, "Sheet") {}
  Label Label11{this, "Label11"};
  Label Label3{this, "Label3"};
  PictureBox Picture2{this, "Picture2"};
};

// Number of pixels in a rectangle of the image with exactly this colour.
int count_color(const QImage& img, QRgb c, QRect r = {}) {
  if (r.isNull()) r = img.rect();
  int n = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) n += (img.pixel(x, y) & 0xFFFFFFu) == (c & 0xFFFFFFu);
  return n;
}

TEST_F(FormsTest, AutoSizeLabelGrowsWithItsTextAndFont) {
  Sheet s(toolkit);
  s.Label11.set_auto_size(true);
  s.Label11.set_visible(false);  // invisible labels measure too
  s.Label11.set_font_name("Trebuchet MS");
  s.Label11.set_font_size(100);
  s.Label11.set_caption("59:59");
  const double w5 = s.Label11.width();
  const double h = s.Label11.height();
  EXPECT_GT(w5, 0);
  EXPECT_GT(h, 100 * 20 * 0.9);  // about the em size: 100 pt = 2000 twips
  s.Label11.set_caption("100:00");
  EXPECT_GT(s.Label11.width(), w5);
  EXPECT_DOUBLE_EQ(s.Label11.height(), h);
  s.Label11.set_font_size(50);
  EXPECT_LT(s.Label11.width(), w5);
  EXPECT_LT(s.Label11.height(), h);
  // Sizes are whole pixels in twips.
  EXPECT_EQ(static_cast<long>(s.Label11.width()) % 15, 0);
  // Two lines (a CR) are two text heights tall.
  s.Label11.set_caption("1\r2");
  const double two = s.Label11.height();
  s.Label11.set_caption("1");
  EXPECT_GT(two, 1.8 * s.Label11.height());
}

// Setting the caption a label already shows skips the measuring, so each
// input of the size must still lead to a new fit: after any change below,
// setting the same caption again leaves the label the size a label set up
// anew in the end state gets.
TEST_F(FormsTest, AutoSizeLabelRefitsWhenAnInputOfItsSizeChanged) {
  struct Case {
    const char* what;
    std::function<void(Label&)> change;
  };
  const Case cases[] = {
      {"moved and resized by hand", [](Label& l) { l.move(30, 45, 15, 15); }},
      {"wrapped, then narrowed",
       [](Label& l) {
         l.set_word_wrap(true);
         l.set_width(900);
       }},
      {"wrapping turned off", [](Label& l) { l.set_word_wrap(false); }},
      {"another font", [](Label& l) { l.set_font_name("Liberation Serif"); }},
      {"bold", [](Label& l) { l.set_font_bold(true); }},
      {"a whole font spec", [](Label& l) { l.set_font({"DejaVu Sans", 40}); }},
      {"auto size off, resized, on again",
       [](Label& l) {
         l.set_auto_size(false);
         l.set_width(60);
         l.set_auto_size(true);
       }},
      {"the form keyed (no antialiasing)", [](Label& l) { l.form().set_color_key(0x3200FA); }},
  };
  constexpr const char* kCaption = "12:34 and some words to wrap";
  auto set_up = [&](Label& l) {
    l.set_auto_size(true);
    l.set_font_name("DejaVu Sans");
    l.set_font_size(20);
    l.set_caption(kCaption);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sheet s(toolkit);
    set_up(s.Label11);
    s.Label11.set_caption(kCaption);
    c.change(s.Label11);
    s.Label11.set_caption(kCaption);

    Sheet fresh(toolkit);
    set_up(fresh.Label11);
    c.change(fresh.Label11);
    fresh.Label11.set_caption("");
    fresh.Label11.set_caption(kCaption);
    EXPECT_DOUBLE_EQ(s.Label11.width(), fresh.Label11.width());
    EXPECT_DOUBLE_EQ(s.Label11.height(), fresh.Label11.height());
    const Label& l = s.Label11;
    EXPECT_EQ(l.qfont(), toolkit.fonts().make_font(l.font(), !l.form().color_key().has_value()));
  }
}

TEST_F(FormsTest, FontNamesResolveThroughTheSubstitutionTable) {
  FontRegistry& fonts = toolkit.fonts();
  struct Case {
    const char* name;
    const char* family;
  };
  for (const Case& c : {Case{"Trebuchet MS", "DejaVu Sans"}, Case{"Arial Black", "DejaVu Sans"},
                        Case{"DS-Digital", "DSEG7 Classic"}, Case{"宋体", "WenQuanYi Micro Hei"},
                        Case{"隶书", "WenQuanYi Micro Hei"}, Case{"trebuchet ms", "DejaVu Sans"},
                        Case{"DejaVu Serif", "DejaVu Serif"}}) {
    EXPECT_EQ(fonts.resolve_family(c.name).toStdString(), c.family) << c.name;
    EXPECT_TRUE(fonts.is_available(c.name)) << c.name;
    EXPECT_EQ(FontRegistry::actual_family(fonts.make_font({c.name, 12})), c.family) << c.name;
  }
  EXPECT_TRUE(fonts.make_font({"Arial Black", 12}).bold());
  EXPECT_EQ(fonts.make_font({"Arial Black", 12}).pixelSize(), 16);
  EXPECT_FALSE(fonts.is_available("No Such Face 42"));
}

TEST_F(FormsTest, LabelReportsAMissingFontByAnotherName) {
  Sheet s(toolkit);
  s.Label3.set_font_name("Trebuchet MS");
  s.Label3.set_font_size(30);
  EXPECT_EQ(s.Label3.font_name(), "Trebuchet MS");
  EXPECT_DOUBLE_EQ(s.Label3.font_size(), 30);
  s.Label3.set_font_name("No Such Face 42");
  EXPECT_NE(s.Label3.font_name(), "No Such Face 42");
  EXPECT_FALSE(s.Label3.font_name().empty());
}

TEST_F(FormsTest, FontsAddedFromFilesBecomeAvailable) {
  FontRegistry& fonts = toolkit.fonts();
  EXPECT_EQ(fonts.add_font_file("/nonexistent/font.ttf"), 0);
  const std::filesystem::path not_font = std::filesystem::temp_directory_path() / "zorvia_forms_not_a_font.ttf";
  {
    std::FILE* f = std::fopen(not_font.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a font", f);
    std::fclose(f);
  }
  EXPECT_EQ(fonts.add_font_file(not_font), 0);
  std::filesystem::remove(not_font);
  const std::filesystem::path dseg = "/usr/share/fonts/truetype/dseg/DSEG7Modern-Regular.ttf";
  if (!std::filesystem::exists(dseg)) GTEST_SKIP() << "fonts-dseg not installed";
  Sheet s(toolkit);
  s.Label3.set_font_name("DSEG7 Modern");
  const QFont before = s.Label3.qfont();
  EXPECT_EQ(fonts.add_font_file(dseg), 1);
  EXPECT_TRUE(fonts.is_available("DSEG7 Modern"));
  // A control's font made before the file came is made again.
  if (before.family() != "DSEG7 Modern") {
    EXPECT_EQ(s.Label3.qfont().family().toStdString(), "DSEG7 Modern");
  }
}

TEST_F(FormsTest, PrintDrawsAtCurrentXYAndAdvancesCurrentY) {
  Sheet s(toolkit);
  PictureBox& p = s.Picture2;
  p.set_border_style(0);
  p.move(0, 0, 6000, 3000);
  ASSERT_TRUE(p.set_back_color(0x400000));
  p.set_fore_color(0xFFFFFF);
  p.set_font_name("DejaVu Sans");
  p.set_font_size(30);
  EXPECT_EQ(p.image().size(), QSize(400, 200));
  EXPECT_EQ(count_color(p.image(), 0x000040), 400 * 200);

  const double tw = p.text_width("19:59");
  const double th = p.text_height("19:59");
  EXPECT_GT(tw, 0);
  EXPECT_GT(th, 30 * 20 * 0.9);
  EXPECT_GT(p.text_width("100:00"), tw);
  EXPECT_DOUBLE_EQ(p.text_height("a\rb"), 2 * th);

  p.set_current_x(1500);
  p.set_current_y(300);
  p.print("19:59");
  EXPECT_DOUBLE_EQ(p.current_y(), 300 + th);
  EXPECT_DOUBLE_EQ(p.current_x(), 0);
  // Ink lies inside the text's box and nowhere else.
  const QRect box(100, 20, static_cast<int>(tw / 15) + 1, static_cast<int>(th / 15) + 1);
  const int inside = count_color(p.image(), 0xFFFFFF, box);
  EXPECT_GT(inside, 50);
  EXPECT_EQ(count_color(p.image(), 0x000040), 400 * 200 - (box.width() * box.height() - count_color(p.image(), 0x000040, box)));

  // Print without a new line continues on the same line.
  p.cls();
  EXPECT_DOUBLE_EQ(p.current_y(), 0);
  p.print("19", false);
  EXPECT_DOUBLE_EQ(p.current_x(), p.text_width("19"));
  EXPECT_DOUBLE_EQ(p.current_y(), 0);

  // Cls clears to the back colour; so does a new back colour.
  p.cls();
  EXPECT_EQ(count_color(p.image(), 0x000040), 400 * 200);
  p.print("x");
  p.set_back_color(0x00C000);
  EXPECT_EQ(count_color(p.image(), 0x00C000), 400 * 200);
}

// A box holds no image of its own until something is drawn into it, so
// what it shows is worked out from its back colour and picture; once drawn,
// the drawing is kept through resizes until Cls.
TEST_F(FormsTest, BoxShowsBackColourAndPictureBeforeAndAfterDrawing) {
  Sheet s(toolkit);
  PictureBox& p = s.Picture2;
  p.set_border_style(0);
  p.move(0, 0, 1500, 1500);  // 100 x 100 px
  ASSERT_TRUE(p.set_back_color(0x400000));
  QImage red(20, 10, QImage::Format_RGB32);
  red.fill(QColor(255, 0, 0));
  p.set_picture(Picture(red));
  const auto shown = [&p] { return p.container_widget()->grab().toImage().convertToFormat(QImage::Format_RGB32); };

  struct Step {
    const char* what;
    std::function<void()> act;
    QSize size;
    int ink;  // white pixels of the printed text, 0 for none
  };
  const Step steps[] = {
      {"clean box", [] {}, {100, 100}, 0},
      {"clean box grown", [&p] { p.move(0, 0, 3000, 1500); }, {200, 100}, 0},
      {"clean box shrunk", [&p] { p.move(0, 0, 150, 75); }, {10, 5}, 0},
      {"drawn into", [&p] {
         p.move(0, 0, 3000, 1500);
         p.set_fore_color(0xFFFFFF);
         p.set_font_name("DejaVu Sans");
         p.set_font_size(20);
         p.set_current_x(1500);
         p.print("88");
       }, {200, 100}, -1},
      {"drawing kept when grown", [&p] { p.move(0, 0, 4500, 1500); }, {300, 100}, -1},
      {"cleared", [&p] { p.cls(); }, {300, 100}, 0},
  };
  int drawn_ink = 0;
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    st.act();
    const QImage img = shown();
    ASSERT_EQ(img.size(), st.size);
    EXPECT_EQ(img, p.image().convertToFormat(QImage::Format_RGB32));
    const QRect corner = QRect(0, 0, 20, 10).intersected(img.rect());
    EXPECT_EQ(count_color(img, 0xFF0000, corner), corner.width() * corner.height());
    const int ink = count_color(img, 0xFFFFFF);
    if (st.ink == 0) {
      EXPECT_EQ(ink, 0);
      EXPECT_EQ(count_color(img, 0x000040), img.width() * img.height() - corner.width() * corner.height());
    } else if (drawn_ink == 0) {
      EXPECT_GT(ink, 20);
      drawn_ink = ink;
    } else {
      EXPECT_EQ(ink, drawn_ink);
    }
  }
}

TEST_F(FormsTest, PaintPictureStretchesASourceRectangle) {
  Sheet s(toolkit);
  PictureBox& p = s.Picture2;
  p.set_border_style(0);
  p.move(0, 0, 1500, 1500);  // 100 x 100 px
  QImage src(20, 10, QImage::Format_RGB32);
  src.fill(QColor(255, 0, 0));
  for (int y = 0; y < 10; ++y)
    for (int x = 10; x < 20; ++x) src.setPixel(x, y, qRgb(0, 0, 255));
  const Picture pic(src);

  // The whole picture stretched over the box: left half red, right half blue.
  ASSERT_TRUE(p.paint_picture(pic, 0, 0, 1500, 1500));
  EXPECT_EQ(p.image().pixel(10, 50), qRgb(255, 0, 0));
  EXPECT_EQ(p.image().pixel(90, 50), qRgb(0, 0, 255));
  // Only the blue half (source in the picture's twips) into a corner.
  ASSERT_TRUE(p.paint_picture(pic, 0, 0, 300, 300, 150, 0, 150, 150));
  EXPECT_EQ(p.image().pixel(5, 5), qRgb(0, 0, 255));
  EXPECT_EQ(p.image().pixel(25, 25), qRgb(255, 0, 0));
  // Nothing to paint: refused, nothing drawn.
  EXPECT_FALSE(p.paint_picture(Picture(), 0, 0, 300, 300));
  EXPECT_FALSE(p.paint_picture(pic, 0, 0, 0, 300));
  EXPECT_FALSE(p.paint_picture(pic, 0, 0, 300, 300, 0, 0, 0, 150));
}

TEST_F(FormsTest, PictureBoxTakesThePictureSizeWithAutoSizeAndKeepsDrawingOnGrowth) {
  Sheet s(toolkit);
  PictureBox& p = s.Picture2;
  QImage src(320, 200, QImage::Format_RGB32);
  src.fill(Qt::green);
  p.set_auto_size(true);
  p.set_picture(Picture(src));
  EXPECT_DOUBLE_EQ(p.scale_width(), 4800);
  EXPECT_DOUBLE_EQ(p.scale_height(), 3000);
  EXPECT_DOUBLE_EQ(p.width(), 4800 + 60);
  EXPECT_EQ(p.image().pixel(319, 199), QColor(Qt::green).rgb());
  p.set_width(p.width() + 150);
  EXPECT_EQ(p.image().width(), 330);
  EXPECT_EQ(p.image().pixel(319, 199), QColor(Qt::green).rgb());
}

}  // namespace
}  // namespace platform::forms::test
