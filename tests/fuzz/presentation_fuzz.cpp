// The stand-in host's presentation reader on any bytes, read both as a
// package and as an outline: every refusal says why, every title kept is
// within what a slide shows, and nothing crashes, leaks or reads out of
// bounds.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/presentation_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"deck.pptx", "outline.txt"}) {
    const auto r = zorvia_host::read_presentation(name, bytes);
    if (!r.content && r.error.empty()) std::abort();
    if (!r.content) continue;
    // Each character is at most four bytes, and a cut adds "…".
    for (const auto& title : r.content->titles) {
      if (title.size() > 4 * zorvia_host::kMaxTitleChars + 3) std::abort();
    }
  }
  return 0;
}
