// The INI engine on any file and any change: parsing never fails, an
// untouched file keeps its bytes, after a change the bytes written back read
// every value as the changed document does (the changed key included), and
// the same change made on the bytes of a UTF-8 file writes the same bytes.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#include "platform/profile/ini_document.h"
#include "platform/profile/ini_text.h"

namespace {

using platform::profile::detail::IniDocument;
using platform::profile::detail::IniText;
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
  const auto found_before = doc.find(section, key);
  (void)doc.entries(section);
  // The lookup on the bytes of a UTF-8 file answers as the document does.
  std::optional<IniText> text = IniText::of(file);
  require(text.has_value() == (doc.encoding() == detail::Encoding::utf8));
  if (text) {
    const auto found = text->find(section, key);
    require(found.has_value() == found_before.has_value());
    require(!found || *found == *found_before);
  }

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
        // A change made on the bytes writes exactly what the document writes.
        if (text) {
          std::string bytes = file;
          require(text->set(bytes, section, key, value) == changed);
          require(bytes == doc.bytes());
        }
      }
      break;
    case 1:
      if (detail::valid_section(section) && detail::valid_key(key)) {
        changed = doc.remove_key(section, key);
        require(!doc.find(section, key));
        if (text) {
          std::string bytes = file;
          require(text->remove_key(bytes, section, key) == changed);
          require(bytes == doc.bytes());
        }
      }
      break;
    default:
      if (detail::valid_section(section)) {
        changed = doc.remove_section(section);
        require(doc.entries(section).empty());
        if (text) {
          std::string bytes = file;
          require(text->remove_section(bytes, section) == changed);
          require(bytes == doc.bytes());
        }
      }
      break;
  }
  if (!changed) return 0;
  const IniDocument stored = IniDocument::parse(doc.bytes_to_store());
  require_same_values(doc, stored);
  return 0;
}
