// A part read by expat alone and skimmed first, on any bytes and in pieces
// of any size: both read it or both refuse it, and a handler that reads
// the text of some elements only is handed the same elements, attributes
// and text either way, and so is one that heeds some elements only.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tests/platform/xml/skim_events.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte sets the pieces' size: 1 to 256 bytes, or whole.
  const std::size_t piece = data[0] == 0xFF ? size : std::size_t{data[0]} + 1;
  const std::string_view part(reinterpret_cast<const char*>(data) + 1, size - 1);
  platform::xml::Events plain;
  platform::xml::SkimmedEvents skimmed;
  const bool read = platform::xml::parse_in_pieces(part, piece, plain);
  if (platform::xml::parse_in_pieces(part, piece, skimmed) != read) std::abort();
  if (read && skimmed.seen != plain.seen) std::abort();
  // A handler that heeds some elements only, the tags of the others passed
  // over.
  platform::xml::Events plain_heeding;
  plain_heeding.heeding = platform::xml::heeds_x;
  platform::xml::HeedingEvents heeding;
  if (platform::xml::parse_in_pieces(part, piece, plain_heeding) != read) std::abort();
  if (platform::xml::parse_in_pieces(part, piece, heeding) != read) std::abort();
  if (read && heeding.seen != plain_heeding.seen) std::abort();
  return 0;
}
