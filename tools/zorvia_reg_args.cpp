/*
 * Turns argument words into an Options value, throwing a Failure at the first problem so that no
 * partial result gets out. The command is settled first because it decides which options the later
 * loop accepts. The text of /d is stored unchecked; parse does not call parse_dword on it.
 */
#include "tools/zorvia_reg_args.h"

#include <charconv>
#include <system_error>

namespace zorvia_reg {

std::string lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

Options parse(const std::vector<std::string>& args) {
  if (args.empty()) throw Failure{"Missing command; see zorvia-reg --help."};
  Options o;
  o.command = lower(args[0]);
  if (o.command == "export") {
    if (args.size() > 1) throw Failure{"export takes no arguments."};
    return o;
  }
  if (o.command != "query" && o.command != "add" && o.command != "delete") {
    throw Failure{"Unknown command '" + args[0] + "'; see zorvia-reg --help."};
  }
  if (args.size() < 2) throw Failure{"Missing KEY."};
  o.key = args[1];
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string opt = lower(args[i]);
    auto take = [&](std::optional<std::string>& slot) {
      if (slot) throw Failure{"Option " + args[i] + " given twice."};
      if (i + 1 >= args.size()) throw Failure{"Option " + args[i] + " needs a value."};
      // Stepping i here consumes the value, so the loop never reads it as an option: in "/d /f"
      // the data is "/f".
      slot = args[++i];
    };
    if (opt == "/v") {
      take(o.name);
    } else if (opt == "/t" && o.command == "add") {
      take(o.type);
    } else if (opt == "/d" && o.command == "add") {
      take(o.data);
    } else if (opt == "/f" && o.command != "query") {
      o.force = true;
    } else {
      throw Failure{"Invalid option '" + args[i] + "' for " + o.command + "."};
    }
  }
  return o;
}

std::optional<std::int32_t> parse_dword(const std::string& text) {
  // from_chars takes digits only: no blanks, no "+", no "0x" of its own.
  const char* first = text.data();
  const char* last = text.data() + text.size();
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    // Ten characters are the prefix and 8 digits, so the value stays within 0xFFFFFFFF.
    if (text.size() > 10) return std::nullopt;
    first += 2;
    base = 16;
  }
  long long v = 0;
  const auto [end, ec] = std::from_chars(first, last, v, base);
  if (ec != std::errc{} || end != last || first == last) return std::nullopt;
  // from_chars accepts a minus sign in base 16 too, so "0x-1" would otherwise give -1.
  if (base == 16 && *first == '-') return std::nullopt;
  if (v < -2147483648LL || v > 4294967295LL) return std::nullopt;
  // Keeps the low 32 bits: 4294967295 and -1 both give -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

}  // namespace zorvia_reg
