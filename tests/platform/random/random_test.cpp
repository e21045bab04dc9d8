// The random source: values stay inside [0, 1), picks stay inside their
// range, and the system's generator spreads its picks evenly.
#include "platform/random/random.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace platform::random {
namespace {

TEST(Random, ScriptedValuesComeFirstThenARepeatableSequence) {
  ScriptedRandom a;
  ScriptedRandom b;
  EXPECT_TRUE(a.push(0.25));
  EXPECT_TRUE(a.push(0.0));
  EXPECT_FALSE(a.push(1.0));
  EXPECT_FALSE(a.push(-0.1));
  EXPECT_FALSE(a.push(std::nan("")));
  EXPECT_EQ(a.queued(), 2u);
  EXPECT_EQ(a.next(), 0.25);
  EXPECT_EQ(a.next(), 0.0);
  for (int i = 0; i < 1000; ++i) {
    const double v = a.next();
    EXPECT_EQ(v, b.next());
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 1.0);
  }
}

TEST(Random, PickCoversEveryChoiceAndNoMore) {
  EXPECT_EQ(pick(0.0, 10), 0u);
  EXPECT_EQ(pick(0.0999, 10), 0u);
  EXPECT_EQ(pick(0.1, 10), 1u);
  EXPECT_EQ(pick(std::nextafter(1.0, 0.0), 10), 9u);
  EXPECT_EQ(pick(std::nextafter(1.0, 0.0), 1), 0u);
  EXPECT_EQ(pick(0.5, 0), 0u);
}

// From a fixed seed, so the counts are the same on every run and a bound of
// four standard deviations cannot be missed by chance.
TEST(Random, SystemGeneratorPicksEvenly) {
  auto r = make_seeded_random(20261215);
  std::array<int, 10> counts{};
  for (int i = 0; i < 60000; ++i) {
    const double v = r->next();
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 1.0);
    ++counts[pick(v, counts.size())];
  }
  // Four standard deviations either side of 6,000.
  for (int c : counts) {
    EXPECT_GE(c, 5700);
    EXPECT_LE(c, 6300);
  }
}

}  // namespace
}  // namespace platform::random
