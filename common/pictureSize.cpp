#include "common/pictureSize.h"

#include <string>

namespace common {

namespace {

class Header {
 public:
  explicit Header(const std::string& bytes) : bytes_(bytes) {}
  std::size_t size() const { return bytes_.size(); }
  std::optional<std::uint8_t> at(std::size_t i) const {
    if (i >= bytes_.size()) return std::nullopt;
    return static_cast<std::uint8_t>(bytes_[i]);
  }
  bool starts_with(std::initializer_list<std::uint8_t> lead) const {
    std::size_t i = 0;
    for (const std::uint8_t b : lead) {
      if (at(i++) != b) return false;
    }
    return true;
  }
  // The dimension from two bytes of the file; a byte past the end or a high
  // byte that does not fit leaves the dimension at 0.
  std::int32_t word(std::size_t low_at, std::size_t high_at) const {
    const auto low = at(low_at);
    const auto high = at(high_at);
    if (!low || !high) return 0;
    return bytes_to_word(*low, *high).value_or(0);
  }

 private:
  const std::string& bytes_;
};

// Walks the markers from offset 2 to the first SOF0..SOF3 frame header.
PictureSize jpeg_size(const Header& h) {
  PictureSize size;
  if (h.size() == 0) return size;
  const std::size_t last = h.size() - 1;
  std::size_t pos = 2;
  while (pos < last) {
    const auto first = h.at(pos);
    const auto second = h.at(pos + 1);
    ++pos;  // now on the second byte
    if (!first || !second || *first != 0xFF || *second == 0xFF) continue;  // fill bytes and data
    // pos is on the marker code: code, length (2), precision, height (2), width (2).
    if (pos + 7 > last) break;
    const std::uint8_t code = *h.at(pos);
    if (code >= 0xC0 && code <= 0xC3) {
      size.height = h.word(pos + 5, pos + 4);
      size.width = h.word(pos + 7, pos + 6);
      break;
    }
    const std::size_t length = static_cast<std::size_t>(*h.at(pos + 1)) * 256 + *h.at(pos + 2);
    pos += length + 1;  // lands on the 0xFF of the next marker
  }
  return size;
}

}  // namespace

std::optional<std::int16_t> bytes_to_word(std::uint8_t low, std::uint8_t high) {
  if (high >= 128) return std::nullopt;
  return static_cast<std::int16_t>(high * 256 + low);
}

PictureSize picture_size(platform::Services& s, const std::filesystem::path& file) {
  // Reading never creates the file, unlike opening it for raw access.
  if (!s.files().is_file(file)) return {};
  const auto bytes = s.files().read_file(file);
  if (!bytes) return {};
  const Header h(*bytes);
  if (h.starts_with({137, 80, 78, 71})) return {h.word(19, 18), h.word(23, 22)};
  if (h.starts_with({71, 73, 70, 56})) return {h.word(6, 7), h.word(8, 9)};
  if (h.starts_with({255, 216, 255})) return jpeg_size(h);
  if (h.starts_with({66, 77})) return {h.word(18, 19), h.word(22, 23)};
  return {};
}

}  // namespace common
