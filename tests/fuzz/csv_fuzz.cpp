// CSV name lists on any bytes: decoding gives valid UTF-8 or refuses the
// bytes, and every name read is neither empty nor blank nor holds the line
// end of its text.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/profile/text_encoding.h"
#include "platform/spreadsheet/import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto text = platform::spreadsheet::decode_csv_text(std::string(bytes));
  if (text) {
    if (!platform::profile::detail::is_valid_utf8(*text)) std::abort();
    for (const std::string& name : platform::spreadsheet::csv_names(*text)) {
      if (name.find_first_not_of(' ') == std::string::npos) std::abort();
      const bool crlf = text->find("\r\n") != std::string::npos;
      if (name.find(crlf ? "\r\n" : "\n") != std::string::npos) std::abort();
    }
  }
  // The reader also meets text that was never decoded.
  (void)platform::spreadsheet::csv_names(bytes);
  return 0;
}
