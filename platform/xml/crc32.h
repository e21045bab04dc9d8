#pragma once
// The CRC-32 a zip package keeps of each part, as zlib's crc32() computes
// it, where the processor multiplies without carries: a large part's check
// then costs a fraction of what inflating it does.

#include <cstddef>
#include <cstdint>

namespace platform::xml {

// `crc` (0 to begin) carried on over `size` bytes at `data`.
std::uint32_t zip_crc32(std::uint32_t crc, const unsigned char* data, std::size_t size);

}  // namespace platform::xml
