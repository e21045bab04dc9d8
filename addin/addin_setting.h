#pragma once
// The add-in's copy of the clock settings and the small procedures the other
// parts of the add-in share: the show flags' removal, the running-program
// test, the emergency-mode test, the settings-version check and the padding
// of message texts.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "addin/Module.h"

namespace quorin {

// Fills m.settings from the clock's copy under Software\RIRorividez, or from
// the INI copy in TimeData.db when the registry's checkvalue is shorter than
// 20 characters.
void load_addin_setting(Module& m);
// The defaults the add-in uses for a show without timing.
void reset_addin_setting(Module& m);
// Deletes exitpptpd, exitpagepd and pptname.
void clear_runflags(Module& m);
// Deletes the run values a disconnection removes, clockopen first: the
// running clock ends when it no longer reads clockopen.
void delete_run_values(Module& m);
// Whether the program that `path` names is running (holds its lock). Callers
// test first that the file exists.
bool file_inuse(Module& m, const std::filesystem::path& path);
// Whether a process of the program file `path` runs on this session's
// registry store, lock or not: a program just started has no lock until its
// start-up reaches it.
bool program_process_runs(Module& m, const std::filesystem::path& path);
// Whether the clock program file `path` exists and its program runs or is
// still starting: it holds its lock, or a process of it is there. A clock
// started a moment ago on a busy machine can take seconds to its lock, and
// a second one started meanwhile would take the show from it.
bool clock_program_runs(Module& m, const std::filesystem::path& path);
// handmode (emergency mode); 0 when unreadable.
std::int16_t is_handmode(Module& m);
// False (after telling the user) when a newer settings version is recorded;
// records the add-in's own version when the stored one is older or missing.
bool check_version(Module& m);
// The add-in's settings version as text: "9.4", whatever the locale.
std::string addin_version_text();
// The end of a second timing (`second_Record`): 0 count up, 1 jump on
// overtime, 2 next stage; below 0 or above 2 gives 1, unreadable gives 0.
std::int16_t read_second_record(Module& m);
// Widens a text for a message box.
std::string pad_text(std::string_view s);

}  // namespace quorin
