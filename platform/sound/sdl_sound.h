#pragma once
// Sound through SDL2 alone: WAV files are read by SDL, MP3 files decoded by
// libmpg123, and both mixed into one SDL audio device of the backend's own.
// The device opens on the first sound, on the backend's own thread, and
// closes again once nothing has played for a few seconds (it opens again
// with the next sound); when no device opens (no sound server, no card) the
// backend goes on with SDL's silent "dummy" driver. SDL_AUDIODRIVER chooses
// the driver as usual ("disk" with SDL_DISKAUDIOFILE writes the output to a
// file).
//
// SDL is loaded at the first sound and the MP3 decoder at the first MP3,
// and both are unloaded with the device, so a clock that counts in silence
// does not keep them mapped. No mixing library is used: its decoders for
// a dozen formats the clock never plays cost memory at every sound. When
// SDL cannot be loaded the backend stays silent, as when no device opens
// at all; without the decoder only the MP3s are not heard.
//
// One instance per process: SDL's audio subsystem is a process-wide
// resource.

#include <chrono>
#include <memory>
#include <string>

#include "platform/log/log.h"
#include "platform/sound/sound.h"

namespace platform::sound {

// The libraries loaded at the first sound, by their versioned file names.
struct SdlLibraries {
  std::string sdl = "libSDL2-2.0.so.0";
  std::string mp3 = "libmpg123.so.0";
};

class SdlSound final : public Sound {
 public:
  // The output format asked of the device: signed 16-bit samples in native
  // byte order, interleaved.
  static constexpr int kRate = 44100;
  static constexpr int kChannels = 2;

  // A device or libraries that cannot be had are told in `log` (when
  // given), once for each cause until a device opens.
  explicit SdlSound(std::chrono::milliseconds close_when_silent_for = std::chrono::seconds(3),
                    SdlLibraries libraries = {}, log::Log* log = nullptr);
  ~SdlSound() override;
  SdlSound(const SdlSound&) = delete;
  SdlSound& operator=(const SdlSound&) = delete;

  void play_wav(const std::filesystem::path& file) override;
  void loop_wav(const std::filesystem::path& file) override;
  void stop_wav() override;
  void play_mp3(const std::filesystem::path& file) override;
  void stop_mp3(const std::filesystem::path& file) override;

  // Waits until every request made so far is handled and nothing plays, at
  // most timeout; true when that happened. Blocks: for tests and shutdown.
  bool wait_until_quiet(std::chrono::milliseconds timeout);
  // The SDL audio driver in use; empty while no device is open. Blocks
  // until the requests made so far are handled.
  std::string driver();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

std::unique_ptr<Sound> make_sdl_sound(log::Log* log = nullptr);

}  // namespace platform::sound
