/*
 * Checks that an image's width and height are read from its header bytes alone. Small builders put
 * together PNG, GIF, BMP and JPEG headers, the fixture writes them to a picture folder in the fake
 * installation, and picture_size reads them back. Sides that do not fit a signed 16-bit number
 * come out as 0, as do both sides of files that are cut short, missing or of another format. Two
 * images saved by Qt confirm that the hand-made headers are not the only ones understood.
 */
#include "common/pictureSize.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services/fake_services.h"

namespace common {
namespace {

using Bytes = std::vector<unsigned char>;

// PNG stores its numbers with the high byte first, BMP and GIF with the low byte first, hence the
// separate helpers.
Bytes be32(std::uint32_t v) {
  return {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
          static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
}
Bytes le32(std::uint32_t v) {
  return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
          static_cast<unsigned char>(v >> 24)};
}
Bytes le16(std::uint16_t v) { return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)}; }
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Signature, then the IHDR chunk with its length of 13: two sizes of 4 bytes and 5 bytes of format
// data. Checksum and pixels are left out, since the size comes before them.
Bytes png(std::uint32_t w, std::uint32_t h) {
  return cat({{137, 80, 78, 71, 13, 10, 26, 10}, be32(13), {'I', 'H', 'D', 'R'}, be32(w), be32(h), {8, 2, 0, 0, 0}});
}
Bytes gif(std::uint16_t w, std::uint16_t h) { return cat({{'G', 'I', 'F', '8', '9', 'a'}, le16(w), le16(h), {0, 0, 0}}); }
// The pixel offset 54 is the 14-byte file header plus the 40-byte info header. Sizes are signed in
// this format; the cast keeps the bit pattern of a negative height, which marks rows stored from
// the top down.
Bytes bmp(std::int32_t w, std::int32_t h) {
  return cat({{'B', 'M'}, le32(70), le32(0), le32(54), le32(40), le32(static_cast<std::uint32_t>(w)),
              le32(static_cast<std::uint32_t>(h)), {1, 0, 24, 0}});
}
// A frame header segment: marker, length 17, precision 8, height, width, 3 components.
Bytes sof(unsigned char code, std::uint16_t h, std::uint16_t w) {
  // Height comes before width, as the parameters do. The length 17 counts its own 2 bytes: 2 + 1 +
  // 2 + 2 + 1 + 3 * 3.
  return {0xFF, code, 0x00, 0x11, 0x08, static_cast<unsigned char>(h >> 8), static_cast<unsigned char>(h),
          static_cast<unsigned char>(w >> 8), static_cast<unsigned char>(w), 0x03, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1};
}
const Bytes kSoi = {0xFF, 0xD8};
const Bytes kApp0 = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
const Bytes kApp1 = {0xFF, 0xE1, 0x00, 0x08, 'E', 'x', 'i', 'f', 0, 0};
// Its code C4 lies between those of real frame headers (C0 to C3 and C5), so a reader that accepts
// the whole range would take a size from this table.
const Bytes kDht = {0xFF, 0xC4, 0x00, 0x05, 0x00, 0x01, 0x02};  // not a frame header
// A quantisation table as encoders write it: 8-bit precision, 64 entries.
Bytes dqt(unsigned char id) {
  // The length 0x43 is 67: 2 bytes for itself, 1 for precision and id, and 64 entries.
  Bytes b = {0xFF, 0xDB, 0x00, 0x43, id};
  b.resize(b.size() + 64, 0x10);
  return b;
}
const Bytes kEoi = {0xFF, 0xD9};

struct PictureSizeTest : testing::Test {
  platform::FakeServices s{false};
  std::filesystem::path folder = s.install_folder() / "picture";
  void SetUp() override { ASSERT_TRUE(s.files().make_folders(folder).ok); }
  // The bytes are passed as a pair of iterators, so zero bytes inside a header do not end the
  // content early.
  std::filesystem::path put(const std::string& name, const Bytes& bytes) {
    const auto file = folder / name;
    EXPECT_TRUE(s.files().write_file(file, std::string(bytes.begin(), bytes.end())).ok);
    return file;
  }
};

TEST_F(PictureSizeTest, HeadersGiveTheirSizes) {
  // Expected sizes are width first, while sof takes the height first. Each side is judged on its
  // own: a width of 40000 becomes 0 while the height 480 stays.
  const struct {
    const char* name;
    Bytes bytes;
    PictureSize expected;
  } cases[] = {
      {"png", png(640, 480), {640, 480}},
      {"gif", gif(640, 480), {640, 480}},
      {"bmp", bmp(640, 480), {640, 480}},
      {"jpeg baseline", cat({kSoi, kApp0, dqt(0), dqt(1), sof(0xC0, 480, 640), kDht, kEoi}), {640, 480}},
      {"jpeg after app0, app1, tables and fill bytes",
       cat({kSoi, kApp0, kApp1, kDht, {0xFF, 0xFF, 0xFF}, sof(0xC0, 480, 640), kEoi}),
       {640, 480}},
      {"jpeg progressive", cat({kSoi, kApp0, sof(0xC2, 300, 200), kEoi}), {200, 300}},
      {"jpeg lossless frame", cat({kSoi, sof(0xC3, 7, 9), kEoi}), {9, 7}},
      {"jpeg other frame kind", cat({kSoi, kApp0, sof(0xC5, 480, 640), kEoi}), {0, 0}},
      {"jpeg without frame header", cat({kSoi, kApp0, kEoi}), {0, 0}},
      {"jpeg cut inside the frame header", cat({kSoi, kApp0, {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01}}), {0, 0}},
      {"bmp stored top-down", bmp(640, -480), {640, 0}},
      {"png 40000 wide", png(40000, 480), {0, 480}},
      {"gif 32767 by 32768", gif(32767, 32768), {32767, 0}},
      {"png cut after the signature", {137, 80, 78, 71, 13, 10, 26, 10}, {0, 0}},
      {"other format", {'I', 'I', '*', 0, 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {0, 0}},
      {"empty file", {}, {0, 0}},
  };
  for (const auto& c : cases) {
    // One name without an extension serves all cases, so the format has to be recognised from the
    // content. Each write replaces the previous file.
    const auto file = put("p", c.bytes);
    EXPECT_EQ(picture_size(s, file), c.expected) << c.name;
  }
}

// PNG and BMP from Qt's own encoders. JPEG is left to the crafted headers:
// its encoder is a plugin whose loading upsets the leak checker at exit.
TEST_F(PictureSizeTest, FilesOfRealEncodersGiveTheirSizes) {
  QImage image(640, 480, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  for (const char* format : {"PNG", "BMP"}) {
    const auto file = folder / (std::string("real.") + format);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), format)) << format;
    EXPECT_EQ(picture_size(s, file), (PictureSize{640, 480})) << format;
  }
}

TEST_F(PictureSizeTest, MissingFileGivesZeroAndCreatesNothing) {
  // The first path lacks just the file, the second its folder too; reading must create neither.
  for (const auto& file : {folder / "missing.gif", s.install_folder() / "nofolder" / "x.png"}) {
    EXPECT_EQ(picture_size(s, file), (PictureSize{0, 0}));
    EXPECT_FALSE(std::filesystem::exists(file)) << file;
  }
  EXPECT_FALSE(std::filesystem::exists(s.install_folder() / "nofolder"));
  EXPECT_EQ(picture_size(s, folder), (PictureSize{0, 0}));  // a folder is no picture
}

// The low byte comes first: 0xE0 + 256 * 0x01 = 224 + 256 = 480. 0x80 as the high byte gives
// 32768, one more than fits, so there is no value.
TEST(BytesToWord, HighByteAboveSignedRangeFails) {
  EXPECT_EQ(bytes_to_word(0xE0, 0x01), std::optional<std::int16_t>(480));
  EXPECT_EQ(bytes_to_word(0xFF, 0x7F), std::optional<std::int16_t>(32767));
  EXPECT_EQ(bytes_to_word(0x00, 0x80), std::nullopt);
}

}  // namespace
}  // namespace common
