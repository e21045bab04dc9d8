#pragma once
// Byte-level text helpers of the INI engine: UTF-8 checks and the GB18030
// fallback for files written in the Chinese Windows code page.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::profile::detail {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The bytes with every byte that is not part of a valid UTF-8 sequence
// replaced by U+FFFD.
std::string utf8_repaired(std::string_view bytes);

// Decodes GB18030 to UTF-8. A byte sequence that is not GB18030 becomes
// U+FFFD, so any input gives a result.
std::string gb18030_to_utf8(std::string_view bytes);
// Decodes GB18030 to UTF-8; nullopt when any byte sequence is not GB18030.
std::optional<std::string> gb18030_to_utf8_strict(std::string_view bytes);

// Encodes valid UTF-8 as GB18030; nullopt when the conversion is refused.
std::optional<std::string> utf8_to_gb18030(std::string_view text);

// Byte length of the first max_chars characters of valid UTF-8.
std::size_t utf8_prefix_length(std::string_view text, std::size_t max_chars);

}  // namespace platform::profile::detail
