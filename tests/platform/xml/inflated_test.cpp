// A package's part inflated and checked piece by piece as it is parsed: a
// part whose bytes are not those its entry describes is taken for damaged.
#include "platform/xml/inflated.h"

#include <gtest/gtest.h>
#include <isa-l/crc.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <utility>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_dir.h"

namespace platform::xml {
namespace {

std::uint32_t zlib_crc(std::uint32_t crc, std::string_view s) {
  return static_cast<std::uint32_t>(crc32_z(crc, reinterpret_cast<const Bytef*>(s.data()), s.size()));
}
std::uint32_t isal_crc(std::uint32_t crc, std::string_view s) {
  return crc32_gzip_refl(crc, reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

// Bytes of every value, in no simple pattern.
std::string noise(std::size_t n) {
  std::string s(n, '\0');
  std::uint32_t x = 2463534242u;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

// The check a part is held to, carried on piece by piece, is the one zlib
// computes and a zip keeps: of every length around the blocks the processor
// folds at once and at every alignment.
TEST(PartCheck, IsZlibsAtEveryLengthAndAlignment) {
  const std::string bytes = noise(1u << 20);
  const std::string_view all(bytes);
  for (std::size_t at = 0; at < 16; ++at) {
    for (std::size_t n = 0; n <= 300; ++n) {
      const std::string_view s = all.substr(at, n);
      EXPECT_EQ(isal_crc(0, s), zlib_crc(0, s)) << at << " + " << n;
    }
  }
  for (const std::size_t split : {0u, 1u, 63u, 64u, 1000u, 65536u, 1048575u}) {
    EXPECT_EQ(isal_crc(isal_crc(0, all.substr(0, split)), all.substr(split)), zlib_crc(0, all)) << split;
  }
  EXPECT_EQ(isal_crc(0, "123456789"), 0xCBF43926u);
}

struct Texts {
  std::string text;
  void on_start(Name, const Attributes&) {}
  void on_end(Name) {}
  void on_text(std::string_view s) { text.append(s); }
};

std::string deflated(std::string_view s) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, s.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.data()));
  z.avail_in = static_cast<uInt>(s.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// A package of one entry whose stored bytes, method, size and check are
// as given, whether they agree or not.
void write_package(const std::string& path, std::string_view stored, int method, std::uint64_t size,
                   std::uint32_t crc) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  zip_fileinfo info{};
  const int written = method == Z_DEFLATED ? Z_DEFLATED : 0;
  ASSERT_EQ(zipOpenNewFileInZip2(zip, "part.xml", &info, nullptr, 0, nullptr, 0, nullptr, written, 0, 1), ZIP_OK);
  ASSERT_EQ(zipWriteInFileInZip(zip, stored.data(), static_cast<unsigned>(stored.size())), ZIP_OK);
  ASSERT_EQ(zipCloseFileInZipRaw64(zip, size, crc), ZIP_OK);
  ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
  if (method == written) return;
  // A method minizip does not write, set in the local header and the
  // directory entry alike.
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  std::string bytes(1u << 22, '\0');
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  for (const auto& [signature, at] : {std::pair<std::string_view, long>{"PK\x03\x04", 8}, {"PK\x01\x02", 10}}) {
    const std::size_t header = bytes.find(signature);
    ASSERT_NE(header, std::string::npos);
    const unsigned char m[2] = {static_cast<unsigned char>(method), static_cast<unsigned char>(method >> 8)};
    std::fseek(f, static_cast<long>(header) + at, SEEK_SET);
    std::fwrite(m, 1, 2, f);
  }
  std::fclose(f);
}

TEST(ParseInflated, APartIsReadOnlyWhenItsBytesAreThoseItsEntryDescribes) {
  // Long enough to be inflated in several pieces.
  std::string part = "<r>";
  while (part.size() < 300000) part += "<c>" + std::to_string(part.size()) + "</c>";
  part += "</r>";
  std::string text;
  for (std::size_t at = part.find("<c>"); at != std::string::npos; at = part.find("<c>", at + 1)) {
    text += part.substr(at + 3, part.find('<', at + 3) - at - 3);
  }
  const std::string small = "<r>名单</r>";
  const std::uint32_t crc = zlib_crc(0, part);
  const std::string packed = deflated(part);
  struct Case {
    const char* what;
    std::string stored;
    int method;
    std::uint64_t size;
    std::uint32_t crc;
    Inflated read;
    // Whether all it holds reaches the handler (a part that ends short of
    // its size is found so at its end, as minizip reads it).
    bool handed_over = false;
  };
  for (const auto& c : std::vector<Case>{
           {"deflated", packed, Z_DEFLATED, part.size(), crc, Inflated::ok, true},
           {"stored", part, 0, part.size(), crc, Inflated::ok, true},
           {"deflated, one bit of its check wrong", packed, Z_DEFLATED, part.size(), crc ^ 0x80000000u,
            Inflated::damaged},
           {"stored, one bit of its check wrong", part, 0, part.size(), crc ^ 1u, Inflated::damaged},
           {"stored, a byte changed", part.substr(0, 200000) + 'd' + part.substr(200001), 0, part.size(), crc,
            Inflated::damaged},
           {"deflated, a byte more than it holds", packed, Z_DEFLATED, part.size() + 1, crc, Inflated::damaged, true},
           {"stored, a byte more than it holds", part, 0, part.size() + 1, crc, Inflated::damaged, true},
           {"deflated, a byte less than it holds", packed, Z_DEFLATED, part.size() - 1, crc, Inflated::damaged},
           {"stored, a byte less than it holds", part, 0, part.size() - 1, crc, Inflated::damaged},
           {"deflated, cut off", packed.substr(0, packed.size() / 2), Z_DEFLATED, part.size(), crc,
            Inflated::damaged},
           {"no deflated stream", "\xff\xff\xff\xff" + part, Z_DEFLATED, part.size(), crc, Inflated::damaged},
           {"a small part", deflated(small), Z_DEFLATED, small.size(), zlib_crc(0, small), Inflated::ok, true},
           {"an empty part", deflated(""), Z_DEFLATED, 0, 0, Inflated::refused},
           {"an empty part with a check", deflated(""), Z_DEFLATED, 0, 1, Inflated::damaged},
           {"stored in another way", packed, 12, part.size(), crc, Inflated::damaged},
       }) {
    zorvia::test::TempDir dir;
    const std::string path = (dir.path() / "p.zip").string();
    write_package(path, c.stored, c.method, c.size, c.crc);
    unzFile zip = unzOpen64(path.c_str());
    ASSERT_NE(zip, nullptr) << c.what;
    ASSERT_EQ(unzGoToFirstFile(zip), UNZ_OK) << c.what;
    Texts got;
    EXPECT_EQ(parse_inflated(zip, c.size, got), c.read) << c.what;
    if (c.handed_over) {
      EXPECT_EQ(got.text, c.size < 100 ? "名单" : text) << c.what;
    }
    unzClose(zip);
  }
}

}  // namespace
}  // namespace platform::xml
