#pragma once
// Records what the code under test asked to hear, and keeps the state the
// real backend would be in (which WAV plays, whether it loops, which MP3s
// play). Sounds never end by themselves here; a test ends one with finish().

#include <set>
#include <string>
#include <vector>

#include "platform/sound/sound.h"

namespace platform::sound {

class FakeSound final : public Sound {
 public:
  enum class Op { play_wav, loop_wav, stop_wav, play_mp3, stop_mp3 };
  struct Call {
    Op op;
    std::filesystem::path file;  // empty for stop_wav
    friend bool operator==(const Call&, const Call&) = default;
  };

  void play_wav(const std::filesystem::path& file) override;
  void loop_wav(const std::filesystem::path& file) override;
  void stop_wav() override;
  void play_mp3(const std::filesystem::path& file) override;
  void stop_mp3(const std::filesystem::path& file) override;

  const std::vector<Call>& calls() const { return calls_; }
  void clear_calls() { calls_.clear(); }
  // The WAV that plays now (empty when none) and whether it loops.
  const std::filesystem::path& current_wav() const { return current_wav_; }
  bool wav_looping() const { return wav_looping_; }
  bool mp3_playing(const std::filesystem::path& file) const { return mp3s_.contains(file); }
  // A sound played once comes to its end.
  void finish(const std::filesystem::path& file);
  // A file the real backend could not play (missing, unreadable, not a
  // sound). Playing it, or a file without a name, plays nothing; a WAV
  // request still ends the WAV that played, and an MP3 request the MP3 of
  // the same path.
  void set_unplayable(const std::filesystem::path& file) { unplayable_.insert(file); }

 private:
  std::vector<Call> calls_;
  std::filesystem::path current_wav_;
  bool wav_looping_ = false;
  std::set<std::filesystem::path> mp3s_;
  std::set<std::filesystem::path> unplayable_;

  bool playable(const std::filesystem::path& file) const { return !file.empty() && !unplayable_.contains(file); }
  void start_wav(const std::filesystem::path& file, bool looping);
};

const char* to_string(FakeSound::Op op);

}  // namespace platform::sound
