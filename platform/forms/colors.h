#pragma once
// Colours as the windows store them: 0x00BBGGRR in a signed 32-bit value, or
// a system colour 0x800000nn (negative) naming an entry of the desktop's
// colour scheme.

#include <QColor>

#include <cstdint>
#include <optional>

namespace platform::forms {

using Color = std::int32_t;

constexpr Color rgb(int r, int g, int b) {
  return static_cast<Color>(((b & 0xFF) << 16) | ((g & 0xFF) << 8) | (r & 0xFF));
}

constexpr Color system_color(int index) { return static_cast<Color>(0x80000000u | static_cast<unsigned>(index)); }

// The system colours the windows use, by their index.
inline constexpr Color kScrollBarColor = system_color(0);
inline constexpr Color kDesktopColor = system_color(1);
inline constexpr Color kActiveTitleColor = system_color(2);
inline constexpr Color kMenuBarColor = system_color(4);
inline constexpr Color kWindowBackgroundColor = system_color(5);
inline constexpr Color kWindowFrameColor = system_color(6);
inline constexpr Color kMenuTextColor = system_color(7);
inline constexpr Color kWindowTextColor = system_color(8);
inline constexpr Color kTitleBarTextColor = system_color(9);
inline constexpr Color kHighlightColor = system_color(13);
inline constexpr Color kHighlightTextColor = system_color(14);
inline constexpr Color kButtonFaceColor = system_color(15);
inline constexpr Color kButtonShadowColor = system_color(16);
inline constexpr Color kGrayTextColor = system_color(17);
inline constexpr Color kButtonTextColor = system_color(18);
inline constexpr Color kButtonLightColor = system_color(20);
inline constexpr Color kInfoTextColor = system_color(23);
inline constexpr Color kInfoBackgroundColor = system_color(24);

inline constexpr int kLastSystemColorIndex = 24;

bool is_system_color(Color c);

// The colour a value draws with; empty for a value that is neither an RGB
// value (0 to 0xFFFFFF) nor a known system colour.
std::optional<QColor> to_qcolor(Color c);

// The 0x00BBGGRR value of a colour (alpha dropped).
Color from_qcolor(const QColor& c);

// The colour as a 32-bit opaque QRgb, for pixel comparisons; empty as
// to_qcolor.
std::optional<unsigned> to_qrgb(Color c);

}  // namespace platform::forms
