/*
 * Serves queued values in push order, then draws from the fixed-seed generator once the queue is
 * empty; push also refuses NaN.
 */
#include "platform/random/random.h"

namespace platform::random {

double ScriptedRandom::next() {
  if (values_.empty()) return std::generate_canonical<double, 53>(fallback_) * (1.0 - 1.0 / 9007199254740992.0);
  const double r = values_.front();
  values_.pop_front();
  return r;
}

bool ScriptedRandom::push(double r) {
  if (!(r >= 0.0 && r < 1.0)) return false;
  values_.push_back(r);
  return true;
}

}  // namespace platform::random
