#include "platform/random/random.h"

namespace platform::random {

namespace {

class SystemRandom final : public Random {
 public:
  SystemRandom() {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    engine_.seed(seed);
  }
  explicit SystemRandom(std::uint64_t seed) : engine_(seed) {}
  double next() override { return std::generate_canonical<double, 53>(engine_) * kBelowOne; }

  // generate_canonical may give exactly 1 on some libraries; scaling by the
  // largest double below 1 keeps every value inside [0, 1).
  static constexpr double kBelowOne = 1.0 - 1.0 / 9007199254740992.0;

 private:
  std::mt19937_64 engine_;
};

}  // namespace

std::unique_ptr<Random> make_system_random() { return std::make_unique<SystemRandom>(); }

std::unique_ptr<Random> make_seeded_random(std::uint64_t seed) { return std::make_unique<SystemRandom>(seed); }

}  // namespace platform::random
