// Pictures from files: every supported format loads, anything else is a
// clear "no picture".
#include <QImage>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/forms/pictures.h"

namespace platform::forms {
namespace {

// Runs load_picture on files written into a temporary directory that the fixture makes before each
// test and removes with its contents afterwards. Good files must give the right size and colour,
// and bad ones a null picture with an error text.
class PicturesTest : public ::testing::Test {
 protected:
  PicturesTest() {
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    dir = std::filesystem::temp_directory_path() / ("zorvia_pictures_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  ~PicturesTest() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

// A 13 x 12 GIF filled with colour (200, 0, 0); Qt reads GIF but does not
// write it.
const unsigned char kGif[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x0d, 0x00, 0x0c, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00,
    0xc8, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x0d, 0x00, 0x0c, 0x00, 0x00, 0x02, 0x76, 0x0c,
    0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3,
    0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3, 0x30,
    0x0c, 0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c,
    0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3,
    0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3, 0x30,
    0x0c, 0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c,
    0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3, 0x30, 0x0c, 0xc3,
    0x30, 0x0c, 0xc3, 0x30, 0x2c, 0x00, 0x3b};

TEST_F(PicturesTest, LoadsEachFormatByContent) {
  QImage img(13, 12, QImage::Format_RGB32);
  img.fill(qRgb(200, 0, 0));
  for (const char* fmt : {"PNG", "BMP", "JPEG", "GIF"}) {
    // The extension lies: the content decides.
    const std::filesystem::path file = dir / (std::string("pic_") + fmt + ".dat");
    if (std::string(fmt) == "GIF") {
      // The stream is a temporary, so the file is flushed and closed at the end of this statement,
      // before load_picture opens it.
      std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(kGif), sizeof kGif);
    } else {
      // The format is passed by name because Qt could not tell it from the .dat extension.
      ASSERT_TRUE(img.save(QString::fromStdString(file.string()), fmt)) << fmt;
    }
    const Picture p = load_picture(file);
    ASSERT_FALSE(p.is_null()) << fmt << ": " << p.error();
    EXPECT_EQ(p.width_px(), 13) << fmt;
    EXPECT_EQ(p.height_px(), 12) << fmt;
    // At 15 twips to a pixel, 13 pixels make 195.
    EXPECT_DOUBLE_EQ(p.width_twips(), 195) << fmt;
    EXPECT_TRUE(p.error().empty());
    // A pixel near the middle is compared with a tolerance of 8, since JPEG is lossy and may not
    // give back exactly 200, 0, 0.
    const QColor c = p.image().pixelColor(6, 6);
    EXPECT_NEAR(c.red(), 200, 8) << fmt;
    EXPECT_NEAR(c.green(), 0, 8) << fmt;
  }
}

TEST_F(PicturesTest, MissingEmptyOrBrokenFilesGiveNoPicture) {
  const std::filesystem::path empty = dir / "empty.gif";
  std::ofstream(empty).close();
  const std::filesystem::path broken = dir / "broken.jpg";
  // The file opens with the marker bytes of a JPEG and goes on as plain text, so recognising the
  // start is not enough to load it.
  std::ofstream(broken) << "\xFF\xD8\xFF\xE0 not really a jpeg";
  // The last entry is the directory itself: a path that exists but is not a file must fail like
  // the others.
  for (const std::filesystem::path& f : {dir / "missing.png", empty, broken, dir}) {
    const Picture p = load_picture(f);
    EXPECT_TRUE(p.is_null()) << f;
    EXPECT_FALSE(p.error().empty()) << f;
    EXPECT_EQ(p.width_px(), 0);
  }
  EXPECT_TRUE(load_picture("").is_null());
  // A null picture can come without an error text, unlike the four cases above, so callers that
  // report failures need to look at error() and not only at is_null().
  EXPECT_TRUE(load_picture("").error().empty());
}

}  // namespace
}  // namespace platform::forms
