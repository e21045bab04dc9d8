// The recording sound that the clock's tests read back.

#include <gtest/gtest.h>

#include "platform/sound/fake_sound.h"
#include "tests/platform/sound/sound_contract.h"

namespace platform::sound {
namespace {

using Op = FakeSound::Op;

TEST(FakeSound, KeepsOneWavAndIndependentMp3s) {
  FakeSound s;
  s.loop_wav("/i/sounds/ding.wav");
  s.play_mp3("/i/sounds/a.mp3");
  s.play_wav("/i/sounds/start.wav");  // replaces the looped tone
  EXPECT_EQ(s.current_wav(), "/i/sounds/start.wav");
  EXPECT_FALSE(s.wav_looping());
  EXPECT_TRUE(s.mp3_playing("/i/sounds/a.mp3"));

  s.play_mp3("/i/sounds/b.mp3");
  s.stop_mp3("/i/sounds/a.mp3");
  EXPECT_FALSE(s.mp3_playing("/i/sounds/a.mp3"));
  EXPECT_TRUE(s.mp3_playing("/i/sounds/b.mp3"));

  s.stop_wav();
  EXPECT_TRUE(s.current_wav().empty());
  EXPECT_TRUE(s.mp3_playing("/i/sounds/b.mp3"));  // a WAV stop leaves MP3s alone

  const std::vector<FakeSound::Call> expected = {
      {Op::loop_wav, "/i/sounds/ding.wav"}, {Op::play_mp3, "/i/sounds/a.mp3"},
      {Op::play_wav, "/i/sounds/start.wav"}, {Op::play_mp3, "/i/sounds/b.mp3"},
      {Op::stop_mp3, "/i/sounds/a.mp3"},    {Op::stop_wav, ""},
  };
  EXPECT_EQ(s.calls(), expected);
}

TEST(FakeSound, FinishEndsOnlySoundsPlayedOnce) {
  FakeSound s;
  s.loop_wav("ding.wav");
  s.finish("ding.wav");
  EXPECT_EQ(s.current_wav(), "ding.wav");  // a loop has no end
  s.play_wav("Stop.wav");
  s.play_mp3("x.mp3");
  s.finish("Stop.wav");
  s.finish("x.mp3");
  EXPECT_TRUE(s.current_wav().empty());
  EXPECT_FALSE(s.mp3_playing("x.mp3"));
}

// Sounds never end by themselves here, and what plays is what the fake
// keeps; the files the backend could not play are told to it.
class FakeSoundWorld final : public SoundWorld {
 public:
  FakeSoundWorld() {
    for (const SoundFile& f : kContractFiles)
      if (f.kind == SoundFile::missing || f.kind == SoundFile::not_a_sound) sound_.set_unplayable(file(f.name));
  }
  Sound& sound() override { return sound_; }
  std::filesystem::path file(const std::string& name) override {
    return name == "unnamed" ? std::filesystem::path() : std::filesystem::path("/i/sounds") / name;
  }
  bool hears(const std::set<std::string>& names, std::set<std::string>& heard) override {
    for (const SoundFile& f : kContractFiles)
      if ((!sound_.current_wav().empty() && sound_.current_wav() == file(f.name)) || sound_.mp3_playing(file(f.name)))
        heard.insert(f.name);
    return heard == names;
  }
  void play_past_end(const std::string& name) override { sound_.finish(file(name)); }

 private:
  FakeSound sound_;
};

TEST(FakeSound, KeepsTheSoundContract) {
  FakeSoundWorld world;
  run_sound_contract(world);
}

}  // namespace
}  // namespace platform::sound
