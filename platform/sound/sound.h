#pragma once
// Sound output for the clock: WAV sounds one at a time (a new one replaces
// the one that plays, looped or not) and MP3 sounds that play independently,
// one per path.
//
// Every call returns at once: loading, decoding and the audio device live on
// a thread of the backend. A file that is missing, unreadable or not a sound
// plays nothing, and neither does a machine without sound; the backend tells
// its log (tell_unplayed). A file is only ever opened by its path; nothing
// is built from it.

#include <filesystem>
#include <memory>
#include <string_view>

namespace platform::log {
class Log;
}

namespace platform::sound {

// The line of a sound that does not play, once for each file and cause
// (the log counts the repeats): "sound: <file> is not played: <why>".
void tell_unplayed(log::Log& log, const std::filesystem::path& file, std::string_view why);

class Sound {
 public:
  virtual ~Sound() = default;

  // Plays a WAV once, replacing the WAV that plays.
  virtual void play_wav(const std::filesystem::path& file) = 0;
  // Plays a WAV over and over until stop_wav() or another WAV replaces it.
  virtual void loop_wav(const std::filesystem::path& file) = 0;
  // Stops the WAV that plays, looped or not.
  virtual void stop_wav() = 0;

  // Plays an MP3 once from its start; playing the same path again restarts
  // it, other paths and the WAV go on.
  virtual void play_mp3(const std::filesystem::path& file) = 0;
  // Stops the MP3 of this path.
  virtual void stop_mp3(const std::filesystem::path& file) = 0;
};

}  // namespace platform::sound
