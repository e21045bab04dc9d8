// CSV name lists on any bytes: decoding always gives valid UTF-8, and every
// name read is neither empty nor blank.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/profile/text_encoding.h"
#include "platform/spreadsheet/import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = platform::spreadsheet::decode_csv_text(bytes);
  if (!platform::profile::detail::is_valid_utf8(text)) std::abort();
  for (const std::string& name : platform::spreadsheet::csv_names(text)) {
    if (name.find_first_not_of(' ') == std::string::npos) std::abort();
  }
  // The reader also meets text that was never decoded.
  (void)platform::spreadsheet::csv_names(bytes);
  return 0;
}
