// Colour values: 0x00BBGGRR and the system colours.
#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

#include "platform/forms/colors.h"

namespace platform::forms {
namespace {

// Plain values are converted to QColor and back, and system colours are looked up in the
// application's palette. A value that is neither gives an empty optional, so each case asserts
// has_value() before it dereferences the result.
TEST(Colors, RgbValuesAreBlueGreenRed) {
  struct Case {
    Color value;
    QColor color;
  };
  // 0x3200FA reads as blue 0x32, green 0x00, red 0xFA, that is QColor(250, 0, 50). 0xFF8090 has
  // three different bytes, so any swap of channels fails.
  for (const Case& c : {Case{0x000000, QColor(0, 0, 0)}, Case{0x0000FF, QColor(255, 0, 0)},
                        Case{0x3200FA, QColor(250, 0, 50)}, Case{0xFF8090, QColor(0x90, 0x80, 0xFF)},
                        Case{0xFFFFFF, QColor(255, 255, 255)}}) {
    ASSERT_TRUE(to_qcolor(c.value).has_value()) << std::hex << c.value;
    EXPECT_EQ(*to_qcolor(c.value), c.color) << std::hex << c.value;
    EXPECT_EQ(from_qcolor(c.color), c.value) << std::hex << c.value;
  }
  EXPECT_EQ(rgb(250, 113, 113), 0x7171FA);
  // QRgb holds red above blue and carries alpha: blue 0x40 moves to the lowest byte and the top
  // byte becomes 0xFF, opaque.
  EXPECT_EQ(to_qrgb(0x400000), 0xFF000040u);
}

TEST(Colors, SystemColorsFollowThePalette) {
  const QPalette pal = QGuiApplication::palette();
  struct Case {
    Color value;
    QColor expected;
  };
  for (const Case& c : {Case{kMenuTextColor, pal.color(QPalette::WindowText)},
                        Case{kHighlightColor, pal.color(QPalette::Highlight)},
                        Case{kHighlightTextColor, pal.color(QPalette::HighlightedText)},
                        Case{kWindowTextColor, pal.color(QPalette::Text)},
                        Case{kButtonFaceColor, pal.color(QPalette::Button)},
                        Case{kWindowBackgroundColor, pal.color(QPalette::Base)}}) {
    EXPECT_TRUE(is_system_color(c.value));
    ASSERT_TRUE(to_qcolor(c.value).has_value());
    EXPECT_EQ(*to_qcolor(c.value), c.expected) << std::hex << c.value;
  }
  EXPECT_EQ(kMenuTextColor, static_cast<Color>(0x80000007u));
  // System colours are negative as signed numbers: -2147483643 has the bits 0x80000005.
  EXPECT_EQ(kWindowBackgroundColor, -2147483643);
}

TEST(Colors, ValuesThatAreNoColourAreRefused) {
  // 0x1000000 is one past white. The other three have the top bit set as system colours do, yet
  // name none.
  for (Color bad : {Color{0x1000000}, Color{-1}, static_cast<Color>(0x80000019u), static_cast<Color>(0x80000100u)}) {
    EXPECT_FALSE(to_qcolor(bad).has_value()) << std::hex << bad;
    EXPECT_FALSE(to_qrgb(bad).has_value());
  }
}

}  // namespace
}  // namespace platform::forms
