#pragma once
// The whole store as text, in the stable form that `zorvia-reg export`
// prints (its --help describes the form). Shared by the tool and its
// benchmark.

#include <cstdint>
#include <ostream>
#include <string>

#include "platform/registry/registry.h"

namespace zorvia_reg {

// Writes every key and value of the three roots to `out`, depth first, keys
// and values in enumeration order. 0 on success, else the registry status of
// the first read that failed (`out` then holds a part).
std::int32_t export_registry(platform::registry::Registry& registry, std::ostream& out);

// Stored bytes as upper-case hex pairs joined by `separator`.
std::string hex_bytes(const std::string& data, const char* separator);
// The number in up to 4 little-endian bytes.
std::uint32_t dword_of(const std::string& data);

}  // namespace zorvia_reg
