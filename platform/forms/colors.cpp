/*
 * Sorts stored colour values into system colours, RGB values and neither, and turns the first two
 * into Qt colours. A system colour is looked up in the application palette at the moment of the
 * call, an RGB value is split into its bytes. to_qrgb builds on to_qcolor, so both come back empty
 * for the same values.
 */
#include "platform/forms/colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace platform::forms {

bool is_system_color(Color c) {
  // Unsigned bits make the negative values easy to test: -2147483643 is 0x80000005, index 5, while
  // 0x80000019 is index 25 and fails.
  const auto u = static_cast<std::uint32_t>(c);
  return (u & 0xFFFFFF00u) == 0x80000000u && (u & 0xFFu) <= kLastSystemColorIndex;
}

namespace {

// Expects an index already checked by is_system_color, which is why the default can stand for 24.
QColor system_qcolor(int index) {
  const QPalette pal = QGuiApplication::palette();
  switch (index) {
    case 0: return pal.color(QPalette::Button);           // scroll bar
    case 1: return pal.color(QPalette::Dark);             // desktop
    case 2: return pal.color(QPalette::Highlight);        // active title
    case 3: return pal.color(QPalette::Mid);              // inactive title
    case 4: return pal.color(QPalette::Window);           // menu bar
    case 5: return pal.color(QPalette::Base);             // window background
    case 6: return pal.color(QPalette::Shadow);           // window frame
    case 7: return pal.color(QPalette::WindowText);       // menu text
    case 8: return pal.color(QPalette::Text);             // window text
    case 9: return pal.color(QPalette::HighlightedText);  // title bar text
    case 10: return pal.color(QPalette::Button);          // active border
    case 11: return pal.color(QPalette::Button);          // inactive border
    case 12: return pal.color(QPalette::Mid);             // application workspace
    case 13: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    case 15: return pal.color(QPalette::Button);          // button face
    case 16: return pal.color(QPalette::Dark);            // button shadow
    case 17: return pal.color(QPalette::Disabled, QPalette::Text);
    case 18: return pal.color(QPalette::ButtonText);
    case 19: return pal.color(QPalette::Disabled, QPalette::WindowText);  // inactive title text
    case 20: return pal.color(QPalette::Light);           // button highlight
    case 21: return pal.color(QPalette::Shadow);          // 3D dark shadow
    case 22: return pal.color(QPalette::Midlight);        // 3D light
    case 23: return pal.color(QPalette::ToolTipText);
    default: return pal.color(QPalette::ToolTipBase);    // 24, info background
  }
}

}  // namespace

std::optional<QColor> to_qcolor(Color c) {
  if (is_system_color(c)) return system_qcolor(static_cast<int>(static_cast<std::uint32_t>(c) & 0xFFu));
  if (c < 0 || c > 0xFFFFFF) return std::nullopt;
  // Red is the lowest byte: 16711680 is 0xFF0000, which gives red 0, green 0, blue 255.
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

Color from_qcolor(const QColor& c) { return rgb(c.red(), c.green(), c.blue()); }

std::optional<unsigned> to_qrgb(Color c) {
  const auto q = to_qcolor(c);
  if (!q) return std::nullopt;
  // QRgb keeps red above blue, the reverse of Color: 255 (red) becomes 0xFFFF0000.
  return q->rgb() | 0xFF000000u;
}

}  // namespace platform::forms
