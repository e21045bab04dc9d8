#pragma once
// The colour gradient of the progress-bar face: how far along the bar a
// position lies, the colour of one position between the two bar colours,
// and a colour's channels. Colours are 0x00BBGGRR values (red in the low
// byte), as the settings store them.

#include <cstdint>

namespace common {

using Color = std::int32_t;

struct ColorChannels {
  int red = 0;
  int green = 0;
  int blue = 0;
  friend bool operator==(const ColorChannels&, const ColorChannels&) = default;
};

// floor(value / max * 100), at most 100; 0 when max is 0. A value above max
// is lowered to max, in the caller's variable too.
float color_percent(double& value, double max);

// The channels of the low 24 bits (a system colour's high bit is ignored).
ColorChannels split_color(Color c);

// Each channel percent % of the way from c1 to c2, a half going to the even
// number. A percent outside 0..100 keeps each channel within 0..255, so the
// result is always a plain colour.
Color blend_color(Color c1, Color c2, float percent);

}  // namespace common
