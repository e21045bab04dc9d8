#pragma once
// How the add-in starts programs: the settings program, the maker's sibling
// timer programs and the clock program, each without arguments.

#include <filesystem>

#include "addin/Module.h"

namespace quorin {

// Starts the program at `path`; a failed start is ignored.
void start_program(Module& m, const std::filesystem::path& path);

void open_settings(Module& m);
void open_lumtrel(Module& m);
void open_varnoth(Module& m);
void open_kestrum(Module& m);

// The action of showbutton: asks a running clock program to show its clock,
// or explains and starts it.
void do_showtime(Module& m);

// The program file in a folder as a registry value records it; nothing
// when the folder is not an absolute path.
std::optional<std::filesystem::path> program_in(std::string folder, std::string_view program);

}  // namespace quorin
