#pragma once
// A zip package's part run through a Parser handler as minizip inflates it,
// for the readers of packages (.pptx, .xlsx), which link minizip.

#include <unzip.h>

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

#include "platform/xml/xml.h"

namespace platform::xml {

enum class Inflated { ok, damaged, refused };

// The zip's current part, opened with unzOpenCurrentFile and of `size` bytes
// as its entry says, through the handler in pieces: a large part is never
// held whole, and a handler that gives up stops the inflating there. The
// part is closed. damaged: it does not inflate to its size or fails its
// check; refused: the parse refused it, or `stop` was requested, which is
// looked at before each piece (the caller tells the two apart by it).
// `bound`, when given, is set to the limit that refused the part, if one did.
template <class H>
Inflated parse_inflated(unzFile zip, std::uint64_t size, H& handler, const std::stop_token& stop = {},
                        Bound* bound = nullptr) {
  Parser<H> parser(handler);
  parser.expect_bytes(size);
  std::string piece(1u << 16, '\0');
  std::uint64_t total = 0;
  bool refused = false;
  int got = 0;
  while ((got = unzReadCurrentFile(zip, piece.data(), static_cast<unsigned>(piece.size()))) > 0) {
    total += static_cast<unsigned>(got);
    if (total > size) break;
    if (stop.stop_requested()) {
      refused = true;
      break;
    }
    if (!parser.feed(std::string_view(piece.data(), static_cast<std::size_t>(got)), false)) {
      refused = true;
      break;
    }
  }
  const int closed = unzCloseCurrentFile(zip);  // reports a CRC mismatch
  if (!refused && got >= 0 && closed == UNZ_OK && total == size) refused = !parser.feed({}, true);
  if (bound) *bound = parser.bound();
  if (refused) return Inflated::refused;
  if (got < 0 || closed != UNZ_OK || total != size) return Inflated::damaged;
  return Inflated::ok;
}

}  // namespace platform::xml
