#pragma once
// A zip package's part run through a Parser handler as it is inflated, for
// the readers of packages (.pptx, .xlsx), which link minizip.

#include <unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

#include "platform/xml/crc32.h"
#include "platform/xml/xml.h"

namespace platform::xml {

enum class Inflated { ok, damaged, refused };

// The zip's current part, which is opened here, of `size` bytes as its entry
// says, through the handler in pieces: a large part is never held whole, and
// a handler that gives up stops the inflating there. The part is closed.
// damaged: it cannot be opened, is stored in a way other than plainly or
// deflated, does not inflate to its size or fails its check; refused: the
// parse refused it, or `stop` was requested, which is looked at before each
// piece (the caller tells the two apart by it). `bound`, when given, is set
// to the limit that refused the part, if one did.
//
// minizip hands over the part's bytes as they are stored, and they are
// inflated and checked here: its own check of what it inflates takes several
// times as long as that of crc32.h, on parts of hundreds of MB.
template <class H>
Inflated parse_inflated(unzFile zip, std::uint64_t size, H& handler, const std::stop_token& stop = {},
                        Bound* bound = nullptr) {
  unz_file_info64 info{};
  int method = 0;
  int level = 0;
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
      unzOpenCurrentFile2(zip, &method, &level, 1) != UNZ_OK) {
    return Inflated::damaged;
  }
  Parser<H> parser(handler);
  parser.expect_bytes(size);
  const bool deflated = method == Z_DEFLATED;
  z_stream z{};
  if ((!deflated && method != 0) || (deflated && inflateInit2(&z, -MAX_WBITS) != Z_OK)) {
    unzCloseCurrentFile(zip);
    return Inflated::damaged;
  }
  constexpr unsigned kPiece = 1u << 16;
  std::string stored(kPiece, '\0');
  std::string piece(deflated ? kPiece : 0u, '\0');
  std::uint64_t total = 0;
  std::uint32_t crc = 0;
  bool refused = false;
  bool damaged = false;
  bool stored_ended = false;  // minizip has handed over all the part's stored bytes
  // As minizip reads a part: no more than its entry's size is inflated.
  while (total < size) {
    if (z.avail_in == 0 && !stored_ended) {
      const int got = unzReadCurrentFile(zip, stored.data(), kPiece);
      if (got < 0) {
        damaged = true;
        break;
      }
      stored_ended = got == 0;
      z.next_in = reinterpret_cast<Bytef*>(stored.data());
      z.avail_in = static_cast<uInt>(got);
    }
    std::string_view out;
    if (deflated) {
      z.next_out = reinterpret_cast<Bytef*>(piece.data());
      z.avail_out = static_cast<uInt>(std::min<std::uint64_t>(kPiece, size - total));
      const int r = inflate(&z, Z_NO_FLUSH);
      out = std::string_view(piece.data(), static_cast<std::size_t>(reinterpret_cast<char*>(z.next_out) - piece.data()));
      // Ended short of its size, or cut off: what came is not the part.
      const bool wants_more = r == Z_BUF_ERROR && !stored_ended;
      if ((r == Z_STREAM_END && total + out.size() < size) || (r != Z_OK && r != Z_STREAM_END && !wants_more)) {
        damaged = true;
        break;
      }
    } else {
      out = std::string_view(stored.data(), z.avail_in);
      z.avail_in = 0;
      if (stored_ended) break;
    }
    if (out.empty()) continue;
    total += out.size();
    if (total > size) break;
    crc = zip_crc32(crc, reinterpret_cast<const unsigned char*>(out.data()), out.size());
    if (stop.stop_requested()) {
      refused = true;
      break;
    }
    if (!parser.feed(out, false)) {
      refused = true;
      break;
    }
  }
  if (deflated) inflateEnd(&z);
  const int closed = unzCloseCurrentFile(zip);
  damaged = damaged || closed != UNZ_OK || total != size || crc != info.crc;
  if (!refused && !damaged) refused = !parser.feed({}, true);
  if (bound) *bound = parser.bound();
  if (refused) return Inflated::refused;
  if (damaged) return Inflated::damaged;
  return Inflated::ok;
}

}  // namespace platform::xml
