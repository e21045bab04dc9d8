#pragma once
// Twips: the unit of every position and size the windows store. Fixed at 15
// per logical pixel (96 dpi), whatever the screen, so stored positions mean
// the same on every machine.

#include <algorithm>
#include <cmath>

namespace platform::forms {

inline constexpr int kTwipsPerPixel = 15;

// Logical pixels of a twips length, rounded to the nearest pixel; values
// beyond any screen are held at +/- one billion pixels.
inline int twips_to_px(double twips) {
  if (std::isnan(twips)) return 0;
  const double px = std::clamp(twips / kTwipsPerPixel, -1e9, 1e9);
  return static_cast<int>(std::lround(px));
}

inline double px_to_twips(double px) { return px * kTwipsPerPixel; }

// Points to pixels at the fixed 96 dpi of the twips scale (1 pt = 20 twips).
inline double points_to_px(double points) { return points * 96.0 / 72.0; }

}  // namespace platform::forms
