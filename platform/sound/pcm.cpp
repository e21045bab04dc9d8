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

bool WavReader::open(std::istream& in, std::string& error) {
  in_ = &in;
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
      channels_ = le16(fmt.data() + 2);
      const std::uint32_t rate = le32(fmt.data() + 4);
      const std::uint16_t align = le16(fmt.data() + 12);
      bits_ = le16(fmt.data() + 14);
      if (tag == kFormatExtensible) {
        // The sub-format GUID's first two bytes carry the format tag.
        if (length < 40) return fail(error, "the extensible format chunk is too short");
        tag = le16(fmt.data() + 24);
      }
      if (tag != kFormatPcm && tag != kFormatFloat) return fail(error, "neither PCM nor floating-point samples");
      is_float_ = tag == kFormatFloat;
      if (channels_ < 1 || channels_ > kMaxChannels) return fail(error, "no channel, or more than eight");
      if (is_float_ ? bits_ != 32 && bits_ != 64 : bits_ != 8 && bits_ != 16 && bits_ != 24 && bits_ != 32)
        return fail(error, is_float_ ? "floating-point samples of neither 32 nor 64 bits"
                                     : "integer samples of neither 8, 16, 24 nor 32 bits");
      if (rate < static_cast<std::uint32_t>(kMinRate) || rate > static_cast<std::uint32_t>(kMaxRate))
        return fail(error, "an unsupported sample rate");
      if (align != channels_ * bits_ / 8) return fail(error, "the block size does not match the format");
      rate_ = static_cast<int>(rate);
      have_format = true;
    } else if (is_data) {
      if (!have_format) return fail(error, "sample data before the format chunk");
      // Whole sample frames only; the stream stands at the first.
      data_at_ = at;
      frames_ = length / (static_cast<std::uint64_t>(bits_) / 8 * static_cast<std::uint64_t>(channels_));
      done_ = 0;
      return true;
    }
    // Chunks are padded to an even length; other chunks are skipped.
    const std::uint64_t skip = length + (length & 1);
    if (!is_format && skip > size - at) return fail(error, "no sample data");
    at += std::min(skip, size - at);
  }
}

bool WavReader::read(std::size_t frames, std::vector<std::int16_t>& out, std::string& error) {
  out.clear();
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(frames, frames_ - done_));
  if (n == 0) return true;
  const auto bytes_per_sample = static_cast<std::size_t>(bits_) / 8;
  const std::size_t count = n * static_cast<std::size_t>(channels_);
  raw_.resize(count * bytes_per_sample);
  if (!in_->read(reinterpret_cast<char*>(raw_.data()), static_cast<std::streamsize>(raw_.size())))
    return fail(error, in_->eof() ? "the file ends before its samples do" : "the file cannot be read");
  out.resize(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = sample16(raw_.data() + i * bytes_per_sample, is_float_, bits_);
  done_ += n;
  return true;
}

bool WavReader::rewind(std::string& error) {
  in_->clear();
  if (!in_->seekg(static_cast<std::streamoff>(data_at_))) return fail(error, "the file cannot be read");
  done_ = 0;
  return true;
}

Converter::Converter(int in_rate, int in_channels, int rate, int channels)
    : in_channels_(in_channels),
      channels_(channels),
      step_(rate > 0 ? static_cast<double>(in_rate) / rate : 1),
      usable_(in_channels >= 1 && in_rate >= 1 && rate >= 1 && channels >= 1) {}

void Converter::push(std::span<const std::int16_t> samples, std::vector<std::int16_t>& out) {
  if (!usable_) return;
  const auto channels = static_cast<std::size_t>(in_channels_);
  const std::size_t frames = samples.size() / channels;
  held_.insert(held_.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(frames * channels));
  received_ += frames;
  produce(false, out);
  // The frames before the one the next output frame begins at are done with.
  const auto from = std::min(static_cast<std::uint64_t>(static_cast<double>(next_) * step_), received_);
  held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>((from - held_from_) * channels));
  held_from_ = from;
}

void Converter::finish(std::vector<std::int16_t>& out) {
  if (!usable_) return;
  produce(true, out);
}

std::size_t Converter::held_frames() const {
  return usable_ ? held_.size() / static_cast<std::size_t>(in_channels_) : 0;
}

// Sample `channel` of input frame `frame`, in the channels asked for.
double Converter::sample(std::uint64_t frame, int channel) const {
  const std::int16_t* f = held_.data() + (frame - held_from_) * static_cast<std::uint64_t>(in_channels_);
  if (in_channels_ == channels_) return f[channel];
  if (in_channels_ == 1) return f[0];
  double sum = 0;
  for (int k = 0; k < in_channels_; ++k) sum += f[k];
  return sum / in_channels_;
}

// Output frame j is the input at j * step, between the input frame before
// and the one after it; of an input of n frames, n / step output frames are
// made. Until the input ends, a frame waits for the input frame after its
// position.
void Converter::produce(bool ended, std::vector<std::int16_t>& out) {
  if (received_ == 0) return;
  const auto due = static_cast<std::uint64_t>(static_cast<double>(received_) / step_);
  for (; next_ < due; ++next_) {
    const double pos = static_cast<double>(next_) * step_;
    const auto i = static_cast<std::uint64_t>(pos);
    if (!ended && i + 1 >= received_) break;
    const double t = pos - static_cast<double>(i);
    const std::uint64_t after = std::min(i + 1, received_ - 1);
    for (int c = 0; c < channels_; ++c) {
      const double v = sample(i, c) * (1 - t) + sample(after, c) * t;
      out.push_back(static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0)));
    }
  }
}

}  // namespace platform::sound
