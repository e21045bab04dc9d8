#pragma once
// The command line of zorvia-reg, apart from the store it acts on, so that
// it can be tested and fuzzed on its own.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zorvia_reg {

// A command that cannot run; the message is shown as "ERROR: <message>".
struct Failure {
  std::string message;
};

struct Options {
  std::string command;  // lower case: query, add, delete or export
  std::string key;
  std::optional<std::string> name;  // /v
  std::optional<std::string> type;  // /t
  std::optional<std::string> data;  // /d
  bool force = false;               // /f
};

std::string lower(std::string s);

// The arguments after the program name. Throws Failure on a missing command
// or key, an unknown command or option, an option given twice or without its
// value.
Options parse(const std::vector<std::string>& args);

// REG_DWORD data: a decimal number from -2147483648 to 4294967295 (a DWORD
// may be given signed or unsigned) or 0x followed by 1 to 8 hex digits.
// Nothing else: no blanks, no "+", no second prefix.
std::optional<std::int32_t> parse_dword(const std::string& text);

}  // namespace zorvia_reg
