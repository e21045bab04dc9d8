// zorvia-reg: reads and writes the per-user registry store by hand.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/system/system.h"
#include "tools/registry_export.h"
#include "tools/zorvia_reg_args.h"

namespace reg = platform::registry;

namespace {

// A raw literal, so backslashes print exactly as typed, and a closing parenthesis directly
// followed by a double quote would end the text early. The export section describes what
// write_value and export_key produce, so a change to either form must be made in both places.
constexpr const char* kUsage = R"(usage:
  zorvia-reg query KEY [/v NAME]
  zorvia-reg add KEY [/v NAME [/t REG_SZ|REG_DWORD] [/d DATA]] [/f]
  zorvia-reg delete KEY /v NAME /f
  zorvia-reg export
  zorvia-reg --help

KEY is a full key path: HKEY_CURRENT_USER\Velmora (roots HKEY_CURRENT_USER,
HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT; abbreviated HKCU, HKLM, HKCR). Names
compare without regard to letter case. Options may be written in any case.

query    prints the key path, then one line per value: "    NAME    TYPE    DATA"
         (REG_DWORD data as 0x hex, other types as hex bytes), then, after a
         blank line, the full paths of the subkeys in index order (by their
         lower-cased names). With /v only that value.
add      creates the key (and missing parents). With /v also writes the value:
         /t defaults to REG_SZ, /d to the empty text; REG_DWORD data is a
         decimal number (-2147483648 to 4294967295) or 0x followed by up to 8
         hex digits. An existing value is replaced only with /f.
delete   deletes one value; /f is required.
export   writes the whole store to standard output:
           ZORVIA REGISTRY EXPORT 1
           <blank line>
           [FULL KEY PATH]          one section per key, depth first,
           "NAME"=...               keys and values ordered by their
           <blank line>             lower-cased names
         NAME is @ for the unnamed (default) value. Data forms:
           "TEXT"                   REG_SZ without NUL, CR or LF;
                                    \ and " are written as \\ and \"
           dword:XXXXXXXX           REG_DWORD of 4 bytes, 8 hex digits
           hex(T):XX,XX,...         any other value, T the type code in hex
         A root key gets a section only when it holds values.

The store is $ZORVIA_REGISTRY, else ${XDG_CONFIG_HOME:-~/.config}/zorvia/registry.db.
Exit status 0 on success, 1 with a one-line error otherwise.
)";

using zorvia_reg::Failure;
using zorvia_reg::lower;
using zorvia_reg::Options;
using zorvia_reg::parse;
using zorvia_reg::parse_dword;

// Codes without a name here keep their number, so type 5 shows as REG_TYPE_5 and stays
// distinguishable.
std::string type_name(std::int32_t type) {
  switch (type) {
    case 0: return "REG_NONE";
    case 1: return "REG_SZ";
    case 2: return "REG_EXPAND_SZ";
    case 3: return "REG_BINARY";
    case 4: return "REG_DWORD";
    case 7: return "REG_MULTI_SZ";
    case 11: return "REG_QWORD";
    default: return "REG_TYPE_" + std::to_string(type);
  }
}

std::string display_data(const reg::RawValue& v) {
  // Text is cut at the first NUL, which hides a stored terminator and whatever follows it. Without
  // a NUL, find gives npos and substr returns the whole string.
  if (v.type == reg::kRegSz || v.type == 2) return v.data.substr(0, v.data.find('\0'));
  // Unlike the export, this accepts fewer than 4 bytes: 0A 00 shows as 0xa, and no bytes at all as
  // 0x0. Longer data would lose bytes in dword_of, so it falls through to hex.
  if (v.type == reg::kRegDword && v.data.size() <= 4) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", zorvia_reg::dword_of(v.data));
    return buf;
  }
  return zorvia_reg::hex_bytes(v.data, "");
}

std::string value_line(const reg::RawValue& v) {
  return "    " + (v.name.empty() ? std::string("(Default)") : v.name) + "    " + type_name(v.type) +
         "    " + display_data(v);
}

// Throws Failure on an unknown root, which run prints as the error line. The commands call this
// before open_store, so a mistyped key ends the command before the store is opened.
reg::KeyRef key_of(const std::string& text) {
  auto ref = reg::parse_key_path(text);
  if (!ref) throw Failure{"Invalid key '" + text + "': it must start with HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE or HKEY_CLASSES_ROOT (HKCU, HKLM, HKCR)."};
  return *ref;
}

std::string display_key(const reg::KeyRef& k) {
  std::string out(reg::root_name(k.root));
  std::string segment;
  // The loop runs one step past the end so that the last segment is appended too; the size test
  // must come first, before k.path[i] is compared.
  for (std::size_t i = 0; i <= k.path.size(); ++i) {
    if (i == k.path.size() || k.path[i] == '\\') {
      if (!segment.empty()) out += "\\" + segment;
      segment.clear();
    } else {
      segment += k.path[i];
    }
  }
  return out;
}

// Turns a store status into a Failure, so callers can go on as if each call succeeded. A status
// not passed through here or compared by hand would be lost.
void check(std::int32_t status) {
  if (status == reg::kNotFound) {
    throw Failure{"The registry key or value was not found."};
  }
  if (status != reg::kSuccess) {
    throw Failure{"The registry store failed (status " + std::to_string(status) + ")."};
  }
}

std::unique_ptr<reg::Registry> open_store() {
  std::string error;
  auto r = reg::make_native_registry(reg::default_store_path(), &error);
  if (!r) throw Failure{error};
  return r;
}

void query(const Options& o, std::ostream& out) {
  const reg::KeyRef k = key_of(o.key);
  auto r = open_store();
  // The output is collected first and printed only after every read has succeeded, so a failing
  // query leaves nothing half-written on standard output.
  std::ostringstream text;
  text << display_key(k) << "\n";
  if (o.name) {
    reg::RawValue v;
    check(r->query_raw_value(k.root, k.path, *o.name, v));
    text << value_line(v) << "\n";
  } else {
    std::vector<reg::RawValue> values;
    std::vector<std::string> subkeys;
    check(r->enum_values(k.root, k.path, values));
    check(r->enum_subkeys(k.root, k.path, subkeys));
    for (const auto& v : values) text << value_line(v) << "\n";
    if (!subkeys.empty()) text << "\n";
    for (const auto& s : subkeys) text << display_key(k) << "\\" << s << "\n";
  }
  out << text.str();
}

void add(const Options& o, std::ostream& out) {
  const reg::KeyRef k = key_of(o.key);
  if (!o.name && (o.type || o.data)) throw Failure{"/t and /d need /v NAME."};
  std::int32_t type = reg::kRegSz;
  // Starts as the text from /d, or empty text; for REG_DWORD the parsed number replaces it below.
  // Type and value must change together, since set_value receives both.
  reg::Value value = o.data.value_or("");
  if (o.type) {
    const std::string t = lower(*o.type);
    if (t == "reg_dword") {
      type = reg::kRegDword;
    } else if (t != "reg_sz") {
      throw Failure{"Invalid type '" + *o.type + "': use REG_SZ or REG_DWORD."};
    }
  }
  if (type == reg::kRegDword) {
    auto n = parse_dword(o.data.value_or(""));
    if (!n) throw Failure{"Invalid REG_DWORD data '" + o.data.value_or("") + "': give a number."};
    value = *n;
  }
  auto r = open_store();
  // Without /f the value is looked up first, and here not-found is the good outcome: it lets the
  // write go ahead. Any other failure goes through check, so a store that can't be read isn't
  // written to. With /f the lookup is skipped.
  if (o.name && !o.force) {
    reg::RawValue existing;
    const std::int32_t s = r->query_raw_value(k.root, k.path, *o.name, existing);
    if (s == reg::kSuccess) throw Failure{"The value '" + *o.name + "' exists; add /f to replace it."};
    if (s != reg::kNotFound) check(s);
  }
  // The key is created before the value that goes into it. Without /v this is the only write, and
  // /f then has no effect.
  check(r->create_key(k.root, k.path));
  if (o.name) check(r->set_value(k.root, k.path, *o.name, type, value));
  out << "The operation completed successfully.\n";
}

void remove(const Options& o, std::ostream& out) {
  const reg::KeyRef k = key_of(o.key);
  if (!o.name) throw Failure{"delete needs /v NAME."};
  if (!o.force) throw Failure{"delete needs /f to confirm."};
  auto r = open_store();
  reg::RawValue existing;
  // Looking the value up first makes a missing one end here with the not-found message, before
  // delete_value is reached. The data read is not used.
  check(r->query_raw_value(k.root, k.path, *o.name, existing));
  check(r->delete_value(k.root, k.path, *o.name));
  out << "The operation completed successfully.\n";
}

void export_all(std::ostream& out) {
  auto r = open_store();
  // export_registry can fail after writing some sections; the buffer keeps such a partial export
  // from reaching standard output, where it could pass for a complete one.
  std::ostringstream text;
  check(zorvia_reg::export_registry(*r, text));
  out << text.str();
}

int run(const std::vector<std::string>& args) {
  // Help is handled before parse and without opening the store, and arguments after it are
  // ignored.
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "/?")) {
    std::cout << kUsage;
    return 0;
  }
  try {
    const Options o = parse(args);
    if (o.command == "query") {
      query(o, std::cout);
    } else if (o.command == "add") {
      add(o, std::cout);
    } else if (o.command == "delete") {
      remove(o, std::cout);
    } else {
      // Whatever command is not matched above ends up exporting, so a new command accepted by
      // parse needs its own branch before this one.
      export_all(std::cout);
    }
    // Buffered text may fail to be written only at the flush, for example on a full disk, so the
    // stream state is tested after it to give the exit status.
    std::cout.flush();
    return std::cout ? 0 : 1;
  } catch (const Failure& f) {
    // Both handlers fall out to the return of 1 below, so a thrown error can't end in status 0.
    std::cerr << "ERROR: " << f.message << "\n";
  } catch (const std::exception& e) {
    std::cerr << "ERROR: " << e.what() << "\n";
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before run, which is where the standard streams are first written to.
  platform::system::settle_standard_streams();
  return run(std::vector<std::string>(argv + 1, argv + argc));
}
