#include "platform/sound/alsa_sound.h"

#include "platform/dynlib/dynlib.h"
#include "platform/sound/pcm.h"

#include <alsa/asoundlib.h>
#include <mpg123.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace platform::sound {

namespace {
// The frames mixed and handed to the output at a time: about 23 ms.
constexpr std::size_t kChunkFrames = 1024;
// How much the device buffers ahead: what a stop leaves to be heard.
constexpr unsigned kDeviceLatencyUs = 100000;

// The functions the backend calls, looked up in the libraries at run time
// (the headers give their types).
#define ZORVIA_ALSA_FUNCTIONS(X)   \
  X(snd_lib_error_set_handler)     \
  X(snd_pcm_open)                  \
  X(snd_pcm_nonblock)              \
  X(snd_pcm_set_params)            \
  X(snd_pcm_writei)                \
  X(snd_pcm_recover)               \
  X(snd_pcm_drop)                  \
  X(snd_pcm_close)                 \
  X(snd_strerror)                  \
  X(snd_config_update_free_global)
#define ZORVIA_MP3_FUNCTIONS(X) \
  X(mpg123_new)                 \
  X(mpg123_delete)              \
  X(mpg123_param)               \
  X(mpg123_rates)               \
  X(mpg123_format_none)         \
  X(mpg123_format)              \
  X(mpg123_open)                \
  X(mpg123_close)               \
  X(mpg123_read)                \
  X(mpg123_seek)                \
  X(mpg123_getformat)           \
  X(mpg123_plain_strerror)      \
  X(mpg123_strerror)

struct AlsaApi {
#define ZORVIA_SLOT(fn) decltype(&::fn) fn = nullptr;
  ZORVIA_ALSA_FUNCTIONS(ZORVIA_SLOT)
#undef ZORVIA_SLOT
};

struct Mp3Api {
#define ZORVIA_SLOT(fn) decltype(&::fn) fn = nullptr;
  ZORVIA_MP3_FUNCTIONS(ZORVIA_SLOT)
#undef ZORVIA_SLOT
};

// A library while loaded, with the functions bound from it.
template <class Api>
struct Loaded {
  dynlib::Library library;
  Api api;
};

// Binds every function of the API from lib; false, with why in error, at
// the first one missing.
bool bind_all(const dynlib::Library& lib, AlsaApi& api, std::string& error) {
  bool ok = true;
#define ZORVIA_BIND(fn) ok = ok && lib.bind(#fn, api.fn, error);
  ZORVIA_ALSA_FUNCTIONS(ZORVIA_BIND)
  return ok;
}

bool bind_all(const dynlib::Library& lib, Mp3Api& api, std::string& error) {
  bool ok = true;
  ZORVIA_MP3_FUNCTIONS(ZORVIA_BIND)
#undef ZORVIA_BIND
  return ok;
}

// Loads the library `name` with the functions of Api bound from it;
// nothing, with `error` set, when the library or one of them is missing.
template <class Api>
std::optional<Loaded<Api>> load_library(const std::string& name, std::string& error) {
  auto library = dynlib::Library::open(name, error);
  if (!library) return std::nullopt;
  Api api;
  if (!bind_all(*library, api, error)) {
    library->close();
    return std::nullopt;
  }
  return Loaded<Api>{*library, api};
}

// ALSA writes its errors to stderr unless told otherwise; the backend says
// in its log what went wrong.
void ignore_alsa_error(const char*, int, const char*, int, const char*, ...) {}

// What a file holds, told by its first bytes (the name says nothing): a
// RIFF WAVE, an MPEG audio layer III stream (an ID3 tag or a frame header
// first), or something else.
enum class Content { wav, mp3, other };

Content content_of(const std::filesystem::path& file) {
  std::array<unsigned char, 12> head{};
  std::ifstream in(file, std::ios::binary);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  const auto got = in.gcount();
  if (got >= 12 && std::memcmp(head.data(), "RIFF", 4) == 0 && std::memcmp(head.data() + 8, "WAVE", 4) == 0)
    return Content::wav;
  if (got >= 3 && std::memcmp(head.data(), "ID3", 3) == 0) return Content::mp3;
  // Frame sync (11 bits) and layer III.
  if (got >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && (head[1] & 0x06) == 0x02) return Content::mp3;
  return Content::other;
}

// A sound read from its file as it plays, a piece at a time, in the output
// format.
class Source {
 public:
  virtual ~Source() = default;

  // The next piece of the sound in place of what `out` held; `out` is left
  // empty at the sound's end. False, with why in `error`, when the file
  // turns out damaged or cannot be read on.
  bool next(std::vector<std::int16_t>& out, std::string& error) {
    out.clear();
    while (out.empty() && !ended_) {
      int rate = 0;
      int channels = 0;
      if (!decode(block_, rate, channels, error)) return false;
      if (block_.empty()) {
        ended_ = true;
        if (converter_) converter_->finish(out);
        break;
      }
      // A stream whose format changes goes on in the new one.
      if (!converter_ || rate != rate_ || channels != channels_) {
        if (converter_) converter_->finish(out);
        converter_.emplace(rate, channels, AlsaSound::kRate, AlsaSound::kChannels);
        rate_ = rate;
        channels_ = channels;
      }
      converter_->push(block_, out);
    }
    return true;
  }

  // Back to the start of the sound, for another pass of a looping voice.
  bool rewind(std::string& error) {
    ended_ = false;
    converter_.reset();
    return restart(error);
  }

 protected:
  // The next block of samples as the file holds them, with their rate and
  // channel count, in place of what `block` held; `block` is left empty
  // after the last one.
  virtual bool decode(std::vector<std::int16_t>& block, int& rate, int& channels, std::string& error) = 0;
  virtual bool restart(std::string& error) = 0;

 private:
  std::vector<std::int16_t> block_;
  std::optional<Converter> converter_;
  int rate_ = 0;
  int channels_ = 0;
  bool ended_ = false;
};

class WavSource final : public Source {
 public:
  bool open(const std::filesystem::path& file, std::string& error) {
    in_.open(file, std::ios::binary);
    if (!in_) {
      error = "the file cannot be opened";
      return false;
    }
    return reader_.open(in_, error);
  }

 private:
  bool decode(std::vector<std::int16_t>& block, int& rate, int& channels, std::string& error) override {
    rate = reader_.rate();
    channels = reader_.channels();
    // About a chunk of the output at a time, whatever the file's rate.
    const auto frames =
        std::clamp<std::size_t>(kChunkFrames * static_cast<std::size_t>(rate) / AlsaSound::kRate, 1, kChunkFrames);
    return reader_.read(frames, block, error);
  }
  bool restart(std::string& error) override { return reader_.rewind(error); }

  std::ifstream in_;
  WavReader reader_;
};

// An MP3 decoded by libmpg123 into 16-bit samples at the stream's own rate.
class Mp3Source final : public Source {
 public:
  explicit Mp3Source(const Mp3Api& api) : mp3_(api) {}
  ~Mp3Source() override {
    if (h_ == nullptr) return;
    mp3_.mpg123_close(h_);
    mp3_.mpg123_delete(h_);
  }
  Mp3Source(const Mp3Source&) = delete;
  Mp3Source& operator=(const Mp3Source&) = delete;

  bool open(const std::filesystem::path& file, std::string& error) {
    int status = MPG123_OK;
    h_ = mp3_.mpg123_new(nullptr, &status);
    if (h_ == nullptr) {
      error = mp3_.mpg123_plain_strerror(status);
      return false;
    }
    mp3_.mpg123_param(h_, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Every rate and channel count the stream may have, 16-bit samples only.
    const long* rates = nullptr;
    std::size_t rate_count = 0;
    mp3_.mpg123_rates(&rates, &rate_count);
    mp3_.mpg123_format_none(h_);
    for (std::size_t i = 0; i < rate_count; ++i)
      mp3_.mpg123_format(h_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    // libmpg123 opens the file by name and reads it as it decodes.
    if (mp3_.mpg123_open(h_, file.c_str()) == MPG123_OK) return true;
    error = mp3_.mpg123_strerror(h_);
    return false;
  }

 private:
  bool decode(std::vector<std::int16_t>& block, int& rate, int& channels, std::string& error) override {
    bytes_.resize(kChunkFrames * 2 * sizeof(std::int16_t));
    for (;;) {
      std::size_t done = 0;
      const int status = mp3_.mpg123_read(h_, bytes_.data(), bytes_.size(), &done);
      if (status == MPG123_NEW_FORMAT) {
        long r = 0;
        int c = 0;
        int encoding = 0;
        mp3_.mpg123_getformat(h_, &r, &c, &encoding);
        rate_ = static_cast<int>(r);
        channels_ = c;
      } else if (status != MPG123_OK && status != MPG123_DONE) {
        error = mp3_.mpg123_strerror(h_);
        return false;
      }
      if (status == MPG123_DONE && rate_ == 0) {
        error = "no MP3 frames";
        return false;
      }
      if (done > 0 || status == MPG123_DONE) {
        block.resize(done / sizeof(std::int16_t));
        std::memcpy(block.data(), bytes_.data(), block.size() * sizeof(std::int16_t));
        rate = rate_;
        channels = channels_;
        return true;
      }
    }
  }
  bool restart(std::string& error) override {
    if (mp3_.mpg123_seek(h_, 0, SEEK_SET) >= 0) return true;
    error = mp3_.mpg123_strerror(h_);
    return false;
  }

  const Mp3Api& mp3_;
  mpg123_handle* h_ = nullptr;
  std::vector<unsigned char> bytes_;
  int rate_ = 0;
  int channels_ = 0;
};

// One sound as it plays: its source, the piece it gave last and how far
// that has played (in samples).
struct Voice {
  std::filesystem::path file;
  std::unique_ptr<Source> source;
  std::vector<std::int16_t> piece;
  std::size_t played = 0;
  bool looping = false;
  bool ended = false;
  bool playing() const { return !ended; }
};

// Where the mixed sound goes. write() takes about as long as the frames
// take to play, once the output's buffer is full.
class Output {
 public:
  virtual ~Output() = default;
  virtual const char* name() const = 0;
  virtual void write(const std::int16_t* samples, std::size_t frames) = 0;
};

// Keeps the pace of playback on the steady clock; a late write is not made
// up for by a later one playing faster.
class PacedOutput : public Output {
 protected:
  void pace(std::size_t frames) {
    const auto now = std::chrono::steady_clock::now();
    if (!due_ || *due_ < now) due_ = now;
    *due_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(static_cast<double>(frames) / AlsaSound::kRate));
    std::this_thread::sleep_until(*due_);
  }

 private:
  std::optional<std::chrono::steady_clock::time_point> due_;
};

class SilentOutput final : public PacedOutput {
 public:
  const char* name() const override { return "silent"; }
  void write(const std::int16_t*, std::size_t frames) override { pace(frames); }
};

class RecordOutput final : public PacedOutput {
 public:
  explicit RecordOutput(const std::filesystem::path& file) : out_(file, std::ios::binary | std::ios::app) {}
  const char* name() const override { return "record"; }
  void write(const std::int16_t* samples, std::size_t frames) override {
    out_.write(reinterpret_cast<const char*>(samples),
               static_cast<std::streamsize>(frames * AlsaSound::kChannels * sizeof(std::int16_t)));
    out_.flush();
    pace(frames);
  }

 private:
  std::ofstream out_;
};

class DeviceOutput final : public Output {
 public:
  DeviceOutput(const AlsaApi& api, snd_pcm_t* pcm, std::string device, log::Log* log)
      : api_(api), pcm_(pcm), device_(std::move(device)), log_(log) {}
  ~DeviceOutput() override {
    // What is buffered is dropped: the device closes after a silence.
    api_.snd_pcm_drop(pcm_);
    api_.snd_pcm_close(pcm_);
  }
  const char* name() const override { return "alsa"; }
  void write(const std::int16_t* samples, std::size_t frames) override {
    if (broken_) return silent_.write(samples, frames);
    while (frames > 0) {
      auto n = api_.snd_pcm_writei(pcm_, samples, frames);
      if (n < 0) n = api_.snd_pcm_recover(pcm_, static_cast<int>(n), 1);
      if (n < 0) {
        // A device gone away (unplugged, server ended): silence from here
        // on, until the device is opened anew, told once.
        broken_ = true;
        if (log_ != nullptr)
          log_->warning("sound: the audio device " + device_ + " was lost (" + api_.snd_strerror(static_cast<int>(n)) +
                        "); sounds are not heard until it is opened again");
        return silent_.write(samples, frames);
      }
      samples += static_cast<std::size_t>(n) * AlsaSound::kChannels;
      frames -= static_cast<std::size_t>(n);
    }
  }

 private:
  const AlsaApi& api_;
  snd_pcm_t* pcm_;
  const std::string device_;
  log::Log* const log_;
  bool broken_ = false;
  SilentOutput silent_;
};
}  // namespace

// The requests run on worker_: loading, decoding, opening and closing the
// output. A second thread, the player, mixes the voices and writes them to
// the output while it is open; the two share the voices under voices_mutex.
// The public calls only queue work for the worker.
struct AlsaSound::Impl {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> queue;
  bool quitting = false;
  std::thread worker;

  // Worker state.
  const AlsaSetup setup;
  // Loaded with the output and unloaded with it, so that a clock counting
  // in silence does not keep the sound libraries mapped.
  std::optional<Loaded<AlsaApi>> alsa;
  std::optional<Loaded<Mp3Api>> mp3_decoder;
  std::unique_ptr<Output> output;
  std::thread player;
  std::atomic<bool> player_stop{false};
  bool opened = false;
  bool open_failed = false;
  bool mp3_failed = false;

  // Mixed by the player; changed by the worker under voices_mutex. One WAV
  // at a time; MP3s by their path, each on its own.
  std::mutex voices_mutex;
  std::unique_ptr<Voice> wav;
  std::map<std::filesystem::path, std::unique_ptr<Voice>> mp3s;

  // The output closes once nothing has played for this long, so that no
  // thread mixes silence for the rest of a show.
  const std::chrono::milliseconds close_after;
  std::optional<std::chrono::steady_clock::time_point> silent_since;

  // Where a device that does not open is told, once for each cause until a
  // device opens again: the device is opened anew for each sound after a
  // silence.
  log::Log* const log;
  std::string told;

  Impl(std::chrono::milliseconds close_when_silent_for, AlsaSetup s, log::Log* failure_log)
      : setup(std::move(s)), close_after(close_when_silent_for), log(failure_log) {
    worker = std::thread([this] { run(); });
  }

  ~Impl() {
    {
      std::lock_guard lock(mutex);
      quitting = true;
      // The output closes at the end anyway, cutting off whatever would
      // start now: the requests not yet begun are dropped, so that ending
      // does not wait for the libraries to load or a device to open.
      queue.clear();
    }
    wake.notify_all();
    worker.join();
  }

  void post(std::function<void()> job) {
    {
      std::lock_guard lock(mutex);
      queue.push_back(std::move(job));
    }
    wake.notify_all();
  }

  // Runs job on the worker and waits for its result.
  template <class T>
  T ask(std::function<T()> job) {
    std::mutex done_mutex;
    std::condition_variable done;
    bool finished = false;
    T result{};
    post([&] {
      T r = job();
      std::lock_guard lock(done_mutex);
      result = std::move(r);
      finished = true;
      done.notify_all();
    });
    std::unique_lock lock(done_mutex);
    done.wait(lock, [&] { return finished; });
    return result;
  }

  void run() {
    const auto ready = [this] { return quitting || !queue.empty(); };
    // How often an open output is looked at while no request comes.
    const auto check_every = std::min<std::chrono::milliseconds>(close_after, std::chrono::milliseconds(500));
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex);
        if (!opened) {
          wake.wait(lock, ready);
        } else if (!wake.wait_for(lock, check_every, ready)) {
          lock.unlock();
          close_when_silent();
          continue;
        }
        if (queue.empty()) break;  // quitting with nothing left to do
        job = std::move(queue.front());
        queue.pop_front();
      }
      job();
      close_when_silent();
    }
    close_output();
  }

  // The player's loop: the voices added up at full volume over silence, a
  // chunk at a time, each read on from its file as it plays.
  void play() {
    std::vector<std::int32_t> sum(kChunkFrames * kChannels);
    std::vector<std::int16_t> chunk(sum.size());
    while (!player_stop.load()) {
      std::fill(sum.begin(), sum.end(), 0);
      {
        std::lock_guard lock(voices_mutex);
        const auto add = [&](Voice& v) {
          std::size_t at = 0;
          while (at < sum.size() && v.playing()) {
            if (v.played == v.piece.size() && !read_on(v)) break;
            const std::size_t n = std::min(sum.size() - at, v.piece.size() - v.played);
            for (std::size_t i = 0; i < n; ++i) sum[at + i] += v.piece[v.played + i];
            at += n;
            v.played += n;
          }
        };
        if (wav) add(*wav);
        for (auto& [path, voice] : mp3s) add(*voice);
      }
      for (std::size_t i = 0; i < sum.size(); ++i) chunk[i] = static_cast<std::int16_t>(std::clamp(sum[i], -32768, 32767));
      output->write(chunk.data(), kChunkFrames);
    }
  }

  // The next piece of a voice that has played its last one; false when the
  // voice ends there: at the sound's end, or at damage found in its file
  // (told once). A looping voice starts over at its end, unless it has
  // nothing to play at all.
  bool read_on(Voice& v) {
    v.played = 0;
    std::string error;
    bool rewound = false;
    for (;;) {
      if (!v.source->next(v.piece, error)) break;
      if (!v.piece.empty()) return true;
      if (!v.looping || rewound) {
        v.ended = true;
        return false;
      }
      if (!v.source->rewind(error)) break;
      rewound = true;
    }
    v.ended = true;
    v.piece.clear();
    if (log != nullptr)
      log->once(log::Level::warning, "sound " + v.file.string(), error,
                "sound: " + v.file.string() + " stops before its end: " + error);
    return false;
  }

  void close_when_silent() {
    if (!opened) return;
    if (!quiet()) {
      silent_since.reset();
      return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!silent_since) silent_since = now;
    if (now - *silent_since >= close_after) close_output();
  }

  void tell(const std::string& what) {
    if (log == nullptr || what == told) return;
    told = what;
    log->warning("sound: " + what);
  }

  // Opens the ALSA device; nothing, with `error` saying why, when it does
  // not open.
  std::unique_ptr<Output> open_device(const AlsaApi& api, std::string& error) {
    snd_pcm_t* pcm = nullptr;
    // Opened without waiting, so that a device in use elsewhere cannot hold
    // up the worker; written to with waiting.
    int rc = api.snd_pcm_open(&pcm, setup.device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (rc == 0) rc = api.snd_pcm_nonblock(pcm, 0);
    // ALSA converts to whatever the hardware takes.
    if (rc == 0)
      rc = api.snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, kChannels, kRate, 1,
                                  kDeviceLatencyUs);
    if (rc == 0) return std::make_unique<DeviceOutput>(api, pcm, setup.device, log);
    error = setup.device + ": " + api.snd_strerror(rc);
    if (pcm != nullptr) api.snd_pcm_close(pcm);
    return nullptr;
  }

  bool open_output() {
    if (opened) return true;
    if (open_failed) return false;
    if (!setup.record.empty()) {
      output = std::make_unique<RecordOutput>(setup.record);
    } else if (setup.silent) {
      output = std::make_unique<SilentOutput>();
    } else {
      std::string error;
      alsa = load_library<AlsaApi>(setup.alsa, error);
      if (!alsa) {
        // Without the library there is no device either: stay silent.
        open_failed = true;
        tell("the sound libraries could not be loaded (" + error + "); no sound is played");
        return false;
      }
      alsa->api.snd_lib_error_set_handler(&ignore_alsa_error);
      output = open_device(alsa->api, error);
      if (output) {
        told.clear();
      } else {
        // No usable device: play into the silent output, so the program
        // goes on as if sound worked, and without ALSA loaded meanwhile.
        unload_alsa();
        output = std::make_unique<SilentOutput>();
        tell("no audio device opened (" + error + "); sounds play into the silent output");
      }
    }
    opened = true;
    player_stop = false;
    player = std::thread([this] { play(); });
    return true;
  }

  void close_output() {
    if (!opened) return;
    player_stop = true;
    player.join();
    output.reset();
    wav.reset();
    mp3s.clear();
    opened = false;
    unload_alsa();
    if (mp3_decoder) {
      mp3_decoder->library.close();
      mp3_decoder.reset();
    }
  }

  void unload_alsa() {
    if (!alsa) return;
    // The configuration ALSA read stays behind otherwise.
    alsa->api.snd_config_update_free_global();
    alsa->library.close();
    alsa.reset();
  }

  // A sound that cannot be loaded or played: one line a file and cause.
  void tell_unplayed(const std::filesystem::path& file, const std::string& why) {
    if (log != nullptr) sound::tell_unplayed(*log, file, why);
  }

  // The source of an MP3 file, through libmpg123 (loaded at the first MP3).
  std::unique_ptr<Source> open_mp3(const std::filesystem::path& file, std::string& error) {
    if (!mp3_decoder && !mp3_failed) {
      std::string why;
      mp3_decoder = load_library<Mp3Api>(setup.mp3, why);
      if (!mp3_decoder) {
        mp3_failed = true;
        if (log != nullptr) log->warning("sound: the MP3 decoder could not be loaded (" + why + "); no MP3 is played");
      }
    }
    if (!mp3_decoder) {
      error = "no MP3 decoder";
      return nullptr;
    }
    auto source = std::make_unique<Mp3Source>(mp3_decoder->api);
    if (!source->open(file, error)) return nullptr;
    return source;
  }

  // The sound of a file, with its first piece read: a file that does not
  // begin as a sound is told here and plays nothing.
  std::unique_ptr<Voice> load(const std::filesystem::path& file) {
    // Only plain files: opening a pipe or a device could hang the worker.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
      tell_unplayed(file, ec ? ec.message() : std::filesystem::exists(file, ec) ? "not a plain file" : "no such file");
      return nullptr;
    }
    // The file is read for what it holds, whatever its name says; nothing
    // is interpreted from the name.
    std::unique_ptr<Source> source;
    std::string error;
    switch (content_of(file)) {
      case Content::wav: {
        auto wav_source = std::make_unique<WavSource>();
        if (wav_source->open(file, error)) source = std::move(wav_source);
        break;
      }
      case Content::mp3:
        source = open_mp3(file, error);
        break;
      case Content::other:
        error = "neither a WAV nor an MP3 sound";
        break;
    }
    auto voice = std::make_unique<Voice>();
    if (!source || !source->next(voice->piece, error)) {
      tell_unplayed(file, error);
      return nullptr;
    }
    voice->file = file;
    voice->source = std::move(source);
    voice->ended = voice->piece.empty();
    return voice;
  }

  // Puts `voice` in place of `slot` for the player; what it replaces is
  // freed outside the lock.
  void swap_in(std::unique_ptr<Voice>& slot, std::unique_ptr<Voice> voice) {
    std::lock_guard lock(voices_mutex);
    slot.swap(voice);
  }

  void start_wav(const std::filesystem::path& file, bool looping) {
    silent_since.reset();
    if (!open_output()) return;
    end_wav();
    auto voice = load(file);
    if (!voice) return;
    voice->looping = looping;
    swap_in(wav, std::move(voice));
  }

  void end_wav() {
    if (!opened) return;
    swap_in(wav, nullptr);
  }

  void start_mp3(const std::filesystem::path& file) {
    silent_since.reset();
    if (!open_output()) return;
    end_mp3(file);  // played again: from the start
    auto voice = load(file);
    if (!voice) return;
    std::lock_guard lock(voices_mutex);
    mp3s[file] = std::move(voice);
  }

  void end_mp3(const std::filesystem::path& file) {
    if (!opened) return;
    std::unique_ptr<Voice> ended;
    std::lock_guard lock(voices_mutex);
    auto it = mp3s.find(file);
    if (it != mp3s.end()) {
      ended = std::move(it->second);
      mp3s.erase(it);
    }
  }

  bool quiet() {
    if (!opened) return true;
    std::lock_guard lock(voices_mutex);
    bool playing = wav && wav->playing();
    for (const auto& [path, voice] : mp3s) playing = playing || voice->playing();
    return !playing;
  }
};

AlsaSound::AlsaSound(std::chrono::milliseconds close_when_silent_for, AlsaSetup setup, log::Log* log)
    : impl_(std::make_unique<Impl>(close_when_silent_for, std::move(setup), log)) {}
AlsaSound::~AlsaSound() = default;

void AlsaSound::play_wav(const std::filesystem::path& file) {
  impl_->post([impl = impl_.get(), file] { impl->start_wav(file, false); });
}

void AlsaSound::loop_wav(const std::filesystem::path& file) {
  impl_->post([impl = impl_.get(), file] { impl->start_wav(file, true); });
}

void AlsaSound::stop_wav() {
  impl_->post([impl = impl_.get()] { impl->end_wav(); });
}

void AlsaSound::play_mp3(const std::filesystem::path& file) {
  impl_->post([impl = impl_.get(), file] { impl->start_mp3(file); });
}

void AlsaSound::stop_mp3(const std::filesystem::path& file) {
  impl_->post([impl = impl_.get(), file] { impl->end_mp3(file); });
}

bool AlsaSound::wait_until_quiet(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (impl_->ask<bool>([impl = impl_.get()] { return impl->quiet(); })) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string AlsaSound::output() {
  return impl_->ask<std::string>([impl = impl_.get()]() -> std::string {
    return impl->opened ? impl->output->name() : "";
  });
}

void tell_unplayed(log::Log& log, const std::filesystem::path& file, std::string_view why) {
  log.once(log::Level::warning, "sound " + file.string(), why,
           "sound: " + file.string() + " is not played: " + std::string(why));
}

std::unique_ptr<Sound> make_alsa_sound(log::Log* log) {
  AlsaSetup setup;
  const char* output = std::getenv("ZORVIA_SOUND_OUTPUT");
  setup.silent = output != nullptr && std::string_view(output) == "silent";
  return std::make_unique<AlsaSound>(std::chrono::seconds(3), std::move(setup), log);
}

}  // namespace platform::sound
