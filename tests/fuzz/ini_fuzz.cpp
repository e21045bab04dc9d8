// The INI engine on any file and any change: parsing never fails, an
// untouched file keeps its bytes, and after a change the bytes written back
// read every value as the changed document does (the changed key included).

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#include "platform/profile/ini_document.h"

namespace {

using platform::profile::detail::IniDocument;
namespace detail = platform::profile::detail;

void require(bool condition) {
  if (!condition) std::abort();
}

// Every section reads the same in both documents.
void require_same_values(const IniDocument& a, const IniDocument& b) {
  require(a.sections() == b.sections());
  for (const std::string& section : a.sections()) require(a.entries(section) == b.entries(section));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int op = in.ConsumeIntegralInRange(0, 2);
  const std::string section = in.ConsumeRandomLengthString(40);
  const std::string key = in.ConsumeRandomLengthString(40);
  const std::string value = in.ConsumeRandomLengthString(80);
  const std::string file = in.ConsumeRemainingBytesAsString();

  IniDocument doc = IniDocument::parse(file);
  require(doc.bytes() == file);
  (void)doc.find(section, key);
  (void)doc.entries(section);

  bool changed = false;
  switch (op) {
    case 0:
      // Only what a write lets through reaches the document.
      if (detail::valid_section(section) && detail::valid_key(key) && detail::valid_value(value)) {
        const auto result = doc.set(section, key, value);
        require(result.has_value());  // GB18030 holds every character
        changed = *result;
        const auto found = doc.find(section, key);
        require(found && *found == detail::trim(value));
      }
      break;
    case 1:
      if (detail::valid_section(section) && detail::valid_key(key)) {
        changed = doc.remove_key(section, key);
        require(!doc.find(section, key));
      }
      break;
    default:
      if (detail::valid_section(section)) {
        changed = doc.remove_section(section);
        require(doc.entries(section).empty());
      }
      break;
  }
  if (!changed) return 0;
  const IniDocument stored = IniDocument::parse(doc.bytes_to_store());
  require_same_values(doc, stored);
  return 0;
}
