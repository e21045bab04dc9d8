#include "common/play_misic.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/services/fake_services.h"

namespace common {
namespace {

using platform::sound::FakeSound;
using Op = FakeSound::Op;

struct SoundTest : testing::Test {
  platform::FakeServices s{false};
  std::filesystem::path sounds = s.install_folder() / "sounds";

  void SetUp() override {
    ASSERT_TRUE(s.files().make_folders(sounds / "sub").ok);
    for (const char* name : {"start.wav", "Stop.WAV", "bell.mp3", "note.txt", "ding.wav", "sub/inner.wav"}) {
      ASSERT_TRUE(s.files().write_file(sounds / name, "RIFF").ok);
    }
    // A sound file outside the sounds folder, reachable only by a path.
    ASSERT_TRUE(s.files().write_file(s.install_folder() / "outside.wav", "RIFF").ok);
  }
  const std::vector<FakeSound::Call>& calls() { return s.fake_sound().calls(); }
};

TEST(FileExtension, TakesTextAfterLastDotOfTheFileName) {
  const struct {
    std::string_view path;
    std::string_view ext;
  } cases[] = {
      {"x.mp3", "mp3"},
      {"C:\\sounds\\Stop.WAV", "WAV"},
      {"C:\\a.b\\sound", ""},  // the dot belongs to a folder
      {"/a.b/sound", ""},
      {"x.", ""},
      {"noext", ""},
      {"", ""},
      {"a.tar.gz", "gz"},
  };
  for (const auto& c : cases) EXPECT_EQ(file_extension(c.path), c.ext) << c.path;
}

TEST_F(SoundTest, PlaysByLowerCasedExtensionOnlyExistingPlainNames) {
  const struct {
    std::string_view name;
    std::vector<FakeSound::Call> expected;
  } cases[] = {
      {"start.wav", {{Op::play_wav, sounds / "start.wav"}}},
      {"Stop.WAV", {{Op::play_wav, sounds / "Stop.WAV"}}},
      {"bell.mp3", {{Op::play_mp3, sounds / "bell.mp3"}}},
      {"note.txt", {}},
      {"missing.wav", {}},
      {"", {}},
      {".", {}},
      {"..", {}},
      {"../outside.wav", {}},
      {"..\\outside.wav", {}},
      {"sub/inner.wav", {}},
      {"sub\\inner.wav", {}},
      {"sub", {}},  // a folder is no sound
  };
  for (const auto& c : cases) {
    s.fake_sound().clear_calls();
    play_sound(s, c.name);
    EXPECT_EQ(calls(), c.expected) << c.name;
  }
}

TEST_F(SoundTest, StopActsOnlyOnExistingPlainNames) {
  const struct {
    std::string_view name;
    std::vector<FakeSound::Call> expected;
  } cases[] = {
      {"start.wav", {{Op::stop_wav, {}}}},
      {"Stop.WAV", {{Op::stop_wav, {}}}},
      {"bell.mp3", {{Op::stop_mp3, sounds / "bell.mp3"}}},
      {"note.txt", {}},
      {"missing.mp3", {}},
      {"", {}},
      {"../outside.wav", {}},
  };
  for (const auto& c : cases) {
    s.fake_sound().clear_calls();
    stop_sound(s, c.name);
    EXPECT_EQ(calls(), c.expected) << c.name;
  }
}

TEST_F(SoundTest, AnyWavStopEndsTheLoopedToneButAnMp3StopDoesNot) {
  play_reminder_tone(s);
  ASSERT_EQ(s.fake_sound().current_wav(), sounds / "ding.wav");
  ASSERT_TRUE(s.fake_sound().wav_looping());
  stop_sound(s, "bell.mp3");
  EXPECT_TRUE(s.fake_sound().wav_looping());
  stop_sound(s, "start.wav");
  EXPECT_TRUE(s.fake_sound().current_wav().empty());
  EXPECT_FALSE(s.fake_sound().wav_looping());
}

TEST_F(SoundTest, ReminderToneStopsWhateverTheConfiguredSoundsAre) {
  play_reminder_tone(s);
  play_sound(s, "bell.mp3");  // configured time-out sound is an MP3
  stop_sound(s, "missing.wav");  // configured name that is not there
  ASSERT_TRUE(s.fake_sound().wav_looping());
  stop_reminder_tone(s);
  EXPECT_FALSE(s.fake_sound().wav_looping());
  EXPECT_TRUE(s.fake_sound().current_wav().empty());
  EXPECT_TRUE(s.fake_sound().mp3_playing(sounds / "bell.mp3"));
}

TEST_F(SoundTest, NewWavReplacesLoopAndLoopNeedsItsFile) {
  play_reminder_tone(s);
  play_sound(s, "start.wav");
  EXPECT_EQ(s.fake_sound().current_wav(), sounds / "start.wav");
  EXPECT_FALSE(s.fake_sound().wav_looping());

  ASSERT_TRUE(s.files().remove(sounds / "ding.wav").ok);
  s.fake_sound().clear_calls();
  play_reminder_tone(s);
  wav_loop(s, "../outside.wav");
  EXPECT_TRUE(calls().empty());
}

}  // namespace
}  // namespace common
