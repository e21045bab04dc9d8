// Colour-key layering: the window mask is exactly the non-key pixels.
#include "platform/forms/layering.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "tests/platform/forms/forms_fixture.h"

namespace platform::forms::test {
namespace {

constexpr Color kKey = 0x3200FA;  // the key of red text
constexpr Color kText = 0x0000FF;

class KeyedFace : public Form {
 public:
  explicit KeyedFace(Toolkit& t) : Form(t, "KeyedFace") {
    set_border_style(BorderStyle::None);
    move(1500, 1500, 4500, 2250);
    Picture2.set_border_style(0);
    Picture2.move(0, 0, 4500, 2250);
    Picture2.set_fore_color(kText);
    Picture2.set_font_name("DejaVu Sans");
    Picture2.set_font_size(48);
  }
  // Keyed on the key of red text and shown.
  void key_and_show() {
    Picture2.set_back_color(kKey);
    set_back_color(kKey);
    set_color_key(kKey);
    show();
  }
  PictureBox Picture2{this, "Picture2"};
};

// Checks every pixel: inside the mask exactly when it is not the key.
void expect_mask_matches(const QImage& img, const QRegion& mask, QRgb key) {
  int mismatches = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const bool is_key = (img.pixel(x, y) & 0xFFFFFFu) == (key & 0xFFFFFFu);
      if (mask.contains(QPoint(x, y)) == is_key) ++mismatches;
    }
  EXPECT_EQ(mismatches, 0);
}

TEST(NonKeyRegion, CoversExactlyTheOtherPixels) {
  QImage img(40, 30, QImage::Format_RGB32);
  img.fill(qRgb(250, 0, 50));
  for (int y = 5; y < 15; ++y)
    for (int x = 3; x < 9; ++x) img.setPixel(x, y, qRgb(255, 0, 0));
  img.setPixel(20, 20, qRgb(250, 0, 51));  // one step off the key is not key
  img.setPixel(39, 29, qRgb(0, 0, 0));
  const QRegion r = non_key_region(img, qRgb(250, 0, 50));
  EXPECT_EQ(r, QRegion(3, 5, 6, 10) + QRegion(20, 20, 1, 1) + QRegion(39, 29, 1, 1));
  expect_mask_matches(img, r, qRgb(250, 0, 50));

  QImage all_key(8, 8, QImage::Format_RGB32);
  all_key.fill(qRgb(1, 2, 3));
  EXPECT_TRUE(non_key_region(all_key, qRgb(1, 2, 3)).isEmpty());
}

TEST(ChangedRect, BoundsEveryDifferingPixel) {
  QImage base(40, 30, QImage::Format_RGB32);
  base.fill(qRgb(250, 0, 50));
  struct Case {
    const char* what;
    std::function<QImage()> after;
    QRect expected;
  };
  auto with = [&](std::initializer_list<QPoint> points) {
    QImage img = base.copy();
    for (QPoint p : points) img.setPixel(p, qRgb(250, 0, 51));  // one step off
    return img;
  };
  const Case cases[] = {
      {"equal", [&] { return base.copy(); }, QRect()},
      {"one pixel", [&] { return with({{7, 4}}); }, QRect(7, 4, 1, 1)},
      {"corners", [&] { return with({{0, 29}, {39, 0}}); }, QRect(0, 0, 40, 30)},
      {"apart", [&] { return with({{30, 3}, {5, 20}, {12, 9}}); }, QRect(QPoint(5, 3), QPoint(30, 20))},
      {"other size", [&] { return base.copy(0, 0, 40, 29); }, QRect(0, 0, 40, 29)},
      {"other format", [&] { return base.convertToFormat(QImage::Format_ARGB32); }, QRect(0, 0, 40, 30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(changed_rect(base, c.after()), c.expected);
  }
  EXPECT_EQ(changed_rect(QImage(), base), base.rect());
}

TEST_F(FormsTest, KeyedWindowMaskFollowsTheDrawnText) {
  toolkit.set_screens({QRect(0, 0, 1280, 800)});
  KeyedFace f(toolkit);
  f.key_and_show();
  f.Picture2.cls();
  f.Picture2.set_current_x(300);
  f.Picture2.set_current_y(300);
  f.Picture2.print("19:59");
  toolkit.do_events();  // the mask is rebuilt once the drawing is done

  const QImage img = f.render_image();
  const QRgb key = *to_qrgb(kKey);
  expect_mask_matches(img, f.mask(), key);
  EXPECT_FALSE(f.mask().isEmpty());
  // Keyed text is drawn without antialiasing: only text and key colours.
  int other = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y) | 0xFF000000u;
      other += p != key && p != *to_qrgb(kText);
    }
  EXPECT_EQ(other, 0);

  // New text, new mask.
  const QRegion before = f.mask();
  f.Picture2.cls();
  f.Picture2.set_current_x(1500);
  f.Picture2.print("1");
  f.update_layering();
  EXPECT_NE(f.mask(), before);
  expect_mask_matches(f.render_image(), f.mask(), key);

  // Nothing but key pixels: the window leaves the display, and comes back
  // when something is drawn again.
  f.Picture2.cls();
  f.update_layering();
  EXPECT_FALSE(f.on_display());
  EXPECT_TRUE(f.visible());
  f.Picture2.print("8");
  f.update_layering();
  EXPECT_TRUE(f.on_display());

  f.clear_color_key();
  EXPECT_TRUE(f.mask().isEmpty());
}

// What a keyed window puts on the screen, and the shape it has, change
// together: between a drawing and the mask rebuild the window still shows
// the previous picture whole, never the new pixels through the old mask,
// and never a key pixel inside its shape.
TEST_F(FormsTest, KeyedWindowShowsContentAndShapeTogether) {
  toolkit.set_screens({QRect(0, 0, 1280, 800)});
  KeyedFace f(toolkit);
  f.key_and_show();
  const QRgb key = *to_qrgb(kKey);
  auto on_screen = [&] { return f.window()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
  auto draw = [&](const char* text) {
    f.Picture2.cls();
    f.Picture2.set_current_x(300);
    f.Picture2.set_current_y(300);
    f.Picture2.print(text);
  };
  draw("19:59");
  toolkit.do_events();
  for (const char* text : {"19:58", "11:11", "0", "88:88"}) {
    SCOPED_TRACE(text);
    const QImage before = on_screen();
    const QRegion mask_before = f.mask();
    draw(text);
    f.window()->repaint();
    EXPECT_EQ(on_screen(), before);  // the new pixels wait for their mask
    EXPECT_EQ(f.mask(), mask_before);
    toolkit.do_events();
    const QImage after = on_screen();
    EXPECT_EQ(after, f.render_image());
    EXPECT_NE(after, before);
    expect_mask_matches(after, f.mask(), key);
  }

  // Fully transparent: taken off the screen as it stands, not repainted.
  const QImage last = on_screen();
  f.Picture2.cls();
  toolkit.do_events();
  EXPECT_FALSE(f.on_display());
  EXPECT_EQ(f.shown_image().convertToFormat(QImage::Format_RGB32), last);
  // Back with new content: its first frame is that content in its shape.
  draw("7");
  toolkit.do_events();
  EXPECT_TRUE(f.on_display());
  EXPECT_EQ(on_screen(), f.render_image());
  expect_mask_matches(on_screen(), f.mask(), key);
}

// The faces set their captions every tick, most often to what they show
// already: that rebuilds nothing, while a new caption still reshapes.
TEST_F(FormsTest, KeyedWindowFollowsACaptionAndOnlyAChangedOne) {
  toolkit.set_screens({QRect(0, 0, 1280, 800)});
  KeyedFace f(toolkit);
  Label count{&f, "Label1"};
  count.set_auto_size(true);
  count.set_back_color(kKey);
  count.set_fore_color(kText);
  count.set_font_name("DejaVu Sans");
  count.set_font_size(40);
  count.set_caption("19:59");
  f.key_and_show();
  toolkit.do_events();
  const QRgb key = *to_qrgb(kKey);
  const std::uint64_t builds = f.layering_builds();
  for (int tick = 0; tick < 3; ++tick) {
    count.set_caption("19:59");
    toolkit.do_events();
  }
  EXPECT_EQ(f.layering_builds(), builds);

  for (const char* text : {"19:58", "1:00", "100:00:00"}) {
    SCOPED_TRACE(text);
    const QRegion before = f.mask();
    count.set_caption(text);
    toolkit.do_events();
    EXPECT_NE(f.mask(), before);
    EXPECT_EQ(f.shown_image(), f.render_image());
    expect_mask_matches(f.render_image(), f.mask(), key);
  }
}

// A keyed window's picture shows each child as the screen would: a filled
// label fills its box with its back colour, while a transparent label or
// shape lets the key, and so whatever lies under the window, show around its
// text or outline (never its palette's background colour).
TEST_F(FormsTest, KeyedWindowShowsTheKeyAroundTransparentChildren) {
  toolkit.set_screens({QRect(0, 0, 1280, 800)});
  constexpr Color kFill = 0x00A000;
  struct Case {
    const char* what;
    std::function<Control*(Form&)> make;
    std::vector<Color> allowed;  // the colours inside the child's box
  };
  auto label = [](int back_style) {
    return [back_style](Form& f) -> Control* {
      auto* l = new Label(&f, "Label1");
      l->set_font_name("DejaVu Sans");
      l->set_font_size(30);
      l->set_fore_color(kText);
      l->set_back_color(kFill);
      l->set_back_style(back_style);
      l->set_auto_size(true);
      l->set_caption("第3页，共6页");
      return l;
    };
  };
  const Case cases[] = {
      {"transparent label", label(0), {kKey, kText}},
      {"filled label", label(1), {kFill, kText}},
      {"transparent shape",
       [](Form& f) -> Control* {
         auto* s = new Shape(&f, "Shape1");
         s->set_border_color(kText);
         s->set_back_color(kFill);
         return s;
       },
       {kKey, kText}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeyedFace f(toolkit);
    f.Picture2.set_visible(false);
    std::unique_ptr<Control> child(c.make(f));
    child->move(300, 300, child->width() > 0 ? child->width() : 2000, child->height() > 0 ? child->height() : 900);
    f.key_and_show();
    toolkit.do_events();

    const QImage img = f.render_image();
    const QRect box(child->widget()->pos(), child->widget()->size());
    ASSERT_FALSE(box.isEmpty());
    std::map<QRgb, int> seen;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x) ++seen[img.pixel(x, y) | 0xFF000000u];
    for (const auto& [rgb, count] : seen) {
      const QRgb colour = rgb;
      const bool expected = std::any_of(c.allowed.begin(), c.allowed.end(),
                                        [&](Color a) { return (*to_qrgb(a) | 0xFF000000u) == colour; });
      EXPECT_TRUE(expected) << count << " pixels of #" << std::hex << (colour & 0xFFFFFFu);
    }
    EXPECT_GT(seen[*to_qrgb(kText) | 0xFF000000u], 0);  // the text or outline is drawn
    EXPECT_GT(seen[*to_qrgb(c.allowed.front()) | 0xFF000000u], 0);
    expect_mask_matches(img, f.mask(), *to_qrgb(kKey));
  }
}

TEST_F(FormsTest, AlphaSetsTheWindowOpacity) {
  KeyedFace f(toolkit);
  f.set_alpha(128);
  EXPECT_NEAR(f.window()->windowOpacity(), 128 / 255.0, 1e-6);
  f.set_alpha(999);
  EXPECT_EQ(f.alpha(), 255);
}

}  // namespace
}  // namespace platform::forms::test
