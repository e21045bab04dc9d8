#pragma once
// Whole numbers packed 7 bits a byte, low bits first, the top bit set where
// more follow: small numbers (lengths, counts, record numbers) take a byte.

#include <cstddef>
#include <cstdint>

namespace platform::forms::varint {

inline std::size_t size(std::uint64_t n) {
  std::size_t bytes = 1;
  for (; n >= 0x80; n >>= 7) ++bytes;
  return bytes;
}

inline char* put(char* out, std::uint64_t n) {
  for (; n >= 0x80; n >>= 7) *out++ = static_cast<char>((n & 0x7f) | 0x80);
  *out++ = static_cast<char>(n);
  return out;
}

inline std::uint64_t get(const char*& in) {
  std::uint64_t n = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto b = static_cast<unsigned char>(*in++);
    n |= static_cast<std::uint64_t>(b & 0x7f) << shift;
    if ((b & 0x80) == 0) return n;
  }
}

}  // namespace platform::forms::varint
