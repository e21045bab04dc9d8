#pragma once
// Samples as a sound plays: reading them from a WAV file a block at a time
// and bringing them to the one format the output plays as they come, so
// that no sound is ever held whole. Samples are signed 16-bit ones,
// interleaved by channel.

#include <cstdint>
#include <istream>
#include <span>
#include <string>
#include <vector>

namespace platform::sound {

// The rates a sound may have: those a sound server takes.
inline constexpr int kMinRate = 1;
inline constexpr int kMaxRate = 384000;

// A RIFF WAVE of integer PCM samples (8-bit unsigned, 16-, 24- or 32-bit
// signed) or floating-point ones (32 or 64 bits), of one to eight channels,
// plain or in the extensible header, read from a stream whose whole content
// is the file.
class WavReader {
 public:
  // Reads the header up to the first sample. False, with why in error, for
  // anything else, for a header that is cut short or contradicts itself,
  // and for chunks that declare more than the file holds: nothing past the
  // end is asked for. `in` is read from until the reader is done with.
  bool open(std::istream& in, std::string& error);
  int rate() const { return rate_; }
  int channels() const { return channels_; }

  // The next samples as signed 16-bit ones, at most `frames` whole frames,
  // in place of what `out` held; `out` is left empty after the last one.
  // False, with why in error, when the file no longer holds the samples
  // its header declared (cut short since it was opened) or cannot be read.
  bool read(std::size_t frames, std::vector<std::int16_t>& out, std::string& error);
  // Back to the first sample.
  bool rewind(std::string& error);

 private:
  std::istream* in_ = nullptr;
  int rate_ = 0;
  int channels_ = 0;
  int bits_ = 0;
  bool is_float_ = false;
  std::uint64_t data_at_ = 0;  // where the samples begin in the file
  std::uint64_t frames_ = 0;   // whole frames the header declares
  std::uint64_t done_ = 0;     // frames read so far
  std::vector<unsigned char> raw_;
};

// Brings samples to `rate` with `channels` (1 or 2) as they come: mono is
// doubled, more channels mixed down, other rates linearly interpolated. Fed
// a piece at a time it gives the samples it gives for the whole sound at
// once, holding between pieces only the input frames the next output frame
// is made of (at most the input's rate over the output's, plus two).
class Converter {
 public:
  Converter(int in_rate, int in_channels, int rate, int channels);
  // Takes the next input samples (whole frames) and appends the output
  // frames they complete to `out`.
  void push(std::span<const std::int16_t> samples, std::vector<std::int16_t>& out);
  // The input has ended: appends the output frames still due.
  void finish(std::vector<std::int16_t>& out);
  // The input frames held for the output frames still due.
  std::size_t held_frames() const;

 private:
  void produce(bool ended, std::vector<std::int16_t>& out);
  double sample(std::uint64_t frame, int channel) const;

  int in_channels_;
  int channels_;
  double step_;                  // input frames per output frame
  bool usable_;                  // a format that converts to anything
  std::vector<std::int16_t> held_;
  std::uint64_t held_from_ = 0;  // the input frame held_ begins with
  std::uint64_t received_ = 0;   // input frames taken so far
  std::uint64_t next_ = 0;       // the output frame due next
};

}  // namespace platform::sound
