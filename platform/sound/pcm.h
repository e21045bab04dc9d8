#pragma once
// Samples in memory: reading them from a WAV file and bringing them to the
// one format the output plays.

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace platform::sound {

// Signed 16-bit samples, interleaved by channel.
struct Pcm {
  int rate = 0;
  int channels = 0;
  std::vector<std::int16_t> samples;
};

// The rates a sound may have: those a sound server takes.
inline constexpr int kMinRate = 1;
inline constexpr int kMaxRate = 384000;

// Reads a RIFF WAVE of integer PCM samples (8-bit unsigned, 16-, 24- or
// 32-bit signed) or floating-point ones (32 or 64 bits), of one to eight
// channels, plain or in the extensible header, from `in`,
// whose whole content is the file. False, with why in error, for anything
// else, for a header that is cut short or contradicts itself, and for
// chunks that declare more than the file holds: nothing past the end is
// asked for and nothing larger than the file is allocated.
bool read_wav(std::istream& in, Pcm& out, std::string& error);

// The samples of `in` at `rate` with `channels` (1 or 2): mono is doubled,
// more channels mixed down, other rates linearly interpolated.
std::vector<std::int16_t> convert(const Pcm& in, int rate, int channels);

}  // namespace platform::sound
