#pragma once
// Uniform random values in [0, 1): a generator seeded once per process from
// the system's entropy, and a scripted source for tests.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <random>

namespace platform::random {

class Random {
 public:
  virtual ~Random() = default;
  // A value r with 0 <= r < 1.
  virtual double next() = 0;
};

// A uniform pick among `count` choices (0 to count - 1) from r in [0, 1).
inline std::size_t pick(double r, std::size_t count) {
  if (count == 0) return 0;
  const auto i = static_cast<std::size_t>(r * static_cast<double>(count));
  return i < count ? i : count - 1;  // r just below 1 rounded up
}

// The process's generator: seeded from std::random_device on first use.
std::unique_ptr<Random> make_system_random();
// The same generator from a fixed seed, so a check of how it spreads its
// values sees the same values on every run.
std::unique_ptr<Random> make_seeded_random(std::uint64_t seed);

// Hands out the queued values first, then values of a fixed-seed generator,
// so a test that scripts only the values it checks stays repeatable.
class ScriptedRandom final : public Random {
 public:
  double next() override;
  // Values outside [0, 1) are refused (false).
  bool push(double r);
  std::size_t queued() const { return values_.size(); }

 private:
  std::deque<double> values_;
  std::mt19937_64 fallback_{20260101};
};

}  // namespace platform::random
