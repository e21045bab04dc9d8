#pragma once
// A zip package's part run through a Parser handler as it is inflated, for
// the readers of packages (.pptx, .xlsx), which link minizip.

#include <unzip.h>

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>

#include "platform/xml/xml.h"

namespace platform::xml {

// The zip's current part, opened when this is made, inflated and checked
// piece by piece: minizip hands over its bytes as they are stored, and
// ISA-L inflates and checks them in about half the time zlib takes on parts
// of hundreds of MB. No more than the size its entry gives is inflated, as
// minizip reads a part.
class PartInflater {
 public:
  PartInflater(unzFile zip, std::uint64_t size);
  ~PartInflater();
  PartInflater(const PartInflater&) = delete;
  PartInflater& operator=(const PartInflater&) = delete;
  // The next piece inflated (valid until the next call); false at the
  // part's end, or once it is found damaged.
  bool next(std::string_view& piece);
  // Closes the part; whether it was read whole: opened, stored plainly or
  // deflated, inflated to its size and no more, and its check matched.
  bool close();

 private:
  struct State;
  unzFile zip_;
  std::uint64_t size_;
  std::unique_ptr<State> state_;
  bool open_ = false;
  bool damaged_ = false;
};

enum class Inflated { ok, damaged, refused };

// The zip's current part, which is opened here, of `size` bytes as its entry
// says, through the handler in pieces: a large part is never held whole, and
// a handler that gives up stops the inflating there. The part is closed.
// damaged: it is not read whole (see PartInflater::close); refused: the
// parse refused it, or `stop` was requested, which is looked at before each
// piece (the caller tells the two apart by it). `bound`, when given, is set
// to the limit that refused the part, if one did.
template <class H>
Inflated parse_inflated(unzFile zip, std::uint64_t size, H& handler, const std::stop_token& stop = {},
                        Bound* bound = nullptr) {
  PartInflater part(zip, size);
  Parser<H> parser(handler);
  parser.expect_bytes(size);
  bool refused = false;
  for (std::string_view piece; part.next(piece);) {
    if (stop.stop_requested() || !parser.feed(piece, false)) {
      refused = true;
      break;
    }
  }
  const bool whole = part.close();
  if (!refused && whole) refused = !parser.feed({}, true);
  if (bound) *bound = parser.bound();
  if (refused) return Inflated::refused;
  if (!whole) return Inflated::damaged;
  return Inflated::ok;
}

}  // namespace platform::xml
