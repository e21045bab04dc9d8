#pragma once
// The pixel size of a picture file, read from its header without decoding
// the picture: PNG, GIF, JPEG (baseline, extended, progressive, lossless
// frame headers) and BMP. Each dimension is read as a signed 16-bit number,
// so a dimension of 32,768 or more, and the negative height of a top-down
// BMP, read as 0.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/services/services.h"

namespace common {

struct PictureSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};

// high * 256 + low as a signed 16-bit number; nothing when the high byte is
// 128 or more (the number does not fit).
std::optional<std::int16_t> bytes_to_word(std::uint8_t low, std::uint8_t high);

// 0 x 0 when the file is missing, unreadable, of another format or its
// size cannot be read. A missing file is not created.
PictureSize picture_size(platform::Services& s, const std::filesystem::path& file);

}  // namespace common
