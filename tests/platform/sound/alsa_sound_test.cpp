// The ALSA sound backend recording its output: what it plays is written to
// a raw file (signed 16-bit, interleaved, at the backend's rate) at the pace
// of playback, which the tests read back to see what was heard and for how
// long. Without a device it plays into silence; without ALSA, not at all.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/sound/alsa_sound.h"
#include "tests/platform/sound/sound_contract.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZORVIA_HEAP_OF_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORVIA_HEAP_OF_ASAN 1
#endif
#endif
#ifdef ZORVIA_HEAP_OF_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace platform::sound {
namespace {

// The bytes the program's heap holds now (those freed and not yet given
// back are not counted).
std::size_t heap_in_use() {
#ifdef ZORVIA_HEAP_OF_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 m = ::mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

constexpr double kFrame = 1.0 / AlsaSound::kRate;

struct Heard {
  double start = -1;    // seconds from the device's start to the first sound
  double span = 0;      // seconds from the first to the last audible frame
  double audible = 0;   // seconds of audible frames in that span
};

class AlsaSoundWorld;

class AlsaSoundTest : public testing::Test {
 protected:
  friend class AlsaSoundWorld;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    output = dir.filePath("out.raw").toStdString();
  }

  // The backend's output goes to the file `output`.
  AlsaSetup recording() const {
    AlsaSetup setup;
    setup.record = output;
    return setup;
  }

  // A sine tone made by sox, a 16-bit WAV or an MP3 by the name's
  // extension; volume 1 is full scale. `hz` may be a sweep ("300-3000").
  std::filesystem::path tone(const QString& name, double seconds, int hz = 440, double volume = 0.5) {
    return sound(name, seconds, QString::number(hz), volume);
  }
  std::filesystem::path sound(const QString& name, double seconds, const QString& hz, double volume = 0.5, int rate = 44100,
                              int channels = 2) {
    const QString path = dir.filePath(name);
    QStringList args{"-n", "-r", QString::number(rate), "-c", QString::number(channels)};
    if (!name.endsWith(".mp3")) args << "-b" << "16";
    args << path << "synth" << QString::number(seconds) << "sine" << hz << "vol" << QString::number(volume);
    const int rc = QProcess::execute("sox", args);
    EXPECT_EQ(rc, 0) << "sox could not write " << path.toStdString();
    return path.toStdString();
  }

  void sleep_ms(std::int64_t ms) { scheduler->sleep_ms(ms); }

  // The samples the device has written so far.
  std::vector<std::int16_t> written() const {
    QFile f(QString::fromStdString(output));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray raw = f.readAll();
    std::vector<std::int16_t> samples(static_cast<std::size_t>(raw.size()) / sizeof(std::int16_t));
    std::memcpy(samples.data(), raw.constData(), samples.size() * sizeof(std::int16_t));
    return samples;
  }

  // What the device has written so far.
  Heard heard_so_far() const {
    QFile f(QString::fromStdString(output));
    Heard h;
    if (!f.open(QIODevice::ReadOnly)) return h;
    const QByteArray raw = f.readAll();
    const auto* samples = reinterpret_cast<const std::int16_t*>(raw.constData());
    const std::size_t frames = static_cast<std::size_t>(raw.size()) / (2 * AlsaSound::kChannels);
    std::size_t first = frames, last = 0, audible = 0;
    for (std::size_t i = 0; i < frames; ++i) {
      bool loud = false;
      for (int c = 0; c < AlsaSound::kChannels; ++c) loud = loud || std::abs(samples[i * AlsaSound::kChannels + c]) > 64;
      if (!loud) continue;
      if (first == frames) first = i;
      last = i;
      ++audible;
    }
    if (first == frames) return h;
    h.start = first * kFrame;
    h.span = (last - first + 1) * kFrame;
    h.audible = audible * kFrame;
    return h;
  }

  // Waits until the device has written `seconds` of sound. The steps of a
  // test go by what was heard, not by the wall clock: the device writes at
  // the pace of real playback, which a loaded machine slows down, and
  // loading and decoding run on the backend's own thread.
  void wait_until_heard(double seconds) {
    for (int i = 0; i < 3000; ++i) {
      if (heard_so_far().audible >= seconds) return;
      sleep_ms(10);
    }
    ADD_FAILURE() << "not " << seconds << " s of sound within 30 s";
  }

  // Runs act on a fresh backend, lets everything play out, closes the device
  // and reads what it wrote.
  Heard hear(const std::function<void(AlsaSound&)>& act) {
    // The last case's output must not pass for this one's sound.
    QFile::remove(QString::fromStdString(output));
    {
      AlsaSound sound(std::chrono::seconds(3), recording());
      act(sound);
      EXPECT_TRUE(sound.wait_until_quiet(std::chrono::seconds(30)));
      EXPECT_EQ(sound.output(), "record");
    }
    return heard_so_far();
  }

  QTemporaryDir dir;
  std::string output;
  std::unique_ptr<clock::Scheduler> scheduler = clock::make_qt_scheduler();
};

TEST_F(AlsaSoundTest, WavAndMp3PlayOnceForTheirLength) {
  struct Case {
    const char* file;
    double seconds;
    bool mp3;
  };
  // MP3 encoders add up to a few dozen milliseconds of padding.
  const Case cases[] = {{"short.wav", 0.5, false}, {"Stop.WAV", 0.3, false}, {"tone.mp3", 0.6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto file = tone(c.file, c.seconds);
    const Heard h = hear([&](AlsaSound& s) { c.mp3 ? s.play_mp3(file) : s.play_wav(file); });
    EXPECT_NEAR(h.span, c.seconds, 0.08);
    EXPECT_GT(h.audible, 0.95 * h.span);  // a tone throughout, no gaps
  }
}

TEST_F(AlsaSoundTest, StopEndsTheSoundThatPlays) {
  const auto wav = tone("long.wav", 10.0);
  const auto mp3 = tone("long.mp3", 10.0);
  struct Case {
    const char* what;
    std::function<void(AlsaSound&)> start, stop;
  };
  const Case cases[] = {
      {"wav", [&](AlsaSound& s) { s.play_wav(wav); }, [&](AlsaSound& s) { s.stop_wav(); }},
      {"looped wav", [&](AlsaSound& s) { s.loop_wav(wav); }, [&](AlsaSound& s) { s.stop_wav(); }},
      {"mp3", [&](AlsaSound& s) { s.play_mp3(mp3); }, [&](AlsaSound& s) { s.stop_mp3(mp3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Heard h = hear([&](AlsaSound& s) {
      c.start(s);
      wait_until_heard(0.3);
      c.stop(s);
    });
    // It was heard, and cut: less than its 10 s.
    EXPECT_GE(h.span, 0.3);
    EXPECT_LT(h.span, 9.0);
  }
}

TEST_F(AlsaSoundTest, LoopRepeatsUntilStopped) {
  // Several passes of a 0.2 s tone, without gaps between them, and then
  // quiet (hear fails on a sound that goes on); the file is read again
  // from its start for each, an MP3 as a WAV (whose encoder's padding
  // leaves short gaps).
  const struct {
    const char* name;
    bool gapless;
  } cases[] = {{"ding.wav", true}, {"ding.mp3", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto ding = tone(c.name, 0.2);
    const Heard h = hear([&](AlsaSound& s) {
      s.loop_wav(ding);
      wait_until_heard(0.7);
      s.stop_wav();
    });
    EXPECT_GE(h.audible, 0.7);
    if (c.gapless) {
      EXPECT_GT(h.audible, 0.95 * h.span);
    }
  }
}

TEST_F(AlsaSoundTest, OneWavAtATimeWhileMp3sPlayOn) {
  const auto long_wav = tone("long.wav", 3.0);
  const auto short_wav = tone("short.wav", 0.2, 880);
  const auto mp3 = tone("one.mp3", 1.0, 660);
  struct Case {
    const char* what;
    std::function<void(AlsaSound&)> act;
    double seconds;
  };
  const Case cases[] = {
      {"a new WAV replaces the one that plays", [&](AlsaSound& s) { s.play_wav(long_wav); s.play_wav(short_wav); }, 0.2},
      {"a WAV stop leaves the MP3",
       [&](AlsaSound& s) {
         s.play_mp3(mp3);
         s.play_wav(short_wav);
         s.stop_wav();
       },
       1.0},
      {"stopping another MP3 leaves this one",
       [&](AlsaSound& s) {
         s.play_mp3(mp3);
         s.stop_mp3(dir.filePath("other.mp3").toStdString());
       },
       1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Heard h = hear(c.act);
    EXPECT_NEAR(h.span, c.seconds, 0.1);
  }
}

TEST_F(AlsaSoundTest, Mp3PlayedAgainRestarts) {
  const auto mp3 = tone("again.mp3", 0.6);
  const Heard h = hear([&](AlsaSound& s) {
    s.play_mp3(mp3);
    wait_until_heard(0.3);
    s.play_mp3(mp3);
  });
  // At least 0.3 s of the first play and all 0.6 s of the second.
  EXPECT_GT(h.audible, 0.85);
}

TEST_F(AlsaSoundTest, MissingOrUnplayableFilesAreIgnored) {
  QFile text(dir.filePath("notes.wav"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("this is not a sound\n");
  text.close();
  ASSERT_TRUE(QDir(dir.path()).mkdir("folder.wav"));
  const std::filesystem::path missing = dir.filePath("missing.wav").toStdString();
  // Blanks, quotes and separators of command languages are just part of a name.
  const auto odd = tone("a b'c\";x & close all.wav", 0.3);

  const Heard h = hear([&](AlsaSound& s) {
    s.play_wav(missing);
    s.loop_wav(missing);
    s.play_mp3(dir.filePath("missing.mp3").toStdString());
    s.stop_mp3(dir.filePath("missing.mp3").toStdString());
    s.play_wav(dir.filePath("notes.wav").toStdString());
    s.play_mp3(dir.filePath("notes.wav").toStdString());
    s.play_wav(dir.filePath("folder.wav").toStdString());
    s.play_wav("");
    s.play_wav(odd);
  });
  EXPECT_NEAR(h.span, 0.3, 0.08);
}

// The pitches heard in the last tenth of a second the device wrote, told
// apart by the Goertzel filter of each table file's tone.
class AlsaSoundWorld final : public SoundWorld {
 public:
  AlsaSoundWorld(AlsaSoundTest& test, const QTemporaryDir& dir, const std::string& output)
      : test_(test), dir_(dir), output_(QString::fromStdString(output)), sound_(std::chrono::seconds(3), test.recording()) {
    for (const SoundFile& f : kContractFiles) {
      if (f.kind == SoundFile::tone) {
        test.tone(f.name, f.seconds, f.hz, 0.2);
      } else if (f.kind == SoundFile::not_a_sound) {
        QFile text(dir.filePath(f.name));
        EXPECT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("this is not a sound\n");
      }
    }
  }
  Sound& sound() override { return sound_; }
  std::filesystem::path file(const std::string& name) override {
    return name == "unnamed" ? std::filesystem::path() : std::filesystem::path(dir_.filePath(QString::fromStdString(name)).toStdString());
  }
  // The device writes at the pace of playback: what it wrote last is what
  // plays now, once the requests have reached it.
  bool hears(const std::set<std::string>& names, std::set<std::string>& heard) override {
    for (int i = 0; i < 3000; ++i) {
      heard = heard_now();
      if (heard == names) return true;
      test_.sleep_ms(10);
    }
    return false;
  }
  void play_past_end(const std::string& name) override {
    double seconds = 0;
    for (const SoundFile& f : kContractFiles)
      if (f.name == name) seconds = f.seconds;
    // Measured in what the device wrote, not on the wall clock.
    const qint64 until = written() + static_cast<qint64>((seconds + 0.5) * AlsaSound::kRate) * kFrameBytes;
    for (int i = 0; i < 3000 && written() < until; ++i) test_.sleep_ms(10);
    EXPECT_GE(written(), until) << "the device did not write for 30 s";
  }

 private:
  static constexpr qint64 kFrameBytes = 2 * AlsaSound::kChannels;
  static constexpr qint64 kWindowFrames = AlsaSound::kRate / 10;

  qint64 written() const { return QFileInfo(output_).size(); }

  std::set<std::string> heard_now() const {
    std::set<std::string> out;
    QFile f(output_);
    if (!f.open(QIODevice::ReadOnly)) return out;
    const qint64 end = f.size() / kFrameBytes * kFrameBytes;
    if (end < kWindowFrames * kFrameBytes || !f.seek(end - kWindowFrames * kFrameBytes)) return out;
    const QByteArray raw = f.read(kWindowFrames * kFrameBytes);
    if (raw.size() != kWindowFrames * kFrameBytes) return out;
    std::vector<std::int16_t> left(static_cast<std::size_t>(kWindowFrames));
    for (std::size_t i = 0; i < left.size(); ++i)
      std::memcpy(&left[i], raw.constData() + static_cast<qint64>(i) * kFrameBytes, sizeof(std::int16_t));
    for (const SoundFile& s : kContractFiles) {
      if (s.kind != SoundFile::tone) continue;
      // The tones are made at a fifth of full scale; half of that is heard.
      if (amplitude(left, s.hz) > 0.1 * 32767) out.insert(s.name);
    }
    return out;
  }

  // The amplitude of the hz component of the samples.
  static double amplitude(const std::vector<std::int16_t>& samples, int hz) {
    const double w = 2 * std::numbers::pi * hz / AlsaSound::kRate;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::int16_t x : samples) {
      const double s0 = x + coeff * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(samples.size());
  }

  AlsaSoundTest& test_;
  const QTemporaryDir& dir_;
  QString output_;
  AlsaSound sound_;
};

TEST_F(AlsaSoundTest, KeepsTheSoundContract) {
  AlsaSoundWorld world(*this, dir, output);
  run_sound_contract(world);
}

// Whether a library whose file name holds name is mapped into this process.
bool mapped(const QString& name) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name.toUtf8());
}

// The log says why nothing is heard, once however many times the device is
// opened again. ALSA is not kept loaded while the sound plays into silence.
TEST_F(AlsaSoundTest, WithoutAUsableDeviceItGoesOnSilently) {
  const auto wav = tone("short.wav", 0.2);
  log::MemoryLog log;
  AlsaSetup setup;
  setup.device = "zorvia-no-such-device";
  AlsaSound s(std::chrono::milliseconds(100), setup, &log);
  EXPECT_EQ(s.output(), "");  // nothing opened before the first sound
  for (int round = 0; round < 2; ++round) {
    s.play_wav(wav);
    s.play_mp3(dir.filePath("missing.mp3").toStdString());
    EXPECT_EQ(s.output(), "silent");
    EXPECT_FALSE(mapped(QStringLiteral("libasound")));
    EXPECT_TRUE(s.wait_until_quiet(std::chrono::seconds(10)));
    s.stop_wav();
    // Closed after its silence: the next sound opens it again.
    for (int i = 0; i < 3000 && !s.output().empty(); ++i) sleep_ms(10);
    EXPECT_EQ(s.output(), "");
  }
  // One line for the device, and one for the missing file, however often
  // it was asked for.
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, log::Level::warning);
  EXPECT_NE(lines[0].text.find("no audio device"), std::string::npos) << lines[0].text;
  EXPECT_NE(lines[0].text.find("zorvia-no-such-device"), std::string::npos) << lines[0].text;
  EXPECT_EQ(lines[1].level, log::Level::warning);
  EXPECT_NE(lines[1].text.find("missing.mp3 is not played: "), std::string::npos) << lines[1].text;
}

// A device that opens (ALSA's "null" one, which every installation has)
// keeps ALSA loaded while it is open, and not after.
TEST_F(AlsaSoundTest, AlsaIsLoadedWhileADeviceIsOpen) {
  const auto wav = tone("short.wav", 0.2);
  log::MemoryLog log;
  AlsaSetup setup;
  setup.device = "null";
  AlsaSound s(std::chrono::milliseconds(100), setup, &log);
  for (int round = 0; round < 2; ++round) {
    s.play_wav(wav);
    EXPECT_EQ(s.output(), "alsa");
    EXPECT_TRUE(mapped(QStringLiteral("libasound")));
    EXPECT_TRUE(s.wait_until_quiet(std::chrono::seconds(10)));
    for (int i = 0; i < 3000 && !s.output().empty(); ++i) sleep_ms(10);
    EXPECT_EQ(s.output(), "");
    EXPECT_FALSE(mapped(QStringLiteral("libasound")));
  }
  EXPECT_TRUE(log.lines().empty());
}

// Without ALSA, or with a library that lacks what is called, nothing is
// heard and nothing fails: as when no device opens.
TEST_F(AlsaSoundTest, WithoutAlsaItStaysSilent) {
  const auto wav = tone("short.wav", 0.2);
  const AlsaSetup real;
  const struct {
    const char* what;
    AlsaSetup libraries;
  } cases[] = {
      {"no ALSA", {"libzorvia-no-such-asound.so.2", real.mp3, real.device, false, {}}},
      {"an ALSA without the functions", {"libc.so.6", real.mp3, real.device, false, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(QString::fromStdString(output));
    log::MemoryLog log;
    AlsaSound s(std::chrono::seconds(3), c.libraries, &log);
    s.play_wav(wav);
    s.loop_wav(wav);
    s.play_mp3(wav);
    s.stop_mp3(wav);
    s.stop_wav();
    EXPECT_TRUE(s.wait_until_quiet(std::chrono::seconds(10)));
    EXPECT_EQ(s.output(), "");
    s.play_wav(wav);  // a later sound does not try again or fail otherwise
    EXPECT_EQ(s.output(), "");
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("sound libraries could not be loaded"), std::string::npos) << lines[0].text;
  }
}

// Without the MP3 decoder (or with one that lacks what is called) the MP3s
// are not heard, the WAVs are, and the log says so once.
TEST_F(AlsaSoundTest, WithoutTheMp3DecoderWavsStillPlay) {
  const auto wav = tone("short.wav", 0.3);
  const auto mp3 = tone("tone.mp3", 1.0, 660);
  const AlsaSetup real;
  for (const char* decoder : {"libzorvia-no-such-mpg123.so.0", "libc.so.6"}) {
    SCOPED_TRACE(decoder);
    QFile::remove(QString::fromStdString(output));
    log::MemoryLog log;
    {
      AlsaSetup setup = recording();
      setup.mp3 = decoder;
      AlsaSound s(std::chrono::seconds(3), setup, &log);
      s.play_mp3(mp3);
      s.play_mp3(mp3);
      s.play_wav(wav);
      EXPECT_TRUE(s.wait_until_quiet(std::chrono::seconds(30)));
      EXPECT_EQ(s.output(), "record");
    }
    EXPECT_NEAR(heard_so_far().span, 0.3, 0.08);  // the WAV alone
    const auto lines = log.lines();
    ASSERT_GE(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("MP3 decoder could not be loaded"), std::string::npos) << lines[0].text;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const log::MemoryLog::Line& l) { return l.text.find("could not be loaded") != std::string::npos; }),
              1);
  }
}

// The output does not stay open (with its thread) after the sounds have
// ended, nor the MP3 decoder loaded, and the next sound opens it again.
TEST_F(AlsaSoundTest, DeviceClosesWhenNothingPlaysAndOpensForTheNextSound) {
  const auto wav = tone("short.wav", 0.2);
  const auto mp3 = tone("short.mp3", 0.2);
  const QString decoder = QStringLiteral("libmpg123");
  // Where ALSA goes to a sound server, the server's client library, which
  // stays once loaded, has the decoder among its own dependencies: then
  // whether it is mapped says nothing of the backend.
  const bool decoder_kept_elsewhere = mapped(decoder);
  AlsaSound s(std::chrono::milliseconds(200), recording());
  auto closes = [&] {
    for (int i = 0; i < 3000; ++i) {
      if (s.output().empty()) return true;
      sleep_ms(10);
    }
    return false;
  };
  const struct {
    const char* what;
    std::function<void()> play;
    bool decodes;
  } rounds[] = {
      {"a WAV", [&] { s.play_wav(wav); }, false},
      {"an MP3", [&] { s.play_mp3(mp3); }, true},
      {"a WAV again", [&] { s.play_wav(wav); }, false},
  };
  for (const auto& round : rounds) {
    SCOPED_TRACE(round.what);
    QFile::remove(QString::fromStdString(output));
    round.play();
    EXPECT_EQ(s.output(), "record");
    if (!decoder_kept_elsewhere) {
      EXPECT_EQ(mapped(decoder), round.decodes);
    }
    wait_until_heard(0.01);
    EXPECT_TRUE(closes());
    if (!decoder_kept_elsewhere) {
      EXPECT_FALSE(mapped(decoder));
    }
  }
  // A sound that loops keeps it open: three passes of the 0.2 s sound take
  // longer than the 0.2 s the device stays open without one.
  QFile::remove(QString::fromStdString(output));
  s.loop_wav(wav);
  wait_until_heard(0.6);
  EXPECT_EQ(s.output(), "record");
  s.stop_wav();
  EXPECT_TRUE(closes());
}

// The samples of a WAV file in the output format, as its data chunk holds
// them.
std::vector<std::int16_t> samples_of(const std::filesystem::path& file) {
  QFile f(QString::fromStdString(file.string()));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = f.readAll();
  for (qsizetype at = 12; at + 8 <= bytes.size();) {
    std::uint32_t length = 0;
    std::memcpy(&length, bytes.constData() + at + 4, sizeof length);
    if (bytes.mid(at, 4) == "data") {
      std::vector<std::int16_t> samples(std::min<std::size_t>(length, static_cast<std::size_t>(bytes.size() - at - 8)) / 2);
      std::memcpy(samples.data(), bytes.constData() + at + 8, samples.size() * sizeof(std::int16_t));
      return samples;
    }
    at += 8 + length + (length & 1);
  }
  return {};
}

// A sound of any length is read as it plays. While the first of five
// minutes of a WAV or an MP3 plays, the heap holds no more than a small part
// of them (decoded whole, they would take some 50 MiB in the output
// format); and read in pieces, a sound is heard sample for sample as its
// file holds it, a looping one starting over at its first sample.
TEST_F(AlsaSoundTest, SoundsAreReadAsTheyPlay) {
  const auto wav = sound("long.wav", 300, "440", 0.5, 8000, 1);
  const auto mp3 = sound("long.mp3", 300, "440", 0.5, 8000, 1);
  const struct {
    const char* what;
    std::function<void(AlsaSound&)> play, stop;
  } long_sounds[] = {
      {"wav", [&](AlsaSound& s) { s.play_wav(wav); }, [&](AlsaSound& s) { s.stop_wav(); }},
      {"mp3", [&](AlsaSound& s) { s.play_mp3(mp3); }, [&](AlsaSound& s) { s.stop_mp3(mp3); }},
  };
  constexpr std::size_t kBound = 8u << 20;
  for (const auto& c : long_sounds) {
    SCOPED_TRACE(c.what);
    hear([&](AlsaSound& s) {
      const std::size_t before = heap_in_use();
      c.play(s);
      std::size_t most = before;
      for (int i = 0; i < 3000 && heard_so_far().audible < 0.5; ++i) {
        most = std::max(most, heap_in_use());
        sleep_ms(10);
      }
      most = std::max(most, heap_in_use());
      EXPECT_GE(heard_so_far().audible, 0.5);
      EXPECT_LT(most - before, kBound) << "the heap grew by " << (most - before) << " bytes";
      c.stop(s);
    });
  }

  const auto sweep = sound("sweep.wav", 0.3, "300-3000");
  const std::vector<std::int16_t> file = samples_of(sweep);
  ASSERT_EQ(file.size(), static_cast<std::size_t>(AlsaSound::kRate * 3 / 10 * AlsaSound::kChannels));
  const struct {
    const char* what;
    bool loop;
    int passes;
  } plays[] = {{"played once", false, 1}, {"looped", true, 3}};
  for (const auto& c : plays) {
    SCOPED_TRACE(c.what);
    hear([&](AlsaSound& s) {
      c.loop ? s.loop_wav(sweep) : s.play_wav(sweep);
      if (c.loop) {
        wait_until_heard(1.0);
        s.stop_wav();
      }
    });
    const std::vector<std::int16_t> out = written();
    // The sound begins where a chunk of the mix does, after silence.
    const std::size_t chunk = 1024 * AlsaSound::kChannels;
    std::size_t start = out.size();
    for (std::size_t at = 0; at + file.size() <= out.size(); at += chunk) {
      if (std::equal(file.begin(), file.end(), out.begin() + static_cast<std::ptrdiff_t>(at))) {
        start = at;
        break;
      }
    }
    ASSERT_LT(start, out.size()) << "the file's samples were not heard as they are";
    EXPECT_TRUE(std::all_of(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(start), [](std::int16_t v) { return v == 0; }));
    for (int pass = 0; pass < c.passes; ++pass) {
      SCOPED_TRACE("pass " + std::to_string(pass + 1));
      const std::size_t at = start + static_cast<std::size_t>(pass) * file.size();
      ASSERT_LE(at + file.size(), out.size());
      EXPECT_TRUE(std::equal(file.begin(), file.end(), out.begin() + static_cast<std::ptrdiff_t>(at)));
    }
    if (!c.loop) {
      EXPECT_TRUE(std::all_of(out.begin() + static_cast<std::ptrdiff_t>(start + file.size()), out.end(),
                              [](std::int16_t v) { return v == 0; }));
    }
  }
}

// A WAV cut short while it plays stops where its samples end, told once,
// and the output goes on for the next sound.
TEST_F(AlsaSoundTest, AFileCutWhileItPlaysStopsThere) {
  const auto wav = tone("long.wav", 60.0);
  const auto next = tone("next.wav", 0.3, 880);
  log::MemoryLog log;
  QFile::remove(QString::fromStdString(output));
  AlsaSound s(std::chrono::seconds(3), recording(), &log);
  s.play_wav(wav);
  wait_until_heard(0.3);
  // Two seconds of samples are left.
  ASSERT_TRUE(QFile::resize(QString::fromStdString(wav.string()), 44 + 2 * AlsaSound::kRate * 4));
  EXPECT_TRUE(s.wait_until_quiet(std::chrono::seconds(20)));
  const Heard cut = heard_so_far();
  EXPECT_LT(cut.span, 5.0);
  s.play_wav(next);
  EXPECT_TRUE(s.wait_until_quiet(std::chrono::seconds(20)));
  EXPECT_NEAR(heard_so_far().audible - cut.audible, 0.3, 0.08);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, log::Level::warning);
  EXPECT_NE(lines[0].text.find("long.wav stops before its end: "), std::string::npos) << lines[0].text;
}

// A device that stops taking sound while one plays (here ALSA's file
// device writing into a full disk) is told in one line naming the device and
// why, not once for each piece written after it; the sound goes on to its
// end in silence.
TEST_F(AlsaSoundTest, ADeviceLostWhileASoundPlaysIsToldOnce) {
  const auto wav = tone("one.wav", 1.0);
  log::MemoryLog log;
  AlsaSetup setup;
  setup.device = "file:FILE=/dev/full,FORMAT=raw";
  AlsaSound s(std::chrono::seconds(3), setup, &log);
  s.play_wav(wav);
  EXPECT_EQ(s.output(), "alsa");
  EXPECT_TRUE(s.wait_until_quiet(std::chrono::seconds(20)));
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, log::Level::warning);
  EXPECT_NE(lines[0].text.find("audio device file:FILE=/dev/full,FORMAT=raw was lost (Input/output error)"),
            std::string::npos)
      << lines[0].text;
}

}  // namespace
}  // namespace platform::sound
