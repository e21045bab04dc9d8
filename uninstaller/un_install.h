#pragma once
// The uninstaller's procedures: the walk over a key's subkeys by index, and
// turning an uninstall command from the registry into a program start that
// can only run an uninstaller of ours.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/services/services.h"

namespace uninstaller {

// The name of the subkey at `index` of root\key. False after the last
// subkey, when the key is missing, or on any other failure; `name` is then
// left as it was. Each call opens the key anew.
bool enumsubkey(platform::registry::Registry& reg, platform::registry::Root root, std::string_view key,
                std::uint32_t index, std::string& name);

struct CommandLine {
  std::string program;
  std::vector<std::string> args;
  friend bool operator==(const CommandLine&, const CommandLine&) = default;
};

// Splits a command by the one rule we apply: the first word runs to its
// closing double quote when it begins with one, else to the first blank;
// later words are split at blanks, a double-quoted part keeping its blanks
// and losing its quotes. Nothing else has a meaning (no variables,
// wildcards, escapes or command separators). Nothing when the text holds no
// program or a quote is left open.
std::optional<CommandLine> split_command_line(std::string_view text);

// Whether `program` names a file inside `install_folder`: an absolute path
// without any ".." part, below the folder.
bool inside_install_folder(const std::filesystem::path& program, const std::filesystem::path& install_folder);

// The uninstaller's own program name.
inline constexpr std::string_view kProgramName = "Drosk";

// Set in the environment of every program Drosk starts, and passed on by
// those: a Drosk that finds it was started, directly or not, by a Drosk.
inline constexpr std::string_view kStartedByDrosk = "ZORVIA_STARTED_BY_DROSK";

// Starts an uninstall command with `options` without waiting for it, when it
// names a program inside the install folder, and the file it leads to (every
// symbolic link followed) lies inside the install folder too and is not
// Drosk, by name or as the running program's own file; the launcher refuses
// a file that cannot be run. The failure says why the command was passed
// over or did not start.
platform::system::Status start_uninstall_command(platform::Services& s, std::string_view command,
                                                 const platform::system::StartOptions& options);

}  // namespace uninstaller
