// What every sound plays, as one table of steps that runs against the
// recording sound and the real one, so the fake the clock's tests use plays
// what the real backend plays.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/sound/sound.h"

namespace platform::sound {

// The files the steps play. Tones of their own pitch, so that what is heard
// tells which of them play.
struct SoundFile {
  enum Kind { tone, missing, not_a_sound, unnamed };
  const char* name;
  Kind kind;
  double seconds;  // tones
  int hz;          // tones
};

inline const SoundFile kContractFiles[] = {
    {"ding.wav", SoundFile::tone, 0.3, 440},     {"long.wav", SoundFile::tone, 60, 660},
    {"other.wav", SoundFile::tone, 60, 880},     {"bell.mp3", SoundFile::tone, 60, 1100},
    {"tick.mp3", SoundFile::tone, 0.4, 1320},    {"missing.wav", SoundFile::missing, 0, 0},
    {"missing.mp3", SoundFile::missing, 0, 0},   {"notes.wav", SoundFile::not_a_sound, 0, 0},
    {"unnamed", SoundFile::unnamed, 0, 0},
};

// What the steps need beside the sound: the files, what is heard, and time
// for a sound to come to its end.
class SoundWorld {
 public:
  virtual ~SoundWorld() = default;
  virtual Sound& sound() = 0;
  // The path of a file of kContractFiles, by its name.
  virtual std::filesystem::path file(const std::string& name) = 0;
  // Whether exactly these files are heard (waiting for the requests made so
  // far to take effect); the ones heard instead go to `heard`.
  virtual bool hears(const std::set<std::string>& names, std::set<std::string>& heard) = 0;
  // Lets a sound play on past the end of the file.
  virtual void play_past_end(const std::string& name) = 0;
};

struct SoundStep {
  enum Kind { play_wav, loop_wav, stop_wav, play_mp3, stop_mp3, past_end, hears };
  const char* what;
  Kind kind;
  const char* file;   // play, loop, stop_mp3, past_end
  const char* heard;  // hears: the files heard now, by name, in the order of kContractFiles
};

inline const SoundStep kSoundSteps[] = {
    {"nothing plays at first", SoundStep::hears, nullptr, ""},
    {"a WAV", SoundStep::play_wav, "long.wav", nullptr},
    {"is heard", SoundStep::hears, nullptr, "long.wav"},
    {"an MP3", SoundStep::play_mp3, "bell.mp3", nullptr},
    {"plays beside it", SoundStep::hears, nullptr, "long.wav bell.mp3"},
    {"another WAV", SoundStep::play_wav, "other.wav", nullptr},
    {"replaces the first", SoundStep::hears, nullptr, "other.wav bell.mp3"},
    {"stopping the WAV", SoundStep::stop_wav, nullptr, nullptr},
    {"leaves the MP3", SoundStep::hears, nullptr, "bell.mp3"},
    {"stopping a WAV when none plays", SoundStep::stop_wav, nullptr, nullptr},
    {"stopping an MP3 that does not play", SoundStep::stop_mp3, "tick.mp3", nullptr},
    {"changes nothing", SoundStep::hears, nullptr, "bell.mp3"},

    {"a short WAV looped", SoundStep::loop_wav, "ding.wav", nullptr},
    {"is heard", SoundStep::hears, nullptr, "ding.wav bell.mp3"},
    {"past its end", SoundStep::past_end, "ding.wav", nullptr},
    {"it plays on", SoundStep::hears, nullptr, "ding.wav bell.mp3"},
    {"the same WAV once", SoundStep::play_wav, "ding.wav", nullptr},
    {"replaces the loop", SoundStep::hears, nullptr, "ding.wav bell.mp3"},
    {"past its end", SoundStep::past_end, "ding.wav", nullptr},
    {"it has ended", SoundStep::hears, nullptr, "bell.mp3"},
    {"a short MP3", SoundStep::play_mp3, "tick.mp3", nullptr},
    {"plays beside the other", SoundStep::hears, nullptr, "bell.mp3 tick.mp3"},
    {"past its end", SoundStep::past_end, "tick.mp3", nullptr},
    {"it has ended", SoundStep::hears, nullptr, "bell.mp3"},

    {"a looped WAV", SoundStep::loop_wav, "long.wav", nullptr},
    {"then a missing one", SoundStep::play_wav, "missing.wav", nullptr},
    {"stops the WAV and plays nothing", SoundStep::hears, nullptr, "bell.mp3"},
    {"a WAV again", SoundStep::play_wav, "long.wav", nullptr},
    {"then a file that is no sound, looped", SoundStep::loop_wav, "notes.wav", nullptr},
    {"stops the WAV and plays nothing", SoundStep::hears, nullptr, "bell.mp3"},
    {"a WAV again", SoundStep::loop_wav, "long.wav", nullptr},
    {"then no file at all", SoundStep::play_wav, "unnamed", nullptr},
    {"stops the WAV and plays nothing", SoundStep::hears, nullptr, "bell.mp3"},
    {"MP3s that cannot be played", SoundStep::play_mp3, "missing.mp3", nullptr},
    {"", SoundStep::play_mp3, "notes.wav", nullptr},
    {"", SoundStep::play_mp3, "unnamed", nullptr},
    {"play nothing and stop nothing", SoundStep::hears, nullptr, "bell.mp3"},
    {"stopping them", SoundStep::stop_mp3, "missing.mp3", nullptr},
    {"", SoundStep::stop_mp3, "unnamed", nullptr},
    {"changes nothing", SoundStep::hears, nullptr, "bell.mp3"},
    {"stopping the MP3", SoundStep::stop_mp3, "bell.mp3", nullptr},
    {"ends all sound", SoundStep::hears, nullptr, ""},
};

inline void run_sound_contract(SoundWorld& world) {
  Sound& sound = world.sound();
  for (const SoundStep& step : kSoundSteps) {
    SCOPED_TRACE(std::string(step.what) + (step.file ? std::string(" [") + step.file + "]" : ""));
    const auto path = [&] { return world.file(step.file); };
    switch (step.kind) {
      case SoundStep::play_wav:
        sound.play_wav(path());
        break;
      case SoundStep::loop_wav:
        sound.loop_wav(path());
        break;
      case SoundStep::stop_wav:
        sound.stop_wav();
        break;
      case SoundStep::play_mp3:
        sound.play_mp3(path());
        break;
      case SoundStep::stop_mp3:
        sound.stop_mp3(path());
        break;
      case SoundStep::past_end:
        world.play_past_end(step.file);
        break;
      case SoundStep::hears: {
        std::set<std::string> expected;
        for (const SoundFile& f : kContractFiles)
          if ((std::string(" ") + step.heard + " ").find(std::string(" ") + f.name + " ") != std::string::npos)
            expected.insert(f.name);
        std::set<std::string> heard;
        if (!world.hears(expected, heard)) {
          std::string names;
          for (const std::string& n : heard) names += " " + n;
          ADD_FAILURE() << "heard:" << names << "; expected: " << step.heard;
        }
        break;
      }
    }
  }
}

}  // namespace platform::sound
