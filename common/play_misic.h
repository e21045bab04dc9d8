#pragma once
// The clock's sounds: the start, alarm and time-out sounds of the settings,
// the sounds of the interactive timers and slides, and the looped reminder
// tone. A sound is named by its file name in the `sounds` folder of the
// install folder; only a plain file name is accepted (no separator, not "."
// or ".."), and any other name counts as a missing file. Only "mp3" and
// "wav" files play, chosen by the extension in any letter case. A sound
// that cannot play plays nothing; a name that names no file in the folder,
// or a file of another kind, leaves one line in the log (once for each
// file, as the backend tells a file it cannot play).

#include <string>
#include <string_view>

#include "platform/services/services.h"

namespace common {

// The text after the last "." of `path` when that dot comes after the last
// path separator ("\" or "/"); otherwise empty.
std::string file_extension(std::string_view path);

// Plays the sound once when its file exists. A WAV replaces the WAV that
// plays (looped or not); an MP3 restarts from its beginning when it plays
// already and runs beside the WAV.
void play_sound(platform::Services& s, std::string_view sound_name);

// Stops the sound when its file exists: an MP3 stops alone, a WAV name
// stops whatever WAV plays, the looped tone included.
void stop_sound(platform::Services& s, std::string_view sound_name);

// Plays a WAV over and over until a WAV stop or another WAV replaces it.
void wav_loop(platform::Services& s, std::string_view sound_name);

// Stops the WAV that plays, looped or not.
void wav_stop(platform::Services& s);

// The looped reminder tone (sounds/ding.wav). It is stopped at time-out, at
// the end of every run and when the show ends, whatever sound names the
// settings carry, so its stop does not go through those names.
inline constexpr std::string_view kReminderTone = "ding.wav";
void play_reminder_tone(platform::Services& s);
void stop_reminder_tone(platform::Services& s);

}  // namespace common
