#pragma once
// Sound through ALSA: WAV files are read here, MP3 files decoded by
// libmpg123, and both mixed on a thread of the backend's own into one ALSA
// playback device (the "default" one, which is the sound server where there
// is one). A sound is read and decoded a piece at a time as it plays, so
// memory does not grow with its length; a looping sound is read again from
// its start, and a file found damaged part-way stops there, told once. The
// device opens on the first sound, on the backend's own thread,
// and closes again once nothing has played for a few seconds (it opens
// again with the next sound); when no device opens (no sound server, no
// card) the backend goes on playing into a silent output that keeps the
// pace of a device, and so does a device lost while it plays (told once).
//
// ALSA is loaded at the first sound and the MP3 decoder at the first MP3,
// and both are unloaded with the device, so a clock that counts in silence
// does not keep them mapped. When ALSA cannot be loaded the backend stays
// silent, as when no device opens at all; without the decoder only the MP3s
// are not heard.
//
// ZORVIA_SOUND_OUTPUT=silent (read by make_alsa_sound) sends every sound to
// the silent output without trying a device, as the test suite does.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/log/log.h"
#include "platform/sound/sound.h"

namespace platform::sound {

// Where the backend plays, and the libraries it loads at the first sound,
// by their versioned file names.
struct AlsaSetup {
  std::string alsa = "libasound.so.2";
  std::string mp3 = "libmpg123.so.0";
  // The ALSA playback device.
  std::string device = "default";
  // The silent output in place of a device.
  bool silent = false;
  // When set, the output is appended to this file (raw samples in the
  // output format) at the pace of playback instead of going to a device.
  std::filesystem::path record;
};

class AlsaSound final : public Sound {
 public:
  // The output format: signed 16-bit samples in native byte order,
  // interleaved.
  static constexpr int kRate = 44100;
  static constexpr int kChannels = 2;

  // A device or libraries that cannot be had are told in `log` (when
  // given), once for each cause until a device opens; so is a device lost,
  // and a file found damaged as it plays.
  explicit AlsaSound(std::chrono::milliseconds close_when_silent_for = std::chrono::seconds(3), AlsaSetup setup = {},
                     log::Log* log = nullptr);
  ~AlsaSound() override;
  AlsaSound(const AlsaSound&) = delete;
  AlsaSound& operator=(const AlsaSound&) = delete;

  void play_wav(const std::filesystem::path& file) override;
  void loop_wav(const std::filesystem::path& file) override;
  void stop_wav() override;
  void play_mp3(const std::filesystem::path& file) override;
  void stop_mp3(const std::filesystem::path& file) override;

  // Waits until every request made so far is handled and nothing plays, at
  // most timeout; true when that happened. Blocks: for tests and shutdown.
  bool wait_until_quiet(std::chrono::milliseconds timeout);
  // The output in use: "alsa", "silent" or "record"; empty while none is
  // open. Blocks until the requests made so far are handled.
  std::string output();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

std::unique_ptr<Sound> make_alsa_sound(log::Log* log = nullptr);

}  // namespace platform::sound
