// The conversions of stored texts on any text: nothing crashes, and what
// converts reads back the same from its own text form.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/convert/convert.h"

namespace {

namespace convert = platform::convert;

// Aborting makes the fuzzer report the input as a crash, and unlike assert it still works in a
// build with NDEBUG.
void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const double leading = convert::leading_number(text);
  require(!std::isnan(leading));
  const double rounded = convert::round_half_even(leading);
  // Infinity is left out because infinity minus infinity is NaN, which would fail the distance
  // check. The distance may be exactly 0.5: 2.5 rounds to 2.
  if (std::isfinite(leading)) {
    require(rounded == std::floor(rounded));
    require(std::fabs(rounded - leading) <= 0.5);
  }

  if (const auto n = convert::to_int32(text)) require(convert::to_int32(std::to_string(*n)) == n);
  if (const auto n = convert::to_int16(text)) {
    require(convert::to_int16(std::to_string(*n)) == n);
    // A text that fits 16 bits must give the same number through the wider conversion.
    require(convert::to_int32(text) == std::int32_t{*n});
  }
  if (const auto b = convert::to_bool(text)) require(convert::to_bool(convert::bool_text(*b)) == b);
  if (const auto t = convert::time_from_text(text)) {
    const std::string again = convert::time_text(*t);
    require(convert::time_from_text(again) == t);
    require(again.size() == 8);
  }
  if (size >= 8) {
    std::int64_t ms = 0;
    // The first eight bytes become one big-endian number, shifted as unsigned so that a high bit
    // moves out without signed overflow.
    for (int i = 0; i < 8; ++i) ms = static_cast<std::int64_t>(static_cast<std::uint64_t>(ms) << 8 | data[i]);
    const std::int64_t seconds = convert::ms_to_seconds(ms);
    // Either neighbour of the truncated quotient passes, so no rounding rule is fixed here: 1500
    // ms may give 0, 1 or 2.
    require(seconds == ms / 1000 || seconds == ms / 1000 + 1 || seconds == ms / 1000 - 1);
  }
  return 0;
}
