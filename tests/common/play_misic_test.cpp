/*
 * Checks which sound files are played, looped or stopped, and what is logged when one cannot be.
 * Names are looked up in the sounds folder of a fake installation, and a fake player records each
 * call instead of making a sound. A name has to be a plain file name that exists there, and its
 * extension, whatever the case, picks the WAV or the MP3 player. There is one WAV at a time,
 * looped or not, while MP3 files play independently of it.
 */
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
    // Making the subfolder also makes the sounds folder, which has to exist before the files are
    // written.
    ASSERT_TRUE(s.files().make_folders(sounds / "sub").ok);
    for (const char* name : {"start.wav", "Stop.WAV", "bell.mp3", "note.txt", "ding.wav", "sub/inner.wav"}) {
      ASSERT_TRUE(s.files().write_file(sounds / name, "RIFF").ok);
    }
    // A sound file outside the sounds folder, reachable only by a path.
    ASSERT_TRUE(s.files().write_file(s.install_folder() / "outside.wav", "RIFF").ok);
  }
  const std::vector<FakeSound::Call>& calls() { return s.fake_sound().calls(); }
};

// Both kinds of slash end a folder name, so a dot before the last one does not count. The letters
// keep their case here; lower-casing comes later.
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

// What plays, and the line a sound that cannot play leaves (empty: none).
TEST_F(SoundTest, PlaysByLowerCasedExtensionOnlyExistingPlainNames) {
  const std::string no_file = "is not played: no such file";
  const std::string no_name = "is not played: not a file name in the sounds folder";
  // A name with a path, or one that is a dot entry, is refused before any question of existence:
  // outside.wav and sub/inner.wav do exist and still do not play.
  const struct {
    std::string_view name;
    std::vector<FakeSound::Call> expected;
    std::string told;
  } cases[] = {
      {"start.wav", {{Op::play_wav, sounds / "start.wav"}}, ""},
      {"Stop.WAV", {{Op::play_wav, sounds / "Stop.WAV"}}, ""},
      {"bell.mp3", {{Op::play_mp3, sounds / "bell.mp3"}}, ""},
      {"note.txt", {}, "sounds/note.txt is not played: only mp3 and wav files are played"},
      {"missing.wav", {}, "sounds/missing.wav " + no_file},
      {"", {}, ""},  // no sound chosen
      {".", {}, no_name},
      {"..", {}, no_name},
      {"../outside.wav", {}, no_name},
      {"..\\outside.wav", {}, no_name},
      {"sub/inner.wav", {}, no_name},
      {"sub\\inner.wav", {}, no_name},
      {"sub", {}, "sounds/sub " + no_file},  // a folder is no sound
  };
  for (const auto& c : cases) {
    // Calls and log lines add up in the fakes, so both are emptied to judge each case alone.
    s.fake_sound().clear_calls();
    s.fake_log().clear();
    play_sound(s, c.name);
    EXPECT_EQ(calls(), c.expected) << c.name;
    const auto lines = s.fake_log().lines();
    if (c.told.empty()) {
      EXPECT_TRUE(lines.empty()) << c.name << ": " << (lines.empty() ? "" : lines[0].text);
    } else {
      // An assertion rather than an expectation, because the next line reads the first entry.
      ASSERT_EQ(lines.size(), 1u) << c.name;
      EXPECT_NE(lines[0].text.find(c.told), std::string::npos) << c.name << ": " << lines[0].text;
    }
  }
}

// A sound that is missing at every reminder and run start leaves one line,
// and the count of its repeats when the program ends.
TEST_F(SoundTest, AMissingSoundIsToldOnceAndCounted) {
  // Each sound fails 5 times: the first failure writes a line, the other 4 are counted.
  // write_repeats then adds one line per sound, which makes 2 + 2 = 4 lines.
  for (int i = 0; i < 5; ++i) {
    play_sound(s, "gone.mp3");
    wav_loop(s, "gone.wav");
  }
  s.fake_log().write_repeats();
  std::vector<std::string> texts;
  for (const auto& line : s.fake_log().lines()) texts.push_back(line.text);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_NE(texts[0].find("gone.mp3 is not played: no such file"), std::string::npos) << texts[0];
  EXPECT_NE(texts[1].find("gone.wav is not played: no such file"), std::string::npos) << texts[1];
  EXPECT_NE(texts[2].find("failed 4 more times"), std::string::npos) << texts[2];
  EXPECT_NE(texts[3].find("failed 4 more times"), std::string::npos) << texts[3];
}

// A WAV stop carries no path, since it ends whatever WAV is playing; an MP3 stop names its file.
// Names that could not be played cause no call at all.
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
  // The looping file is ding.wav, but stopping start.wav ends it as well. The name just has to be
  // an existing WAV.
  stop_sound(s, "start.wav");
  EXPECT_TRUE(s.fake_sound().current_wav().empty());
  EXPECT_FALSE(s.fake_sound().wav_looping());
}

TEST_F(SoundTest, ReminderToneStopsWhateverTheConfiguredSoundsAre) {
  play_reminder_tone(s);
  play_sound(s, "bell.mp3");  // configured time-out sound is an MP3
  // The file does not exist, so no stop reaches the player and the tone goes on. This is why the
  // tone has a stop function of its own.
  stop_sound(s, "missing.wav");  // configured name that is not there
  ASSERT_TRUE(s.fake_sound().wav_looping());
  stop_reminder_tone(s);
  EXPECT_FALSE(s.fake_sound().wav_looping());
  EXPECT_TRUE(s.fake_sound().current_wav().empty());
  EXPECT_TRUE(s.fake_sound().mp3_playing(sounds / "bell.mp3"));
}

// A new WAV takes the place of the loop and is played once. The second half shows that the loop
// functions check for their file too.
TEST_F(SoundTest, NewWavReplacesLoopAndLoopNeedsItsFile) {
  play_reminder_tone(s);
  play_sound(s, "start.wav");
  EXPECT_EQ(s.fake_sound().current_wav(), sounds / "start.wav");
  EXPECT_FALSE(s.fake_sound().wav_looping());

  ASSERT_TRUE(s.files().remove(sounds / "ding.wav").ok);
  // Drops the calls of the first half, so that the empty list below speaks for the two refused
  // loops.
  s.fake_sound().clear_calls();
  play_reminder_tone(s);
  wav_loop(s, "../outside.wav");
  EXPECT_TRUE(calls().empty());
}

}  // namespace
}  // namespace common
