#include "platform/sound/pcm.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace platform::sound {

namespace {
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// As many channels as a surround layout holds; more are mixed down too.
constexpr int kMaxChannels = 8;

std::uint32_t le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// One sample as a signed 16-bit one: integer samples keep their 16 most
// significant bits (8-bit ones are unsigned), floating-point ones are
// clipped to full scale.
std::int16_t sample16(const unsigned char* p, bool is_float, int bits) {
  if (is_float) {
    double v = 0;
    if (bits == 32) {
      float f = 0;
      const std::uint32_t u = le32(p);
      std::memcpy(&f, &u, sizeof f);
      v = f;
    } else {
      const std::uint64_t u = static_cast<std::uint64_t>(le32(p)) | static_cast<std::uint64_t>(le32(p + 4)) << 32;
      std::memcpy(&v, &u, sizeof v);
    }
    if (std::isnan(v)) return 0;
    return static_cast<std::int16_t>(std::clamp(v, -1.0, 1.0) * 32767.0);
  }
  switch (bits) {
    case 8:
      return static_cast<std::int16_t>((p[0] - 128) * 256);
    case 24:
      return static_cast<std::int16_t>(le16(p + 1));
    case 32:
      return static_cast<std::int16_t>(le16(p + 2));
    default:
      return static_cast<std::int16_t>(le16(p));
  }
}

bool fail(std::string& error, const char* why) {
  error = why;
  return false;
}
}  // namespace

bool read_wav(std::istream& in, Pcm& out, std::string& error) {
  in.seekg(0, std::ios::end);
  const std::streamoff end = in.tellg();
  in.seekg(0, std::ios::beg);
  if (!in || end < 0) return fail(error, "the file cannot be read");
  const auto size = static_cast<std::uint64_t>(end);

  std::array<unsigned char, 12> riff{};
  if (size < riff.size() || !in.read(reinterpret_cast<char*>(riff.data()), riff.size()))
    return fail(error, "not a WAV file: too short");
  if (std::memcmp(riff.data(), "RIFF", 4) != 0 || std::memcmp(riff.data() + 8, "WAVE", 4) != 0)
    return fail(error, "not a WAV file");

  // The chunks follow one another to the end of the file; the RIFF size is
  // not trusted (writers that stream leave it wrong).
  std::uint64_t at = riff.size();
  bool have_format = false;
  int channels = 0, bits = 0;
  bool is_float = false;
  std::uint32_t rate = 0;
  for (;;) {
    std::array<unsigned char, 8> head{};
    if (size - at < head.size()) return fail(error, have_format ? "no sample data" : "no format chunk");
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(reinterpret_cast<char*>(head.data()), head.size())) return fail(error, "the file cannot be read");
    at += head.size();
    const std::uint64_t length = le32(head.data() + 4);
    const bool is_format = std::memcmp(head.data(), "fmt ", 4) == 0;
    const bool is_data = std::memcmp(head.data(), "data", 4) == 0;
    if ((is_format || is_data) && length > size - at) return fail(error, "a chunk runs past the end of the file");

    if (is_format) {
      if (length < 16) return fail(error, "the format chunk is too short");
      std::array<unsigned char, 40> fmt{};
      const auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(length, fmt.size()));
      if (!in.read(reinterpret_cast<char*>(fmt.data()), n)) return fail(error, "the file cannot be read");
      std::uint16_t tag = le16(fmt.data());
      channels = le16(fmt.data() + 2);
      rate = le32(fmt.data() + 4);
      const std::uint16_t align = le16(fmt.data() + 12);
      bits = le16(fmt.data() + 14);
      if (tag == kFormatExtensible) {
        // The sub-format GUID's first two bytes carry the format tag.
        if (length < 40) return fail(error, "the extensible format chunk is too short");
        tag = le16(fmt.data() + 24);
      }
      if (tag != kFormatPcm && tag != kFormatFloat) return fail(error, "neither PCM nor floating-point samples");
      is_float = tag == kFormatFloat;
      if (channels < 1 || channels > kMaxChannels) return fail(error, "no channel, or more than eight");
      if (is_float ? bits != 32 && bits != 64 : bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return fail(error, is_float ? "floating-point samples of neither 32 nor 64 bits"
                                    : "integer samples of neither 8, 16, 24 nor 32 bits");
      if (rate < static_cast<std::uint32_t>(kMinRate) || rate > static_cast<std::uint32_t>(kMaxRate))
        return fail(error, "an unsupported sample rate");
      if (align != channels * bits / 8) return fail(error, "the block size does not match the format");
      have_format = true;
    } else if (is_data) {
      if (!have_format) return fail(error, "sample data before the format chunk");
      const std::uint64_t bytes_per_sample = static_cast<std::uint64_t>(bits) / 8;
      // Whole sample frames only.
      const std::uint64_t frame = bytes_per_sample * static_cast<std::uint64_t>(channels);
      const std::uint64_t count = length / frame * channels;
      std::vector<unsigned char> raw(static_cast<std::size_t>(count * bytes_per_sample));
      if (!raw.empty() && !in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size())))
        return fail(error, "the file cannot be read");
      out.rate = static_cast<int>(rate);
      out.channels = channels;
      out.samples.resize(static_cast<std::size_t>(count));
      for (std::size_t i = 0; i < out.samples.size(); ++i)
        out.samples[i] = sample16(raw.data() + i * bytes_per_sample, is_float, bits);
      return true;
    }
    // Chunks are padded to an even length; other chunks are skipped.
    const std::uint64_t skip = length + (length & 1);
    if (!is_format && skip > size - at) return fail(error, "no sample data");
    at += std::min(skip, size - at);
  }
}

std::vector<std::int16_t> convert(const Pcm& in, int rate, int channels) {
  std::vector<std::int16_t> out;
  if (in.channels < 1 || in.rate < 1) return out;
  const std::size_t frames = in.samples.size() / static_cast<std::size_t>(in.channels);
  if (frames == 0) return out;
  // Sample c of frame i, in the channels asked for.
  const auto sample = [&](std::size_t i, int c) -> double {
    const std::int16_t* f = in.samples.data() + i * static_cast<std::size_t>(in.channels);
    if (in.channels == channels) return f[c];
    if (in.channels == 1) return f[0];
    double sum = 0;
    for (int k = 0; k < in.channels; ++k) sum += f[k];
    return sum / in.channels;
  };
  const double step = static_cast<double>(in.rate) / rate;
  const auto out_frames = static_cast<std::size_t>(static_cast<double>(frames) / step);
  out.resize(out_frames * static_cast<std::size_t>(channels));
  for (std::size_t j = 0; j < out_frames; ++j) {
    const double pos = static_cast<double>(j) * step;
    const auto i = static_cast<std::size_t>(pos);
    const double t = pos - static_cast<double>(i);
    const std::size_t next = std::min(i + 1, frames - 1);
    for (int c = 0; c < channels; ++c) {
      const double v = sample(i, c) * (1 - t) + sample(next, c) * t;
      out[j * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
          static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
    }
  }
  return out;
}

}  // namespace platform::sound
