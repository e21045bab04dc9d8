// The pieces the settings pages are built from: spin buttons beside number
// boxes, the face font list, colours kept as decimal texts, and when a text
// box reports that it lost the focus.
#include <QCoreApplication>
#include <QFocusEvent>
#include <QMouseEvent>

#include <set>
#include <string>
#include <vector>

#include "tests/platform/forms/forms_fixture.h"

namespace platform::forms::test {
namespace {

class Page : public Form {
 public:
  explicit Page(Toolkit& t) : Form(t, "Page") {}
  TextBox Text1{this, "Text1"};
  SpinButton VScrol1{this, "VScrol1"};
};

TEST_F(FormsTest, SpinArrowsStepTowardsTheirEndAndStopThere) {
  Page p(toolkit);
  p.VScrol1.set_max(23);
  std::vector<int> seen;
  p.VScrol1.on_change = [&] { seen.push_back(p.VScrol1.value()); };

  // The top arrow lowers the value (a number shown as K - value goes up).
  p.VScrol1.press_down();
  p.VScrol1.press_down();
  p.VScrol1.press_up();
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 1}));

  // At the ends the arrows change nothing and fire nothing.
  p.VScrol1.set_value(0);
  seen.clear();
  p.VScrol1.press_up();
  p.VScrol1.set_value(23);
  seen.clear();
  p.VScrol1.press_down();
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(p.VScrol1.value(), 23);

  // A disabled spinner ignores its arrows; code still sets it.
  p.VScrol1.set_enabled(false);
  p.VScrol1.press_up();
  EXPECT_EQ(p.VScrol1.value(), 23);
  EXPECT_TRUE(p.VScrol1.set_value(3));
}

TEST_F(FormsTest, SpinRefusesValuesOutsideItsRangeAndPullsInOnANewRange) {
  Page p(toolkit);
  p.VScrol1.set_min(1);
  p.VScrol1.set_max(9999);
  EXPECT_EQ(p.VScrol1.value(), 1);
  int fired = 0;
  p.VScrol1.on_change = [&] { ++fired; };
  EXPECT_FALSE(p.VScrol1.set_value(0));
  EXPECT_FALSE(p.VScrol1.set_value(10000));
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(p.VScrol1.set_value(9999));
  p.VScrol1.set_max(59);
  EXPECT_EQ(p.VScrol1.value(), 59);
  EXPECT_EQ(fired, 2);
}

TEST(FaceFontList, EightProductNamesWhenAllCanBeDrawn) {
  std::set<std::string> asked;
  const auto list = face_font_list(
      [&](std::string_view n) {
        asked.emplace(n);
        return true;
      },
      {"Noto Sans", "DejaVu Sans"});
  EXPECT_EQ(list, (std::vector<std::string>{"Arial Black", "Trebuchet MS", "Arial", "新宋体", "微软雅黑", "华文楷体",
                                            "黑体", "LCD数码"}));
  // The seven-segment entry is drawn as the font it is stored as.
  EXPECT_TRUE(asked.count("DS-Digital"));
  EXPECT_FALSE(asked.count("LCD数码"));
}

TEST(FaceFontList, SystemFamiliesWithoutVerticalNamesWhenOneIsMissing) {
  const auto missing_lcd = [](std::string_view n) { return n != "DS-Digital"; };
  EXPECT_EQ(face_font_list(missing_lcd, {"DejaVu Sans", "@WenQuanYi", "Noto@Mono", "WenQuanYi Micro Hei"}),
            (std::vector<std::string>{"DejaVu Sans", "WenQuanYi Micro Hei", "Trebuchet MS"}));
  // A system that has the fallback face lists it once, where it stands.
  EXPECT_EQ(face_font_list(missing_lcd, {"Trebuchet MS", "Arial"}),
            (std::vector<std::string>{"Trebuchet MS", "Arial"}));
}

TEST(FaceFontList, StoredSevenSegmentNameShowsAsItsEntryAndBack) {
  EXPECT_EQ(font_entry_of("DS-Digital"), "LCD数码");
  EXPECT_EQ(stored_font_of("LCD数码"), "DS-Digital");
  for (const char* same : {"Arial", "", "ds-digital", "LCD"}) {
    EXPECT_EQ(font_entry_of(same), same);
    EXPECT_EQ(stored_font_of(same), same);
  }
}

TEST_F(FormsTest, ProductNamesAreDrawableHere) {
  // The Debian fonts the install script brings draw all eight names, so the
  // pages offer the product list and a stored "DS-Digital" survives a save.
  EXPECT_EQ(face_font_list(toolkit.fonts()), product_font_names());
}

TEST(ColorText, DecimalTextsAsColours) {
  struct Case {
    const char* text;
    std::optional<Color> color;
  } cases[] = {
      {"16711680", 0xFF0000},
      {"255", 0x0000FF},
      {"-2147483643", kWindowBackgroundColor},
      {"2147483653", kWindowBackgroundColor},  // the same 32 bits unsigned
      {"12.5", 12},                             // half to even
      {"255abc", 255},                          // its leading number
      {"blue", 0},                              // no number: black
      {"", 0},
      {"4294967296", std::nullopt},  // beyond 32 bits
      {"-2147483649", std::nullopt},
      {"1e400", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(color_from_text(c.text), c.color) << c.text;
  EXPECT_EQ(color_text(kWindowBackgroundColor), "-2147483643");
  EXPECT_EQ(color_text(0xFF0000), "16711680");
}

TEST_F(FormsTest, ColourBoxTakesOnlyColours) {
  Page p(toolkit);
  EXPECT_TRUE(set_back_color_text(p.Text1, "16711680"));
  EXPECT_EQ(p.Text1.back_color(), 0xFF0000);
  // Neither an RGB value nor a system colour: the box keeps its colour.
  EXPECT_FALSE(set_back_color_text(p.Text1, "16777216"));
  EXPECT_FALSE(set_back_color_text(p.Text1, "-1"));
  EXPECT_FALSE(set_back_color_text(p.Text1, "99999999999"));
  EXPECT_EQ(p.Text1.back_color(), 0xFF0000);
  EXPECT_TRUE(set_back_color_text(p.Text1, "-2147483643"));
  EXPECT_EQ(p.Text1.back_color(), kWindowBackgroundColor);
}

TEST_F(FormsTest, LostFocusOnlyWhenTheFocusLeavesTheBoxWithinItsWindow) {
  Page p(toolkit);
  int lost = 0;
  p.Text1.on_lost_focus = [&] { ++lost; };
  auto focus_out = [&](Qt::FocusReason why) {
    QFocusEvent e(QEvent::FocusOut, why);
    QCoreApplication::sendEvent(p.Text1.widget(), &e);
  };
  focus_out(Qt::ActiveWindowFocusReason);  // another window came up
  focus_out(Qt::PopupFocusReason);         // a menu opened
  EXPECT_EQ(lost, 0);
  focus_out(Qt::TabFocusReason);
  focus_out(Qt::MouseFocusReason);
  focus_out(Qt::OtherFocusReason);
  EXPECT_EQ(lost, 3);
}

// One array of option buttons over two containers: two groups, as the
// settings pages' count direction and display format are.
class TwoGroups : public Form {
 public:
  explicit TwoGroups(Toolkit& t) : Form(t, "TwoGroups") {}
  PictureBox Picture9{this, "Picture9"};
  PictureBox Picture8{this, "Picture8"};
  ControlArray<OptionButton> Option1{
      "Option1", {{0, &Picture9}, {1, &Picture9}, {2, &Picture8}, {3, &Picture8}, {4, &Picture8}}};
  ControlArray<TextBox> Text1{"Text1", {{5, &Picture9}, {7, &Picture8}}};
};

TEST_F(FormsTest, ArrayOverTwoContainersKeepsOneGroupPerContainer) {
  TwoGroups f(toolkit);
  std::vector<int> clicks;
  for (int i = 0; i <= 4; ++i) f.Option1[i].on_click = [&clicks, i] { clicks.push_back(i); };
  f.Option1[0].set_value(true);
  f.Option1[4].set_value(true);
  f.Option1[3].set_value(true);
  EXPECT_TRUE(f.Option1[0].value()) << "a choice in the other group leaves this one";
  EXPECT_FALSE(f.Option1[4].value());
  EXPECT_TRUE(f.Option1[3].value());
  f.Option1[1].set_value(true);
  EXPECT_FALSE(f.Option1[0].value());
  EXPECT_TRUE(f.Option1[3].value());
  EXPECT_EQ(clicks, (std::vector<int>{0, 4, 3, 1}));

  EXPECT_EQ(&f.Option1[1].parent(), &f.Picture9);
  EXPECT_EQ(&f.Text1[7].parent(), &f.Picture8);
  EXPECT_EQ(f.find<TextBox>("Text1", 7), &f.Text1[7]);
  // A new element joins the container of the lowest one.
  ASSERT_NE(f.Text1.load(8), nullptr);
  EXPECT_EQ(&f.Text1[8].parent(), &f.Picture9);
}

TEST_F(FormsTest, TextBoxClickRunsItsHandler) {
  Page p(toolkit);
  p.Text1.move(0, 0, 1500, 300);
  int clicks = 0;
  p.Text1.on_click = [&] { ++clicks; };
  auto mouse = [&](QEvent::Type type, Qt::MouseButton button) {
    QMouseEvent e(type, QPointF(5, 5), QPointF(5, 5), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(p.Text1.widget(), &e);
  };
  mouse(QEvent::MouseButtonPress, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, Qt::LeftButton);
  mouse(QEvent::MouseButtonPress, Qt::RightButton);
  mouse(QEvent::MouseButtonRelease, Qt::RightButton);
  EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace platform::forms::test
