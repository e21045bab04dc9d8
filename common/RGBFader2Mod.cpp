/*
 * Blends packed colours by splitting both into channels, mixing each channel on its own and
 * packing the results again. The bar position is worked out separately, as a whole percent on the
 * scale the blend takes.
 */
#include "common/RGBFader2Mod.h"

#include <algorithm>
#include <cmath>

#include "platform/convert/convert.h"

namespace common {

float color_percent(double& value, double max) {
  // Comes before the zero test, so a positive value is lowered even when max is 0.
  if (value > max) value = max;
  if (max == 0) return 0.0f;
  const double percent = std::floor((value / max) * 100.0);
  return static_cast<float>(std::min(percent, 100.0));
}

ColorChannels split_color(Color c) {
  const auto bits = static_cast<std::uint32_t>(c) & 0xFFFFFFu;
  return {static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
          static_cast<int>((bits >> 16) & 0xFF)};
}

namespace {

int blend_channel(int k1, int k2, float percent) {
  // From 0 to 255 at 50 percent, k is 127.5 and rounds to 128.
  const double k = static_cast<double>(percent) * (k2 - k1) / 100.0 + k1;
  const double rounded = platform::convert::round_half_even(k);
  // Not a number (a NaN percent) counts as the first colour.
  if (std::isnan(rounded)) return k1;
  // Clamped while still a double, because converting one outside the range of int is undefined.
  return static_cast<int>(std::clamp(rounded, 0.0, 255.0));
}

}  // namespace

Color blend_color(Color c1, Color c2, float percent) {
  const ColorChannels a = split_color(c1);
  const ColorChannels b = split_color(c2);
  const int red = blend_channel(a.red, b.red, percent);
  const int green = blend_channel(a.green, b.green, percent);
  const int blue = blend_channel(a.blue, b.blue, percent);
  return red + 256 * green + 65536 * blue;
}

}  // namespace common
