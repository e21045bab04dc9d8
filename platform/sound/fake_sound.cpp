/*
 * Plays nothing: each request is added to a call record, then applied to a small state of one
 * current WAV and a set of MP3 paths. A file that playable() refuses is still recorded but does
 * not start. finish() acts out a sound reaching its end and leaves no record.
 */
#include "platform/sound/fake_sound.h"

namespace platform::sound {

void FakeSound::play_wav(const std::filesystem::path& file) {
  calls_.push_back({Op::play_wav, file});
  start_wav(file, false);
}

void FakeSound::loop_wav(const std::filesystem::path& file) {
  calls_.push_back({Op::loop_wav, file});
  start_wav(file, true);
}

void FakeSound::start_wav(const std::filesystem::path& file, bool looping) {
  // The WAV that plays ends first, whether the new one plays or not.
  current_wav_.clear();
  wav_looping_ = false;
  if (!playable(file)) return;
  current_wav_ = file;
  wav_looping_ = looping;
}

void FakeSound::stop_wav() {
  // Recorded even when no WAV plays; the path is empty because the request names no file.
  calls_.push_back({Op::stop_wav, {}});
  current_wav_.clear();
  wav_looping_ = false;
}

void FakeSound::play_mp3(const std::filesystem::path& file) {
  calls_.push_back({Op::play_mp3, file});
  mp3s_.erase(file);  // played again: from the start, if at all
  if (playable(file)) mp3s_.insert(file);
}

void FakeSound::stop_mp3(const std::filesystem::path& file) {
  calls_.push_back({Op::stop_mp3, file});
  mp3s_.erase(file);
}

void FakeSound::finish(const std::filesystem::path& file) {
  // A looping WAV has no end of its own, so it stays until stopped or replaced.
  if (current_wav_ == file && !wav_looping_) current_wav_.clear();
  mp3s_.erase(file);
}

const char* to_string(FakeSound::Op op) {
  switch (op) {
    case FakeSound::Op::play_wav: return "play_wav";
    case FakeSound::Op::loop_wav: return "loop_wav";
    case FakeSound::Op::stop_wav: return "stop_wav";
    case FakeSound::Op::play_mp3: return "play_mp3";
    case FakeSound::Op::stop_mp3: return "stop_mp3";
  }
  // Reached only by a value outside the cases above; without a default, compilers can warn about
  // an unhandled enumerator.
  return "?";
}

}  // namespace platform::sound
