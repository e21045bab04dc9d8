#pragma once
// The commands a show script plays, one per line:
//   open PATH | edit | show | next | prev | goto N | end | click ID |
//   answer save|discard|cancel | wait MS | await PATH | quit
// await holds the script until the file PATH exists: whoever drives the
// host from outside creates it once it has seen what it waits for, however
// long that takes on a loaded machine.
// Blank lines and lines starting with # are skipped.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/office/host_model.h"

namespace zorvia_host {

struct ScriptCommand {
  enum class Kind { open, edit, show, next, prev, go_to, end, click, answer, wait, await_file, quit };
  Kind kind = Kind::quit;
  int line = 0;
  std::string text;   // open, await: the path; click: the id
  long number = 0;    // goto: the slide; wait: milliseconds
  platform::office::SaveAnswer answer = platform::office::SaveAnswer::cancel;
};

struct ScriptParse {
  std::vector<ScriptCommand> commands;
  std::string error;  // "line 3: ..." for the first bad line
};

ScriptParse parse_script(std::string_view text);

}  // namespace zorvia_host
