// The WAV reader and the conversion to the output format, a piece at a
// time as a sound plays.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>
#include <vector>

#include "platform/sound/pcm.h"

namespace platform::sound {
namespace {

// Builds WAV files byte by byte in memory, reads them with WavReader, and runs samples through
// Converter to another rate and channel count. The builders nest: little-endian numbers make up
// chunk bodies, chunks make up the file, and FileBuf serves the result as a seekable stream that
// notes reads beyond its end. Both halves repeat their work in pieces of several sizes, because
// the result must not depend on how a sound is divided. A refusal has to come with an error text,
// and the refused files differ from a good one in a single respect where possible.
std::string le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }
std::string le32(std::uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); }
// The length is that of the body alone, and no padding is added: a case with an odd body appends
// the zero byte itself, outside the length, as the "LIST" chunk of 3 bytes does.
std::string chunk(const std::string& id, const std::string& body) { return id + le32(static_cast<std::uint32_t>(body.size())) + body; }
// A chunk whose declared length is not what follows it.
std::string chunk_claiming(const std::string& id, std::uint32_t length, const std::string& body) {
  return id + le32(length) + body;
}
std::string fmt_body(unsigned tag, unsigned channels, std::uint32_t rate, unsigned bits, unsigned align = 0) {
  // An `align` of 0 stands for the frame's own size, 2 channels of 16 bits giving 4 bytes. Cases
  // pass their own where the product would bring in a second error: 12-bit mono would give 12 / 8
  // = 1, and no channel would give 0.
  if (align == 0) align = channels * bits / 8;
  return le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits);
}
// The extensible header: 16 bytes more, the sub-format GUID's first two
// bytes naming the format.
std::string extensible_body(unsigned sub_tag, unsigned channels, std::uint32_t rate, unsigned bits) {
  // The 22 counts what follows it: 2 bytes of valid bits, 4 of channel mask and 16 of GUID. The
  // GUID's tail needs its explicit length of 14, since it begins with a zero byte and would
  // otherwise end there as a C string.
  return fmt_body(0xFFFE, channels, rate, bits) + le16(22) + le16(bits) + le32(3) + le16(sub_tag) +
         std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
}
// The RIFF size leaves out the 8 bytes of "RIFF" and the size itself, but counts the 4 of "WAVE".
std::string wav(const std::string& chunks) { return "RIFF" + le32(static_cast<std::uint32_t>(4 + chunks.size())) + "WAVE" + chunks; }
std::string samples16(std::initializer_list<int> values) {
  std::string out;
  // The cast wraps a negative value to its two's complement: -1000 becomes 0xFC18 in the low 16
  // bits, stored as 18 FC.
  for (int v : values) out += le16(static_cast<unsigned>(v) & 0xFFFF);
  return out;
}

// The bytes of a file, as a stream that notes any read beyond them.
class FileBuf : public std::streambuf {
 public:
  // The whole file is the get area from the start, so reads within it never reach underflow(). The
  // area points into `bytes_`, so each change of the string needs a new setg().
  explicit FileBuf(std::string bytes) : bytes_(std::move(bytes)) { setg(bytes_.data(), bytes_.data(), bytes_.data() + bytes_.size()); }
  bool read_past_end = false;

  // The file cut to `size` bytes while it is read.
  void cut(std::size_t size) {
    // The position is taken before the string shrinks, while the old pointers still describe it.
    // One beyond the new end is brought back to that end.
    const auto at = std::min<std::ptrdiff_t>(gptr() - eback(), static_cast<std::ptrdiff_t>(size));
    bytes_.resize(size);
    setg(bytes_.data(), bytes_.data() + at, bytes_.data() + bytes_.size());
  }

 protected:
  // Called when a read wants a byte after the last one. It returns an ordinary end of file, but
  // the flag stays set, so a reader that merely copes with the end is still noticed: it has to
  // compare lengths before it reads.
  int_type underflow() override {
    read_past_end = true;
    return traits_type::eof();
  }
  // tellg() comes here too, as an offset of 0 from the current position, and seeking to the end
  // tells the file's length. The base class refuses every seek.
  pos_type seekoff(off_type off, std::ios::seekdir dir, std::ios::openmode) override {
    const off_type base = dir == std::ios::beg ? 0 : dir == std::ios::cur ? gptr() - eback() : static_cast<off_type>(bytes_.size());
    return seekpos(base + off, std::ios::in);
  }
  pos_type seekpos(pos_type pos, std::ios::openmode) override {
    // The end itself is a valid position, one past it is not. A refused seek leaves the position
    // where it was.
    if (pos < 0 || pos > static_cast<off_type>(bytes_.size())) return pos_type(off_type(-1));
    setg(bytes_.data(), bytes_.data() + static_cast<off_type>(pos), bytes_.data() + bytes_.size());
    return pos;
  }

 private:
  std::string bytes_;
};

TEST(WavReader, ReadsPcmAndRefusesTheRest) {
  const std::string stereo16 = samples16({1000, -1000, 32767, -32768});
  // 52 bytes, which the cuts below count on: the RIFF header takes 0 to 11, the format chunk 12 to
  // 35 with its body from 20, the data chunk's header 36 to 43, and the samples the last 8. Cut at
  // 24, four bytes of the format body are left; cut at 40, the data chunk has its name but no
  // length.
  const std::string good = wav(chunk("fmt ", fmt_body(1, 2, 44100, 16)) + chunk("data", stereo16));
  // Rate, channels and samples are compared when `ok` is true; refused cases fill them with zeros.
  struct Case {
    const char* what;
    std::string file;
    bool ok;
    int rate, channels;
    std::vector<std::int16_t> samples;
  };
  // 8-bit samples are unsigned around 0x80, so 0xFF gives 127 * 256 and 0x00 gives -32768. Of 24
  // bits the low byte is dropped: FF 34 12 is 0x1234FF and gives 0x1234. Floats are scaled by
  // 32767, clipped and cut towards zero: 0.5 gives 16383, -1 gives -32767, 2 gives 32767, and NaN
  // gives 0. The nine-channel case adds 10 bytes to the 8 of `stereo16` to make one whole frame of
  // 18, so that the channel count alone is wrong.
  const Case cases[] = {
      {"16-bit stereo", good, true, 44100, 2, {1000, -1000, 32767, -32768}},
      {"8-bit mono at 8 kHz", wav(chunk("fmt ", fmt_body(1, 1, 8000, 8)) + chunk("data", std::string("\x80\xFF\x00", 3))),
       true, 8000, 1, {0, 127 * 256, -32768}},
      {"16-bit mono at 96 kHz", wav(chunk("fmt ", fmt_body(1, 1, 96000, 16)) + chunk("data", samples16({5, -5}))), true,
       96000, 1, {5, -5}},
      {"the extensible header", wav(chunk("fmt ", extensible_body(1, 2, 48000, 16)) + chunk("data", stereo16)), true, 48000,
       2, {1000, -1000, 32767, -32768}},
      {"other chunks between, one of odd length and padded",
       wav(chunk("fmt ", fmt_body(1, 2, 22050, 16)) + chunk("LIST", "abc") + std::string(1, '\0') + chunk("fact", le32(1)) +
           chunk("data", stereo16)),
       true, 22050, 2, {1000, -1000, 32767, -32768}},
      {"a part frame at the end is left out", wav(chunk("fmt ", fmt_body(1, 2, 44100, 16)) + chunk("data", stereo16 + "\x01\x02")),
       true, 44100, 2, {1000, -1000, 32767, -32768}},
      {"a wrong RIFF size", "RIFF" + le32(0xFFFFFFF0) + good.substr(8), true, 44100, 2, {1000, -1000, 32767, -32768}},
      {"no sample at all", wav(chunk("fmt ", fmt_body(1, 1, 8000, 8)) + chunk("data", "")), true, 8000, 1, {}},
      {"24-bit stereo: the 16 most significant bits",
       wav(chunk("fmt ", fmt_body(1, 2, 44100, 24)) + chunk("data", std::string("\xFF\x34\x12\x00\x00\x80", 6))), true,
       44100, 2, {0x1234, -32768}},
      {"32-bit mono", wav(chunk("fmt ", fmt_body(1, 1, 48000, 32)) + chunk("data", le32(0x7FFF0000) + le32(0xFFFFFFFF))), true,
       48000, 1, {32767, -1}},
      {"32-bit float, clipped past full scale",
       wav(chunk("fmt ", fmt_body(3, 2, 44100, 32)) + chunk("data", le32(0x3F000000) + le32(0xBF800000) + le32(0x40000000) +
                                                                    le32(0x7FC00000))),
       true, 44100, 2, {16383, -32767, 32767, 0}},
      {"extensible 32-bit float", wav(chunk("fmt ", extensible_body(3, 1, 44100, 32)) + chunk("data", le32(0x3F800000))), true,
       44100, 1, {32767}},
      {"64-bit float", wav(chunk("fmt ", fmt_body(3, 1, 44100, 64)) + chunk("data", le32(0) + le32(0xBFE00000))), true, 44100,
       1, {-16383}},
      {"six channels", wav(chunk("fmt ", fmt_body(1, 6, 44100, 16)) + chunk("data", samples16({1, 2, 3, 4, 5, 6}))), true,
       44100, 6, {1, 2, 3, 4, 5, 6}},

      {"an empty file", "", false, 0, 0, {}},
      {"no RIFF", "RIFX" + good.substr(4), false, 0, 0, {}},
      {"no WAVE", good.substr(0, 8) + "AVI " + good.substr(12), false, 0, 0, {}},
      {"the RIFF header alone", good.substr(0, 12), false, 0, 0, {}},
      {"cut in the format chunk", good.substr(0, 24), false, 0, 0, {}},
      {"cut in a chunk header", good.substr(0, 40), false, 0, 0, {}},
      {"cut in the samples", good.substr(0, good.size() - 3), false, 0, 0, {}},
      {"no data chunk", wav(chunk("fmt ", fmt_body(1, 2, 44100, 16))), false, 0, 0, {}},
      {"samples before the format", wav(chunk("data", stereo16) + chunk("fmt ", fmt_body(1, 2, 44100, 16))), false, 0, 0, {}},
      {"a format chunk too short", wav(chunk("fmt ", fmt_body(1, 2, 44100, 16).substr(0, 14)) + chunk("data", stereo16)), false,
       0, 0, {}},
      {"compressed samples", wav(chunk("fmt ", fmt_body(2, 2, 44100, 4, 1024)) + chunk("data", stereo16)), false, 0, 0, {}},
      {"16-bit float", wav(chunk("fmt ", fmt_body(3, 2, 44100, 16)) + chunk("data", stereo16)), false, 0, 0, {}},
      {"12-bit samples", wav(chunk("fmt ", fmt_body(1, 1, 44100, 12, 2)) + chunk("data", stereo16)), false, 0, 0, {}},
      {"nine channels", wav(chunk("fmt ", fmt_body(1, 9, 44100, 16)) + chunk("data", stereo16 + std::string(10, '\0'))), false,
       0, 0, {}},
      {"no channel", wav(chunk("fmt ", fmt_body(1, 0, 44100, 16, 2)) + chunk("data", stereo16)), false, 0, 0, {}},
      {"a rate of 0", wav(chunk("fmt ", fmt_body(1, 2, 0, 16)) + chunk("data", stereo16)), false, 0, 0, {}},
      {"a rate above any server's", wav(chunk("fmt ", fmt_body(1, 2, 400000, 16)) + chunk("data", stereo16)), false, 0, 0, {}},
      {"a block size that is not the frame's", wav(chunk("fmt ", fmt_body(1, 2, 44100, 16, 2)) + chunk("data", stereo16)),
       false, 0, 0, {}},

      {"a data chunk declaring 4 GB", wav(chunk("fmt ", fmt_body(1, 2, 44100, 16)) + chunk_claiming("data", 0xFFFFFFFF, stereo16)),
       false, 0, 0, {}},
      {"a format chunk declaring 4 GB", wav(chunk_claiming("fmt ", 0xFFFFFFFF, fmt_body(1, 2, 44100, 16)) + chunk("data", stereo16)),
       false, 0, 0, {}},
      {"another chunk declaring 4 GB",
       wav(chunk("fmt ", fmt_body(1, 2, 44100, 16)) + chunk_claiming("LIST", 0xFFFFFFF0, "abcd") + chunk("data", stereo16)), false,
       0, 0, {}},
  };
  for (const Case& c : cases) {
    // Read a frame at a time, a few at a time and all at once: the same
    // samples.
    for (const std::size_t block : {1, 3, 1000}) {
      SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(block) + " frames at a time");
      // A new buffer for each block size, so that the position and the flag start afresh.
      FileBuf buf(c.file);
      std::istream in(&buf);
      WavReader reader;
      std::string error;
      bool ok = reader.open(in, error);
      std::vector<std::int16_t> samples, piece;
      while (ok) {
        // An empty piece with a true result is the regular end, and leaves `ok` true. A refusal
        // may come from open() or from a later read(), and either ends the loop with `ok` false.
        ok = reader.read(block, piece, error);
        if (piece.empty()) break;
        EXPECT_LE(piece.size(), block * static_cast<std::size_t>(reader.channels()));
        samples.insert(samples.end(), piece.begin(), piece.end());
      }
      EXPECT_EQ(ok, c.ok) << error;
      // Holds for refused files too, among them those whose chunks declare 4 GB.
      EXPECT_FALSE(buf.read_past_end);
      if (c.ok) {
        EXPECT_EQ(reader.rate(), c.rate);
        EXPECT_EQ(reader.channels(), c.channels);
        EXPECT_EQ(samples, c.samples);
      } else {
        EXPECT_FALSE(error.empty());
      }
    }
  }
}

// The samples of a file cut short after its header was read: what is left
// is read, then a refusal, not the samples that are no longer there. Back
// at the start, they are read again.
TEST(WavReader, AFileCutWhileReadIsRefusedWhereItEnds) {
  const std::string file =
      wav(chunk("fmt ", fmt_body(1, 1, 8000, 16)) + chunk("data", samples16({1, 2, 3, 4, 5, 6})));
  // read() and rewind() are given no stream, so the reader goes on using the one from open(). The
  // buffer and the stream are declared first and so outlive it.
  FileBuf buf(file);
  std::istream in(&buf);
  WavReader reader;
  std::string error;
  ASSERT_TRUE(reader.open(in, error)) << error;
  std::vector<std::int16_t> piece;
  ASSERT_TRUE(reader.read(2, piece, error)) << error;
  EXPECT_EQ(piece, (std::vector<std::int16_t>{1, 2}));
  ASSERT_TRUE(reader.rewind(error)) << error;
  ASSERT_TRUE(reader.read(2, piece, error)) << error;
  EXPECT_EQ(piece, (std::vector<std::int16_t>{1, 2}));
  // The samples start at byte 44 of 56. The 51 bytes left hold three whole samples and the first
  // byte of the fourth, while the read below asks for the third to the sixth.
  buf.cut(file.size() - 5);  // in the fourth sample
  EXPECT_FALSE(reader.read(4, piece, error));
  EXPECT_FALSE(error.empty());
}

// The conversion of `in` given in pieces of `frames` frames (all at once
// when 0); the frames it holds between pieces go to `most_held`.
std::vector<std::int16_t> converted(int in_rate, int in_channels, const std::vector<std::int16_t>& in, int rate, int channels,
                                    std::size_t frames, std::size_t& most_held) {
  Converter converter(in_rate, in_channels, rate, channels);
  std::vector<std::int16_t> out;
  // Counted in samples but a multiple of the channels, so no push splits a frame. For an empty
  // sound the step is 0, which is harmless as the loop does not run.
  const std::size_t step = frames == 0 ? in.size() : frames * static_cast<std::size_t>(in_channels);
  most_held = 0;
  for (std::size_t at = 0; at < in.size(); at += step) {
    const std::size_t n = std::min(step, in.size() - at);
    converter.push(std::span(in).subspan(at, n), out);
    most_held = std::max(most_held, converter.held_frames());
  }
  // The last output frames can depend on input that never comes, so they are made here: doubling
  // the rate of {0, 1000} repeats the 1000 at the end.
  converter.finish(out);
  return out;
}

TEST(PcmConvert, BringsChannelsAndRateToTheOutput) {
  // The sound in as rate, channels and samples of its own (not a Pcm
  // inside the case: GCC 12 at -O3 takes a vector nested two aggregates
  // deep for one it may destroy unmade).
  struct Case {
    const char* what;
    int in_rate, in_channels;
    std::vector<std::int16_t> in;
    int rate, channels;
    std::vector<std::int16_t> out;
  };
  // Doubling the rate puts 500 halfway between 0 and 1000; halving it takes every second sample.
  // The mix down is the mean of the two channels: (100 + 300) / 2 = 200.
  const Case cases[] = {
      {"the same format", 44100, 2, {1, 2, 3, 4}, 44100, 2, {1, 2, 3, 4}},
      {"mono doubled", 44100, 1, {7, -7}, 44100, 2, {7, 7, -7, -7}},
      {"stereo mixed down", 44100, 2, {100, 300, -100, -300}, 44100, 1, {200, -200}},
      {"twice the rate, interpolated", 22050, 1, {0, 1000}, 44100, 1, {0, 500, 1000, 1000}},
      {"half the rate", 88200, 1, {0, 1, 2, 3, 4, 5}, 44100, 1, {0, 2, 4}},
      {"nothing", 44100, 2, {}, 44100, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t held = 0;
    EXPECT_EQ(converted(c.in_rate, c.in_channels, c.in, c.rate, c.channels, 0, held), c.out);
  }
}

// Given a piece at a time, of any size, the conversion gives what it gives
// for the whole sound, and holds no more than the few input frames its next
// output frame is made of.
TEST(PcmConvert, InPiecesGivesTheSamplesOfTheWhole) {
  struct Case {
    const char* what;
    int in_rate, in_channels, rate, channels;
  };
  const Case cases[] = {
      {"8 kHz mono to the output", 8000, 1, 44100, 2},
      {"22.05 kHz stereo, twice the rate", 22050, 2, 44100, 2},
      {"48 kHz stereo, a little lower", 48000, 2, 44100, 2},
      {"96 kHz six channels, below half", 96000, 6, 44100, 2},
      {"the same format", 44100, 2, 44100, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 97 is prime, so every piece size but 1 and 97 leaves a shorter last piece.
    std::vector<std::int16_t> in(static_cast<std::size_t>(97 * c.in_channels));
    // Large jumps between neighbours make a lost or shifted frame show. The subtraction wraps in
    // std::size_t and the cast to 16 bits brings it back: the first sample is -32768, the second
    // -24849.
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<std::int16_t>((i * 7919) % 65536 - 32768);
    std::size_t held = 0;
    const auto whole = converted(c.in_rate, c.in_channels, in, c.rate, c.channels, 0, held);
    // Two empty results would compare equal below and prove nothing.
    ASSERT_FALSE(whole.empty());
    // The input frames one output frame advances by, and two more: 96000 / 44100 + 2 is about 4.2,
    // so at most 4 frames may be held; from 8 kHz it is 2.
    const double bound = static_cast<double>(c.in_rate) / c.rate + 2;
    for (std::size_t frames = 1; frames <= 97; ++frames) {
      SCOPED_TRACE(std::to_string(frames) + " frames at a time");
      EXPECT_EQ(converted(c.in_rate, c.in_channels, in, c.rate, c.channels, frames, held), whole);
      EXPECT_LE(static_cast<double>(held), bound);
    }
  }
}

}  // namespace
}  // namespace platform::sound
