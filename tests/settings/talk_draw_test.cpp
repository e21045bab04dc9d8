// The drawn names and numbers as they appear: every glyph of a long name or
// a four-digit number lies inside its label, on both drawing pages and in
// both sizes of the number page, measured from the rendered pixels.
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/settings/pages_fixture.h"

namespace settings::testing {
namespace {

namespace forms = platform::forms;

// The ink of red text: its bounding box and how many pixels it covers.
struct Ink {
  QRect box;
  int pixels = 0;
};

Ink red_ink(const QImage& image) {
  Ink ink;
  const QImage img = image.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (c.red() - std::max(c.green(), c.blue()) < 100) continue;
      ++ink.pixels;
      ink.box = ink.box.united(QRect(x, y, 1, 1));
    }
  }
  return ink;
}

// The text drawn in the label's font on an ample canvas: all its glyphs.
Ink free_ink(const forms::Label& label) {
  const QFont font = label.qfont();
  QImage canvas(2400, 1200, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  QPainter p(&canvas);
  p.setFont(font);
  p.setPen(Qt::red);
  p.drawText(QRect(600, 300, 1200, 600), Qt::AlignHCenter | Qt::AlignTop,
             QString::fromStdString(label.caption()));
  p.end();
  return red_ink(canvas);
}

// Every glyph of the caption inside the label: the ink of the label as it
// renders keeps clear of its edges and is the whole ink of the text.
void expect_whole(const forms::Label& label, const std::string& what) {
  const QImage shown = label.widget()->grab().toImage();
  const Ink in_label = red_ink(shown);
  const Ink whole = free_ink(label);
  SCOPED_TRACE(what + " \"" + label.caption() + "\" at " + std::to_string(label.font_size()) + " pt");
  ASSERT_GT(whole.pixels, 0);
  EXPECT_GE(label.font_size(), 12);
  EXPECT_GT(in_label.box.left(), 0);
  EXPECT_GT(in_label.box.top(), 0);
  EXPECT_LT(in_label.box.right(), shown.width() - 1);
  EXPECT_LT(in_label.box.bottom(), shown.height() - 1);
  EXPECT_NEAR(in_label.box.width(), whole.box.width(), 1);
  EXPECT_NEAR(in_label.box.height(), whole.box.height(), 1);
  EXPECT_NEAR(in_label.pixels, whole.pixels, whole.pixels / 20 + 2);
}

const std::vector<std::string> kTexts = {"欧阳娜娜", "王小明", "Maximilianwolfgangus", "4322", "7"};

class DrawnTextFits : public PagesTest {
 protected:
  void answer(const char* text) { s.fake_dialogs().input_answers.push_back(std::string(text)); }
};

TEST_F(DrawnTextFits, NameAndNumberOfTheListPage) {
  start();
  auto& p = open<talk_list_two>(1);
  // What a roll shows: the page's own label captions after a draw of a list
  // that holds these names.
  std::string csv = "姓名\r\n";
  for (const std::string& t : kTexts) csv += t + "\r\n";
  for (int i = 0; i < 4400; ++i) csv.append("x").append(std::to_string(i)).append("\r\n");
  const auto path = s.install_folder() / "long.csv";
  {
    auto w = s.files().write_file(path, csv);
    ASSERT_TRUE(w);
  }
  s.fake_dialogs().open_answers.push_back({path.string()});
  p.Com_select.press();
  p.Comm_chouqian.press();
  // Scripted picks: name i of the list and the number 4322 of the 4405
  // free at every step of a pass, one pass a tick.
  for (std::size_t i = 0; i < kTexts.size(); ++i) {
    const int names = p.List1.list_count();
    for (int step = 0; step < names; ++step) {
      ASSERT_TRUE(s.fake_random().push((static_cast<double>(i) + 0.5) / names));
      ASSERT_TRUE(s.fake_random().push((4321 + 0.5) / names));
    }
    s.advance(10);
    ASSERT_EQ(p.Lab_name.caption(), kTexts[i]);
    ASSERT_EQ(p.Lab_No.caption(), "4322");
    expect_whole(p.Lab_name, "name");
    expect_whole(p.Lab_No, "number");
  }
}

TEST_F(DrawnTextFits, NumberOfTheNumberPageInBothSizes) {
  start();
  auto& p = open<talk_number>(0);
  answer("99");
  p.Command1.press();
  for (int size = 0; size < 2; ++size) {
    const bool enlarged = p.Command4.caption() == "缩小";
    const std::string what = enlarged ? "enlarged number" : "number";
    // The page's own roll.
    ASSERT_TRUE(s.fake_random().push(0.99));
    s.advance(10);
    ASSERT_EQ(p.Label1.caption(), "99");
    expect_whole(p.Label1, what);
    EXPECT_GT(p.Label1.font_size(), enlarged ? 150 : 100) << what;
    // Longer texts in the same label and size.
    FittingLabel fit(p.Label1, enlarged ? talk_number::kEnlargedSize : talk_number::kNumberSize);
    for (const std::string& t : kTexts) {
      fit.show(t);
      expect_whole(p.Label1, what);
    }
    p.Command4.press();
  }
}

}  // namespace
}  // namespace settings::testing
