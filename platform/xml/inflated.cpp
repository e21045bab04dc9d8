#include "platform/xml/inflated.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ZORVIA_CLEARS_UPPER_HALVES 1
#endif

namespace platform::xml {

namespace {

#if defined(ZORVIA_CLEARS_UPPER_HALVES)
__attribute__((target("avx"))) void clear_upper_halves() { _mm256_zeroupper(); }
#endif

// ISA-L leaves its wide vector registers' upper halves in use when it
// returns, which it leaves to its callers to clear: the SSE code that reads
// the pieces (the skim's and the C library's) would otherwise run at a
// fraction of its speed.
void after_isal() {
#if defined(ZORVIA_CLEARS_UPPER_HALVES)
  static const bool avx = __builtin_cpu_supports("avx");
  if (avx) clear_upper_halves();
#endif
}

constexpr unsigned kPiece = 1u << 16;

}  // namespace

struct PartInflater::State {
  inflate_state z{};
  bool deflated = false;
  bool stored_ended = false;  // minizip has handed over all the part's stored bytes
  std::uint64_t total = 0;
  std::uint32_t crc = 0;
  std::uint32_t expected_crc = 0;
  std::string stored = std::string(kPiece, '\0');
  std::string piece;
};

PartInflater::PartInflater(unzFile zip, std::uint64_t size) : zip_(zip), size_(size), state_(std::make_unique<State>()) {
  unz_file_info64 info{};
  int method = 0;
  int level = 0;
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
      unzOpenCurrentFile2(zip, &method, &level, 1) != UNZ_OK) {
    damaged_ = true;
    return;
  }
  open_ = true;
  State& s = *state_;
  s.expected_crc = static_cast<std::uint32_t>(info.crc);
  s.deflated = method == Z_DEFLATED;
  if (!s.deflated && method != 0) {
    damaged_ = true;
    return;
  }
  isal_inflate_init(&s.z);
  s.z.crc_flag = ISAL_DEFLATE;
  if (s.deflated) s.piece.assign(kPiece, '\0');
}

PartInflater::~PartInflater() {
  if (open_) unzCloseCurrentFile(zip_);
}

bool PartInflater::next(std::string_view& piece) {
  State& s = *state_;
  while (!damaged_ && s.total < size_) {
    if (s.z.avail_in == 0 && !s.stored_ended) {
      const int got = unzReadCurrentFile(zip_, s.stored.data(), kPiece);
      if (got < 0) {
        damaged_ = true;
        break;
      }
      s.stored_ended = got == 0;
      s.z.next_in = reinterpret_cast<std::uint8_t*>(s.stored.data());
      s.z.avail_in = static_cast<std::uint32_t>(got);
    }
    std::string_view out;
    if (s.deflated) {
      const std::uint32_t in_before = s.z.avail_in;
      s.z.next_out = reinterpret_cast<std::uint8_t*>(s.piece.data());
      s.z.avail_out = static_cast<std::uint32_t>(std::min<std::uint64_t>(kPiece, size_ - s.total));
      const int r = isal_inflate(&s.z);
      after_isal();
      out = std::string_view(s.piece.data(), static_cast<std::size_t>(reinterpret_cast<char*>(s.z.next_out) - s.piece.data()));
      // Not deflated, or cut off (nothing more comes of it): what came is
      // not the part. One that ended short of its size is, once what it
      // held has been handed over, as minizip hands it over.
      const bool finished = s.z.block_state == ISAL_BLOCK_FINISH;
      const bool stuck = out.empty() && s.z.avail_in == in_before && (s.z.avail_in > 0 || s.stored_ended);
      if (r != ISAL_DECOMP_OK || (finished && out.empty()) || (!finished && stuck)) {
        damaged_ = true;
        break;
      }
    } else {
      out = std::string_view(s.stored.data(), s.z.avail_in);
      s.z.avail_in = 0;
      if (s.stored_ended) break;
    }
    if (out.empty()) continue;
    s.total += out.size();
    if (s.total > size_) {
      damaged_ = true;
      break;
    }
    s.crc = crc32_gzip_refl(s.crc, reinterpret_cast<const unsigned char*>(out.data()), out.size());
    after_isal();
    piece = out;
    return true;
  }
  return false;
}

bool PartInflater::close() {
  const bool closed = open_ && unzCloseCurrentFile(zip_) == UNZ_OK;
  open_ = false;
  return closed && !damaged_ && state_->total == size_ && state_->crc == state_->expected_crc;
}

}  // namespace platform::xml
