#include "platform/xml/crc32.h"

#include <zlib.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZORVIA_CRC32_FOLDING 1
#endif

namespace platform::xml {

namespace {

#if defined(ZORVIA_CRC32_FOLDING)
// Folds whole blocks of 16 bytes, at least 64 of them, into the bit-reflected
// CRC `crc` (taken and given without the final inversion), four lanes of
// 128 bits at a time, then one, then reduced to 32 bits (Gopal et al., "Fast
// CRC Computation for Generic Polynomials Using PCLMULQDQ Instruction"; the
// constants are powers of x modulo the polynomial, and its Barrett form).
#define ZORVIA_FOLDING_TARGET __attribute__((target("pclmul,sse4.1")))
ZORVIA_FOLDING_TARGET inline __m128i load(const unsigned char* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
ZORVIA_FOLDING_TARGET inline __m128i pair(std::uint64_t low, std::uint64_t high) {
  return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}
// `x` multiplied by the two halves of `k` and added to `next`.
ZORVIA_FOLDING_TARGET inline __m128i fold_into(__m128i x, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00)), next);
}
ZORVIA_FOLDING_TARGET std::uint32_t fold(std::uint32_t crc, const unsigned char* p, std::size_t n) {
  const __m128i k1k2 = pair(0x0154442bd4, 0x01c6e41596);
  const __m128i k3k4 = pair(0x01751997d0, 0x00ccaa009e);
  const __m128i k5 = pair(0x0163cd6124, 0);
  const __m128i poly = pair(0x01db710641, 0x01f7011641);
  __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = load(p + 16);
  __m128i x3 = load(p + 32);
  __m128i x4 = load(p + 48);
  p += 64;
  n -= 64;
  for (; n >= 64; p += 64, n -= 64) {
    x1 = fold_into(x1, k1k2, load(p));
    x2 = fold_into(x2, k1k2, load(p + 16));
    x3 = fold_into(x3, k1k2, load(p + 32));
    x4 = fold_into(x4, k1k2, load(p + 48));
  }
  x1 = fold_into(x1, k3k4, x2);
  x1 = fold_into(x1, k3k4, x3);
  x1 = fold_into(x1, k3k4, x4);
  for (; n >= 16; p += 16, n -= 16) x1 = fold_into(x1, k3k4, load(p));
  // 128 bits to 64, then Barrett's reduction to 32.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), _mm_srli_si128(x1, 4));
  __m128i r = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
  r = _mm_clmulepi64_si128(_mm_and_si128(r, low32), poly, 0x00);
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, r), 1));
}
#undef ZORVIA_FOLDING_TARGET

bool folds() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return has;
}
#endif

}  // namespace

std::uint32_t zip_crc32(std::uint32_t crc, const unsigned char* data, std::size_t size) {
#if defined(ZORVIA_CRC32_FOLDING)
  if (size >= 64 && folds()) {
    const std::size_t blocks = size & ~std::size_t{15};
    crc = ~fold(~crc, data, blocks);
    data += blocks;
    size -= blocks;
  }
#endif
  return static_cast<std::uint32_t>(crc32_z(crc, data, size));
}

}  // namespace platform::xml
