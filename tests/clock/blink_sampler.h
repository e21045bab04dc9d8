#pragma once
// Watches a glass face's blink on virtual time: whether the face is lit
// (both layers shown) every 50 ms, while its count goes on ticking.

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "clock/GlassFace.h"
#include "platform/services/fake_services.h"

namespace glass_test {

struct BlinkWatch {
  int flips = 0;       // changes between lit and dark
  int lit = 0, dark = 0;  // samples taken while the blink timer ran
  bool lit_at_end = false;
  bool ended = false;  // the blink timer switched itself off
};

// Samples every 50 ms for up to `ms` from now, starting once the face's
// blink timer runs.
inline BlinkWatch watch_blink(platform::FakeServices& s, tavrel::GlassFace& face, int ms) {
  BlinkWatch w;
  bool started = false;
  bool was_lit = true;
  for (int t = 0; t < ms; t += 50) {
    s.advance(50);
    const bool running = face.blink_timer.enabled();
    if (!started && !running) continue;
    started = true;
    const bool lit = face.Picture1.visible() && face.Picture2.visible();
    if (lit != was_lit) ++w.flips;
    was_lit = lit;
    if (!running) {
      w.ended = true;
      break;
    }
    (lit ? w.lit : w.dark)++;
  }
  w.lit_at_end = was_lit;
  return w;
}

// A reminder blink of tellShowtime 3 watched whole: 15 ticks of 200 ms
// between its start and its end, which leaves the face lit. Each dark phase
// lasts one tick (four samples); the flip at a change of the second keeps a
// lit face lit, so up to two of the three seconds leave out a pair of flips.
inline void expect_whole_blink_of_three_seconds(const BlinkWatch& w) {
  EXPECT_TRUE(w.ended);
  EXPECT_TRUE(w.lit_at_end);
  EXPECT_EQ(w.flips % 2, 0) << w.flips;
  EXPECT_GE(w.flips, 12);
  EXPECT_LE(w.flips, 16);
  EXPECT_NEAR(w.dark, 4 * (w.flips / 2), 2) << w.flips << " flips";
  EXPECT_GE(w.lit, w.dark);
}

}  // namespace glass_test
