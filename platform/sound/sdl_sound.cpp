#include "platform/sound/sdl_sound.h"

#include "platform/dynlib/dynlib.h"

#include <SDL.h>
#include <mpg123.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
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
// The device's buffer in sample frames: about 23 ms at the rate asked for.
constexpr Uint16 kDeviceFrames = 1024;

// The functions the backend calls, looked up in the libraries at run time
// (the headers give their types).
#define ZORVIA_SDL_FUNCTIONS(X) \
  X(SDL_InitSubSystem)          \
  X(SDL_QuitSubSystem)          \
  X(SDL_Quit)                   \
  X(SDL_SetHint)                \
  X(SDL_SetHintWithPriority)    \
  X(SDL_ResetHint)              \
  X(SDL_GetCurrentAudioDriver)  \
  X(SDL_GetError)               \
  X(SDL_OpenAudioDevice)        \
  X(SDL_CloseAudioDevice)       \
  X(SDL_PauseAudioDevice)       \
  X(SDL_LockAudioDevice)        \
  X(SDL_UnlockAudioDevice)      \
  X(SDL_MixAudioFormat)         \
  X(SDL_RWFromFile)             \
  X(SDL_LoadWAV_RW)             \
  X(SDL_FreeWAV)                \
  X(SDL_BuildAudioCVT)          \
  X(SDL_ConvertAudio)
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
  X(mpg123_getformat)           \
  X(mpg123_plain_strerror)      \
  X(mpg123_strerror)

struct SdlApi {
#define ZORVIA_SLOT(fn) decltype(&::fn) fn = nullptr;
  ZORVIA_SDL_FUNCTIONS(ZORVIA_SLOT)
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
bool bind_all(const dynlib::Library& lib, SdlApi& api, std::string& error) {
  bool ok = true;
#define ZORVIA_BIND(fn) ok = ok && lib.bind(#fn, api.fn, error);
  ZORVIA_SDL_FUNCTIONS(ZORVIA_BIND)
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

// One sound in the device's format, and how far it has played.
struct Voice {
  std::vector<Uint8> pcm;
  std::size_t played = 0;
  bool looping = false;
  bool playing() const { return played < pcm.size(); }
};
}  // namespace

// Everything that touches SDL runs on worker_, except the device's own
// callback, which reads the voices under the device's lock; the public calls
// only queue work for the worker.
struct SdlSound::Impl {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> queue;
  bool quitting = false;
  std::thread worker;

  // Worker state.
  const SdlLibraries libraries;
  // Loaded with the device and unloaded with it, so that a clock counting
  // in silence does not keep the sound libraries mapped.
  std::optional<Loaded<SdlApi>> sdl;
  std::optional<Loaded<Mp3Api>> mp3_decoder;
  const SdlApi* api = nullptr;
  SDL_AudioDeviceID device = 0;
  bool opened = false;
  bool open_failed = false;
  bool mp3_failed = false;

  // Mixed by the callback; changed by the worker under the device's lock.
  // One WAV at a time; MP3s by their path, each on its own.
  std::unique_ptr<Voice> wav;
  std::map<std::filesystem::path, std::unique_ptr<Voice>> mp3s;

  // The device closes once nothing has played for this long, so that no
  // audio thread mixes silence for the rest of a show.
  const std::chrono::milliseconds close_after;
  std::optional<std::chrono::steady_clock::time_point> silent_since;

  // Where a device that does not open is told, once for each cause until a
  // device opens again: the device is opened anew for each sound after a
  // silence.
  log::Log* const log;
  std::string told;

  Impl(std::chrono::milliseconds close_when_silent_for, SdlLibraries names, log::Log* failure_log)
      : libraries(std::move(names)), close_after(close_when_silent_for), log(failure_log) {
    worker = std::thread([this] { run(); });
  }

  ~Impl() {
    {
      std::lock_guard lock(mutex);
      quitting = true;
      // The device closes at the end anyway, cutting off whatever would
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
    // How often an open device is looked at while no request comes.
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
    close_device();
  }

  // The device's callback, on SDL's audio thread with the device locked:
  // the voices added up at full volume over silence, a looping voice
  // starting over at its end.
  static void SDLCALL fill(void* self, Uint8* stream, int len) {
    auto* impl = static_cast<Impl*>(self);
    std::memset(stream, 0, static_cast<std::size_t>(len));  // silence of signed samples
    const auto add = [&](Voice& v) {
      std::size_t at = 0;
      const auto want = static_cast<std::size_t>(len);
      while (at < want && v.playing()) {
        const std::size_t n = std::min(want - at, v.pcm.size() - v.played);
        impl->api->SDL_MixAudioFormat(stream + at, v.pcm.data() + v.played, AUDIO_S16SYS, static_cast<Uint32>(n),
                                      SDL_MIX_MAXVOLUME);
        at += n;
        v.played += n;
        if (!v.playing() && v.looping) v.played = 0;
      }
    };
    if (impl->wav) add(*impl->wav);
    for (auto& [path, voice] : impl->mp3s) add(*voice);
  }

  void close_when_silent() {
    if (!opened) return;
    if (!quiet()) {
      silent_since.reset();
      return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!silent_since) silent_since = now;
    if (now - *silent_since >= close_after) close_device();
  }

  void tell(const std::string& what) {
    if (log == nullptr || what == told) return;
    told = what;
    log->warning("sound: " + what);
  }

  // Opens the device; false with `error` saying why.
  bool try_open(std::string& error) {
    if (api->SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = api->SDL_GetError();
      return false;
    }
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = kChannels;
    want.samples = kDeviceFrames;
    want.callback = &Impl::fill;
    want.userdata = this;
    SDL_AudioSpec got{};
    // No change allowed: SDL converts to whatever the hardware takes, so
    // the voices are always in the format asked for.
    device = api->SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
    if (device == 0) {
      error = api->SDL_GetError();
      api->SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    api->SDL_PauseAudioDevice(device, 0);
    return true;
  }

  bool open_device() {
    if (opened) return true;
    if (open_failed) return false;
    std::string error;
    sdl = load_library<SdlApi>(libraries.sdl, error);
    if (!sdl) {
      // Without the library there is no device either: stay silent.
      open_failed = true;
      tell("the sound libraries could not be loaded (" + error + "); no sound is played");
      return false;
    }
    api = &sdl->api;
    // The program handles its own signals; SDL must not take SIGINT/SIGTERM.
    api->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    opened = try_open(error);
    if (opened) {
      told.clear();
    } else {
      // No usable device: play into the silent driver, so the program goes
      // on as if sound worked.
      api->SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
      std::string silent_error;
      opened = try_open(silent_error);
      api->SDL_ResetHint(SDL_HINT_AUDIODRIVER);
      tell("no audio device opened (" + error + "); " +
           (opened ? "sounds play into the silent driver" : "nor the silent driver (" + silent_error + "): no sound is played"));
    }
    if (!opened) {
      open_failed = true;
      unload();
      return false;
    }
    return true;
  }

  void close_device() {
    if (!opened) return;
    // Closing waits for the callback to return; it is not called again.
    api->SDL_CloseAudioDevice(device);
    device = 0;
    wav.reset();
    mp3s.clear();
    api->SDL_QuitSubSystem(SDL_INIT_AUDIO);
    opened = false;
    unload();
  }

  void unload() {
    if (mp3_decoder) {
      mp3_decoder->library.close();
      mp3_decoder.reset();
    }
    if (!sdl) return;
    api->SDL_Quit();
    api = nullptr;
    sdl->library.close();
    sdl.reset();
  }

  // A sound that cannot be loaded or played: one line a file and cause.
  void tell_unplayed(const std::filesystem::path& file, const std::string& why) {
    if (log != nullptr) sound::tell_unplayed(*log, file, why);
  }

  // Converts samples of `from` into the device's format, in place.
  bool to_device_format(const SDL_AudioSpec& from, std::vector<Uint8>& pcm, std::string& error) {
    SDL_AudioCVT cvt{};
    const int needed =
        api->SDL_BuildAudioCVT(&cvt, from.format, from.channels, from.freq, AUDIO_S16SYS, kChannels, kRate);
    if (needed < 0) {
      error = api->SDL_GetError();
      return false;
    }
    if (needed == 0) return true;
    const std::size_t len = pcm.size();
    pcm.resize(len * static_cast<std::size_t>(cvt.len_mult));
    cvt.buf = pcm.data();
    cvt.len = static_cast<int>(len);
    if (api->SDL_ConvertAudio(&cvt) != 0) {
      error = api->SDL_GetError();
      return false;
    }
    pcm.resize(static_cast<std::size_t>(cvt.len_cvt));
    return true;
  }

  // The samples of a WAV file, as SDL reads them.
  bool read_wav(const std::filesystem::path& file, std::vector<Uint8>& pcm, std::string& error) {
    SDL_RWops* rw = api->SDL_RWFromFile(file.c_str(), "rb");
    if (rw == nullptr) {
      error = api->SDL_GetError();
      return false;
    }
    SDL_AudioSpec spec{};
    Uint8* data = nullptr;
    Uint32 len = 0;
    if (api->SDL_LoadWAV_RW(rw, 1, &spec, &data, &len) == nullptr) {
      error = api->SDL_GetError();
      return false;
    }
    pcm.assign(data, data + len);
    api->SDL_FreeWAV(data);
    return to_device_format(spec, pcm, error);
  }

  // The samples of an MP3 file, decoded whole by libmpg123 (loaded at the
  // first MP3) into 16-bit samples at the stream's own rate.
  bool read_mp3(const std::filesystem::path& file, std::vector<Uint8>& pcm, std::string& error) {
    if (!mp3_decoder && !mp3_failed) {
      std::string why;
      mp3_decoder = load_library<Mp3Api>(libraries.mp3, why);
      if (!mp3_decoder) {
        mp3_failed = true;
        if (log != nullptr) log->warning("sound: the MP3 decoder could not be loaded (" + why + "); no MP3 is played");
      }
    }
    if (!mp3_decoder) {
      error = "no MP3 decoder";
      return false;
    }
    const Mp3Api& mp3 = mp3_decoder->api;
    int status = MPG123_OK;
    mpg123_handle* h = mp3.mpg123_new(nullptr, &status);
    if (h == nullptr) {
      error = mp3.mpg123_plain_strerror(status);
      return false;
    }
    const auto fail = [&] {
      error = mp3.mpg123_strerror(h);
      mp3.mpg123_close(h);
      mp3.mpg123_delete(h);
      return false;
    };
    mp3.mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Every rate and channel count the stream may have, 16-bit samples only.
    const long* rates = nullptr;
    std::size_t rate_count = 0;
    mp3.mpg123_rates(&rates, &rate_count);
    mp3.mpg123_format_none(h);
    for (std::size_t i = 0; i < rate_count; ++i)
      mp3.mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    // libmpg123 opens the file by name and reads what is in it.
    if (mp3.mpg123_open(h, file.c_str()) != MPG123_OK) return fail();
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    std::vector<Uint8> piece(64 * 1024);
    for (;;) {
      std::size_t done = 0;
      status = mp3.mpg123_read(h, piece.data(), piece.size(), &done);
      pcm.insert(pcm.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(done));
      if (status == MPG123_NEW_FORMAT) {
        mp3.mpg123_getformat(h, &rate, &channels, &encoding);
        continue;
      }
      if (status == MPG123_DONE) break;
      if (status != MPG123_OK) return fail();
    }
    mp3.mpg123_close(h);
    mp3.mpg123_delete(h);
    if (rate == 0 || channels == 0) {
      error = "no MP3 frames";
      return false;
    }
    SDL_AudioSpec spec{};
    spec.freq = static_cast<int>(rate);
    spec.format = AUDIO_S16SYS;
    spec.channels = static_cast<Uint8>(channels);
    return to_device_format(spec, pcm, error);
  }

  std::unique_ptr<Voice> load(const std::filesystem::path& file) {
    // Only plain files: opening a pipe or a device could hang the worker.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
      tell_unplayed(file, ec ? ec.message() : std::filesystem::exists(file, ec) ? "not a plain file" : "no such file");
      return nullptr;
    }
    // The file is read for what it holds, whatever its name says; nothing
    // is interpreted from the name.
    auto voice = std::make_unique<Voice>();
    std::string error;
    bool ok = false;
    switch (content_of(file)) {
      case Content::wav:
        ok = read_wav(file, voice->pcm, error);
        break;
      case Content::mp3:
        ok = read_mp3(file, voice->pcm, error);
        break;
      case Content::other:
        error = "neither a WAV nor an MP3 sound";
        break;
    }
    if (!ok) {
      tell_unplayed(file, error);
      return nullptr;
    }
    // Whole sample frames only, so a looping voice starts over on a frame.
    voice->pcm.resize(voice->pcm.size() / (2 * kChannels) * (2 * kChannels));
    return voice;
  }

  // Puts `voice` in place of `slot` for the callback; what it replaces is
  // freed outside the device's lock.
  void swap_in(std::unique_ptr<Voice>& slot, std::unique_ptr<Voice> voice) {
    api->SDL_LockAudioDevice(device);
    slot.swap(voice);
    api->SDL_UnlockAudioDevice(device);
  }

  void start_wav(const std::filesystem::path& file, bool looping) {
    silent_since.reset();
    if (!open_device()) return;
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
    if (!open_device()) return;
    end_mp3(file);  // played again: from the start
    auto voice = load(file);
    if (!voice) return;
    api->SDL_LockAudioDevice(device);
    mp3s[file] = std::move(voice);
    api->SDL_UnlockAudioDevice(device);
  }

  void end_mp3(const std::filesystem::path& file) {
    if (!opened) return;
    std::unique_ptr<Voice> ended;
    api->SDL_LockAudioDevice(device);
    auto it = mp3s.find(file);
    if (it != mp3s.end()) {
      ended = std::move(it->second);
      mp3s.erase(it);
    }
    api->SDL_UnlockAudioDevice(device);
  }

  bool quiet() {
    if (!opened) return true;
    api->SDL_LockAudioDevice(device);
    bool playing = wav && wav->playing();
    for (const auto& [path, voice] : mp3s) playing = playing || voice->playing();
    api->SDL_UnlockAudioDevice(device);
    return !playing;
  }
};

SdlSound::SdlSound(std::chrono::milliseconds close_when_silent_for, SdlLibraries libraries, log::Log* log)
    : impl_(std::make_unique<Impl>(close_when_silent_for, std::move(libraries), log)) {}
SdlSound::~SdlSound() = default;

void SdlSound::play_wav(const std::filesystem::path& file) {
  impl_->post([impl = impl_.get(), file] { impl->start_wav(file, false); });
}

void SdlSound::loop_wav(const std::filesystem::path& file) {
  impl_->post([impl = impl_.get(), file] { impl->start_wav(file, true); });
}

void SdlSound::stop_wav() {
  impl_->post([impl = impl_.get()] { impl->end_wav(); });
}

void SdlSound::play_mp3(const std::filesystem::path& file) {
  impl_->post([impl = impl_.get(), file] { impl->start_mp3(file); });
}

void SdlSound::stop_mp3(const std::filesystem::path& file) {
  impl_->post([impl = impl_.get(), file] { impl->end_mp3(file); });
}

bool SdlSound::wait_until_quiet(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (impl_->ask<bool>([impl = impl_.get()] { return impl->quiet(); })) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string SdlSound::driver() {
  return impl_->ask<std::string>([impl = impl_.get()]() -> std::string {
    if (!impl->opened) return {};
    const char* name = impl->api->SDL_GetCurrentAudioDriver();
    return name != nullptr ? name : "";
  });
}

void tell_unplayed(log::Log& log, const std::filesystem::path& file, std::string_view why) {
  log.once(log::Level::warning, "sound " + file.string(), why,
           "sound: " + file.string() + " is not played: " + std::string(why));
}

std::unique_ptr<Sound> make_sdl_sound(log::Log* log) {
  return std::make_unique<SdlSound>(std::chrono::seconds(3), SdlLibraries{}, log);
}

}  // namespace platform::sound
