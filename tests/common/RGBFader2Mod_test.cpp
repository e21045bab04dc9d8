/*
 * These tests fix the arithmetic behind the fading colours: a share in percent, the split of a
 * colour into channels, the mix of two colours, the size steps and the numbered palette. Most are
 * tables of inputs with hand-worked results, chosen where rounding, clamping or a 16-bit limit
 * decides the outcome. The functions are called directly and share no state, so the tests can run
 * in any order.
 */
#include "common/RGBFader2Mod.h"

#include <gtest/gtest.h>

#include <limits>

#include "common/fun_ml_clock.h"

namespace common {
namespace {

TEST(ColorPercent, ClampsTheCallersValueAndGuardsZeroMax) {
  const struct {
    double value, max;
    float percent;
    double value_after;
  } cases[] = {
      {50, 200, 25, 50},
      {250, 200, 100, 200},  // lowered in the caller's variable
      {199, 200, 99, 199},   // floor, not rounding
      {1, 3, 33, 1},
      {7, 0, 0, 0},          // max 0: value lowered to 0, result 0
      {0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // color_percent writes to the variable it is given, so each case passes a copy; the table is
    // const and its first value is still needed for the failure message.
    double value = c.value;
    EXPECT_EQ(color_percent(value, c.max), c.percent) << c.value << "/" << c.max;
    EXPECT_EQ(value, c.value_after) << c.value << "/" << c.max;
  }
}

TEST(SplitColor, ReadsRedFromTheLowByteAndIgnoresHighBits) {
  // The lowest byte comes first: 0x123456 gives red 0x56, green 0x34 and blue 0x12. Bits above the
  // third byte are dropped, so 0x80000005 reads as plain red 5.
  EXPECT_EQ(split_color(0x123456), (ColorChannels{0x56, 0x34, 0x12}));
  EXPECT_EQ(split_color(static_cast<Color>(0x80000005u)), (ColorChannels{5, 0, 0}));
  EXPECT_EQ(split_color(0), (ColorChannels{0, 0, 0}));
  EXPECT_EQ(split_color(0xFFFFFF), (ColorChannels{255, 255, 255}));
}

TEST(BlendColor, MixesEachChannelHalfToEven) {
  const struct {
    Color c1, c2;
    float percent;
    Color expected;
  } cases[] = {
      {0xFF0000, 0x0000FF, 50, 0x800080},  // 127.5 -> 128 in red and blue
      {0x000000, 0x000003, 50, 0x000002},  // 1.5 -> 2
      {0x000000, 0x000005, 50, 0x000002},  // 2.5 -> 2
      {0x102030, 0x405060, 0, 0x102030},
      {0x102030, 0x405060, 100, 0x405060},
      {0x0000FF, 0x000000, 25, 0x0000BF},  // 191.25 -> 191
      {0x00FF00, 0x00FF00, 37, 0x00FF00},
      {0x000000, 0xFFFFFF, 150, 0xFFFFFF},  // out of range stays a plain colour
      {0xFFFFFF, 0x000000, 150, 0x000000},
  };
  // At 150 percent a channel going from 0 to 255 would reach 382.5, and one going from 255 to 0
  // would reach -127.5. Without a limit such values would spill into the neighbouring channels.
  for (const auto& c : cases) {
    EXPECT_EQ(blend_color(c.c1, c.c2, c.percent), c.expected)
        << std::hex << c.c1 << " " << c.c2 << " " << std::dec << c.percent;
  }
  // NaN fails every ordered comparison, so a range check alone may let it through. The first
  // colour is the result expected here.
  EXPECT_EQ(blend_color(0x102030, 0x405060, std::numeric_limits<float>::quiet_NaN()), 0x102030);
}

TEST(SizeStep, FiveStepsFromTenPoints) {
  // The result is 5 * step + 10, so 18 gives 100. Step 6551 gives 32765, which still fits 16 bits;
  // 6552 would give 32770 and -6556 would give -32770, so both return no value instead of
  // wrapping.
  EXPECT_EQ(size_step(0), std::optional<std::int16_t>(10));
  EXPECT_EQ(size_step(18), std::optional<std::int16_t>(100));
  EXPECT_EQ(size_step(99), std::optional<std::int16_t>(505));
  EXPECT_EQ(size_step(-2), std::optional<std::int16_t>(0));
  EXPECT_EQ(size_step(6551), std::optional<std::int16_t>(32765));
  EXPECT_EQ(size_step(6552), std::nullopt);
  EXPECT_EQ(size_step(32766), std::nullopt);
  EXPECT_EQ(size_step(-6556), std::nullopt);
}

TEST(PaletteColor, TenColoursInListOrderOthersBlack) {
  // The byte order is that of split_color, so 0x0000FF at index 1 is red and 0xFF0000 at index 6
  // is blue.
  const Color expected[] = {0x000000, 0x0000FF, 0xFFFFFF, 0x00FFFF, 0xFF00FF,
                            0x800000, 0xFF0000, 0xFFC0C0, 0x008000, 0x00FF00};
  for (std::int16_t i = 0; i < 10; ++i) EXPECT_EQ(palette_color(i), expected[i]) << i;
  EXPECT_EQ(palette_color(10), 0);
  EXPECT_EQ(palette_color(-1), 0);
  EXPECT_EQ(palette_color(INT16_MIN), 0);
}

}  // namespace
}  // namespace common
