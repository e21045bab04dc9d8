#include "platform/sound/sdl_sound.h"

#include "platform/dynlib/dynlib.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace platform::sound {

namespace {
constexpr int kWavChannel = 0;   // reserved: one WAV at a time
constexpr int kMixChannels = 16; // the WAV channel and room for MP3s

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
  X(SDL_GetError)
#define ZORVIA_MIXER_FUNCTIONS(X) \
  X(Mix_Init)                     \
  X(Mix_Quit)                     \
  X(Mix_OpenAudioDevice)          \
  X(Mix_CloseAudio)               \
  X(Mix_AllocateChannels)         \
  X(Mix_ReserveChannels)          \
  X(Mix_LoadWAV)                  \
  X(Mix_FreeChunk)                \
  X(Mix_PlayChannel)              \
  X(Mix_HaltChannel)              \
  X(Mix_Playing)

struct Api {
#define ZORVIA_SLOT(fn) decltype(&::fn) fn = nullptr;
  ZORVIA_SDL_FUNCTIONS(ZORVIA_SLOT)
  ZORVIA_MIXER_FUNCTIONS(ZORVIA_SLOT)
#undef ZORVIA_SLOT
};

// SDL and SDL_mixer while loaded, with the functions bound from them.
struct Loaded {
  dynlib::Library sdl;
  dynlib::Library mixer;
  Api api;
};

// Loads SDL and SDL_mixer; nothing, with `error` set, when either or one of
// the functions is missing.
std::optional<Loaded> load_api(const SdlLibraries& names, std::string& error) {
  auto sdl = dynlib::Library::open(names.sdl, error);
  if (!sdl) return std::nullopt;
  auto mixer = dynlib::Library::open(names.mixer, error);
  if (!mixer) {
    sdl->close();
    return std::nullopt;
  }
  // The MIDI decoder's OpenMP runtime keeps process-wide state from its
  // start-up and is not made to be unloaded.
  dynlib::Library::pin_if_loaded("libgomp.so.1");
  Api api;
  bool ok = true;
#define ZORVIA_BIND_SDL(fn) ok = ok && sdl->bind(#fn, api.fn, error);
#define ZORVIA_BIND_MIXER(fn) ok = ok && mixer->bind(#fn, api.fn, error);
  ZORVIA_SDL_FUNCTIONS(ZORVIA_BIND_SDL)
  ZORVIA_MIXER_FUNCTIONS(ZORVIA_BIND_MIXER)
#undef ZORVIA_BIND_SDL
#undef ZORVIA_BIND_MIXER
  if (!ok) {
    mixer->close();
    sdl->close();
    return std::nullopt;
  }
  return Loaded{*sdl, *mixer, api};
}
}  // namespace

// Everything that touches SDL runs on worker_; the public calls only queue
// work for it.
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
  std::optional<Loaded> libs;
  const Api* api = nullptr;
  bool opened = false;
  bool open_failed = false;
  Mix_Chunk* wav = nullptr;
  struct Mp3 {
    int channel = -1;
    Mix_Chunk* chunk = nullptr;
  };
  std::map<std::filesystem::path, Mp3> mp3s;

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
    if (api->Mix_OpenAudioDevice(kRate, AUDIO_S16SYS, kChannels, 1024, nullptr, 0) != 0) {
      error = api->SDL_GetError();
      api->SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    return true;
  }

  bool open_device() {
    if (opened) return true;
    if (open_failed) return false;
    std::string error;
    libs = load_api(libraries, error);
    if (!libs) {
      // Without the libraries there is no device either: stay silent.
      open_failed = true;
      tell("the sound libraries could not be loaded (" + error + "); no sound is played");
      return false;
    }
    api = &libs->api;
    // The program handles its own signals; SDL must not take SIGINT/SIGTERM.
    api->SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    api->Mix_Init(MIX_INIT_MP3);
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
      api->Mix_Quit();
      unload();
      return false;
    }
    api->Mix_AllocateChannels(kMixChannels);
    api->Mix_ReserveChannels(1);  // kWavChannel is never picked for an MP3
    return true;
  }

  void close_device() {
    if (!opened) return;
    api->Mix_HaltChannel(-1);
    if (wav != nullptr) api->Mix_FreeChunk(wav);
    wav = nullptr;
    for (auto& [path, mp3] : mp3s) api->Mix_FreeChunk(mp3.chunk);
    mp3s.clear();
    api->Mix_CloseAudio();
    api->Mix_Quit();
    api->SDL_QuitSubSystem(SDL_INIT_AUDIO);
    opened = false;
    unload();
  }

  void unload() {
    if (!libs) return;
    api->SDL_Quit();
    api = nullptr;
    libs->mixer.close();
    libs->sdl.close();
    libs.reset();
  }

  // A sound that cannot be loaded or played: one line a file and cause.
  void tell_unplayed(const std::filesystem::path& file, const std::string& why) {
    if (log == nullptr) return;
    const std::string place = "sound " + file.string();
    log->once(log::Level::warning, place, why, "sound: " + file.string() + " is not played: " + why);
  }

  Mix_Chunk* load(const std::filesystem::path& file) {
    // Only plain files: opening a pipe or a device could hang the worker.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
      tell_unplayed(file, ec ? ec.message() : std::filesystem::exists(file, ec) ? "not a plain file" : "no such file");
      return nullptr;
    }
    // Mix_LoadWAV opens the file by name and reads what is in it; nothing
    // is interpreted from the name.
    Mix_Chunk* chunk = api->Mix_LoadWAV(file.c_str());
    if (chunk == nullptr) tell_unplayed(file, api->SDL_GetError());
    return chunk;
  }

  void start_wav(const std::filesystem::path& file, bool looping) {
    silent_since.reset();
    if (!open_device()) return;
    end_wav();
    Mix_Chunk* chunk = load(file);
    if (chunk == nullptr) return;
    if (api->Mix_PlayChannel(kWavChannel, chunk, looping ? -1 : 0) < 0) {
      tell_unplayed(file, api->SDL_GetError());
      api->Mix_FreeChunk(chunk);
      return;
    }
    wav = chunk;
  }

  void end_wav() {
    if (!opened) return;
    api->Mix_HaltChannel(kWavChannel);
    if (wav != nullptr) api->Mix_FreeChunk(wav);
    wav = nullptr;
  }

  void start_mp3(const std::filesystem::path& file) {
    silent_since.reset();
    if (!open_device()) return;
    end_mp3(file);  // played again: from the start
    Mix_Chunk* chunk = load(file);
    if (chunk == nullptr) return;
    const int channel = api->Mix_PlayChannel(-1, chunk, 0);
    if (channel < 0) {
      tell_unplayed(file, api->SDL_GetError());
      api->Mix_FreeChunk(chunk);
      return;
    }
    mp3s[file] = Mp3{channel, chunk};
  }

  void end_mp3(const std::filesystem::path& file) {
    auto it = mp3s.find(file);
    if (it == mp3s.end()) return;
    // Freeing a chunk halts the channel that still plays it, and only that
    // one: a channel reused by another sound meanwhile goes on.
    api->Mix_FreeChunk(it->second.chunk);
    mp3s.erase(it);
  }

  bool quiet() { return !opened || api->Mix_Playing(-1) == 0; }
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

std::unique_ptr<Sound> make_sdl_sound(log::Log* log) {
  return std::make_unique<SdlSound>(std::chrono::seconds(3), SdlLibraries{}, log);
}

}  // namespace platform::sound
