#include "common/play_misic.h"

#include <filesystem>
#include <optional>

namespace common {

namespace {

constexpr std::string_view kSoundsFolder = "sounds";

std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return text;
}

enum class Kind { other, mp3, wav };

Kind kind_of(std::string_view name) {
  const std::string ext = lower_ascii(file_extension(name));
  if (ext == "mp3") return Kind::mp3;
  if (ext == "wav") return Kind::wav;
  return Kind::other;
}

// Whether a sound to be played is told when it cannot be: a stop of a
// sound that never played has nothing to tell.
enum class Tell { no, yes };

// The file of a sound name, when the name is a plain file name and the file
// is there. A name that was given and names no such file is told once.
std::optional<std::filesystem::path> existing_sound(platform::Services& s, std::string_view name,
                                                    Tell tell = Tell::no) {
  auto file = s.data_file(kSoundsFolder, name);
  if (file && s.files().is_file(*file)) return file;
  if (tell == Tell::yes && !name.empty()) {
    const auto named = file.value_or(s.install_folder() / std::string(kSoundsFolder) / std::string(name));
    platform::sound::tell_unplayed(s.log(), named, file ? "no such file" : "not a file name in the sounds folder");
  }
  return std::nullopt;
}

}  // namespace

std::string file_extension(std::string_view path) {
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return {};
  const auto sep = path.find_last_of("\\/");
  if (sep != std::string_view::npos && sep > dot) return {};
  return std::string(path.substr(dot + 1));
}

void play_sound(platform::Services& s, std::string_view sound_name) {
  const auto file = existing_sound(s, sound_name, Tell::yes);
  if (!file) return;
  switch (kind_of(sound_name)) {
    // The backend restarts an MP3 that plays under the same path.
    case Kind::mp3: s.sound().play_mp3(*file); break;
    case Kind::wav: s.sound().play_wav(*file); break;
    case Kind::other: platform::sound::tell_unplayed(s.log(), *file, "only mp3 and wav files are played"); break;
  }
}

void stop_sound(platform::Services& s, std::string_view sound_name) {
  const auto file = existing_sound(s, sound_name);
  if (!file) return;
  switch (kind_of(sound_name)) {
    case Kind::mp3: s.sound().stop_mp3(*file); break;
    case Kind::wav: s.sound().stop_wav(); break;
    case Kind::other: break;
  }
}

void wav_loop(platform::Services& s, std::string_view sound_name) {
  if (const auto file = existing_sound(s, sound_name, Tell::yes)) s.sound().loop_wav(*file);
}

void wav_stop(platform::Services& s) { s.sound().stop_wav(); }

void play_reminder_tone(platform::Services& s) { wav_loop(s, kReminderTone); }

// Only one WAV plays at a time, so stopping the WAV channel ends the tone
// even when the configured sounds are MP3s or missing files.
void stop_reminder_tone(platform::Services& s) { wav_stop(s); }

}  // namespace common
