#pragma once
// Access to the INI files of the install folder (TimeData.db and Config.ini)
// through one procedure that names its operation by a word, and the typed
// readers of the optional switches in Config.ini [Configs].

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/services.h"

namespace common {

// op: "readpart", "readall", "write", "delpart" or "delall" (exactly).
// The reads give the text, or `value` when that text is empty; the changes
// and any other word give "". Nothing is cached: every call reads the file.
// A change that did not take is told by none: the programs change files
// through the forms below that take a log.
std::string ini_access(const platform::profile::Profile& profile, std::string_view op,
                       const std::filesystem::path& file, std::string_view section, std::string_view key,
                       std::string_view value);

// The change of "write", "delpart" or "delall" alone; false when it did not
// take. Any other word changes nothing and gives true.
[[nodiscard]] bool ini_change(const platform::profile::Profile& profile, std::string_view op,
                              const std::filesystem::path& file, std::string_view section, std::string_view key,
                              std::string_view value);

// op: "readpart", "readall", "write", "delpart" or "delall" (exactly), the
// changes giving "". A change that did not take leaves a line in `log`, once
// for a file that keeps refusing for the same cause, until a change of it
// succeeds again.
std::string ini_access(const platform::profile::Profile& profile, std::string_view op,
                       const std::filesystem::path& file, std::string_view section, std::string_view key,
                       std::string_view value, platform::log::Log& log);

// The same on a file of the install folder ("TimeData.db", "Config.ini");
// a change that did not take leaves a line in the program's log.
std::string ini_access(platform::Services& s, std::string_view op, std::string_view file_name,
                       std::string_view section, std::string_view key, std::string_view value);

// A write and a batch of edits (see platform::profile::Profile) of a file
// the clock and the add-in keep changing during a show; false when it did
// not take, which leaves a line in the program's log as ini_access does.
bool ini_write(platform::Services& s, const std::filesystem::path& file, std::string_view section,
               std::string_view key, std::string_view value, platform::profile::Durability durability);
bool ini_apply(platform::Services& s, const std::filesystem::path& file,
               std::span<const platform::profile::Edit> edits, platform::profile::Durability durability);

// Hands a batch of edits of TimeData.db, a run-time change, to the writer
// beside the window thread (Services::beside_writer) in order: it is written
// after what was handed over before it and before any remaining time
// published after it, and never dropped. The caller does not wait for the
// disk. The caller's own changes of the file through ini_access wait for
// such changes first.
void ini_apply_beside(platform::Services& s, std::vector<platform::profile::Edit> edits);

// ---- the page indicator's texts --------------------------------------------
// The standard page stores the texts of [pageset] in TimeData.db and the
// settings record in the registry: two stores, so the save keeps a note
// under Velmora while it is under way. Before the file changes, the note
// (`pageset_saving` "1" and `pageset_<key>` for each key of
// kPageIndicatorKeys) takes the texts the file holds; the record's own
// transaction removes it. While the note is there its texts are the ones
// in force, so a save cut short at any moment shows the old texts beside
// the old record, or the new texts beside the new record.
inline constexpr std::string_view kPageIndicatorSection = "pageset";
inline constexpr std::string_view kPageIndicatorNote = "pageset_saving";
inline constexpr std::string_view kPageIndicatorKeys[] = {"beforeString", "middleString", "endString",
                                                          "FontName",     "ForeColor",    "FontSize"};
// The note's name of a key's text.
std::string page_indicator_note_name(std::string_view key);
// A key of [pageset] as in force: the noted text while a note is there (a
// key the save does not change, such as the position, from the file), read
// like ini_access "readpart" (`fallback` for an empty text).
std::string page_indicator_text(platform::Services& s, std::string_view key, std::string_view fallback);
// Ends a save that was cut short: puts the noted texts back into the file
// and then removes the note. True when no note is left; false when the
// file or the store refuses (the note then stays in force).
bool settle_page_indicator_texts(platform::Services& s);

// Raw section text (entries each followed by NUL) -> "a=1,b=2".
std::string section_to_list(std::string_view text);

inline constexpr std::string_view kTimeData = "TimeData.db";
inline constexpr std::string_view kConfigIni = "Config.ini";

// Config.ini [Configs]. Without Config.ini each gives False, 0, "Ctrl+" or
// does nothing.
bool cfg_timeout_hide(platform::Services& s);
bool cfg_timeout_red(platform::Services& s);
std::int16_t cfg_second_fontup(platform::Services& s);
bool cfg_hotkey_on(platform::Services& s);
std::string cfg_hotkey_prefix(platform::Services& s);
void english_keyboard(platform::Services& s);

}  // namespace common
