// Prandel: the setup program of the add-in's 64-bit edition. That edition
// does not exist here; this stand-in writes what its setup would leave in the
// current user's registry, so the uninstaller and the settings program's
// edition switch can run for real:
//   Prandel             registers the edition: Manifest and LoadBehavior 3
//                       under its add-in key, and an uninstall entry
//                       "ZorviaVSTO版" whose command is `"<folder>/Prandel"
//                       /uninstall`, <folder> being the install folder
//   Prandel /uninstall  removes those three again (with the two keys when
//                       nothing else is left in them) and nothing else
// Exit status 0 on success, 1 with a one-line error, 2 for a wrong command line.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/vsto_edition.h"
#include "platform/registry/registry.h"
#include "platform/system/system.h"

namespace reg = platform::registry;

namespace {

constexpr std::string_view kProgram = "Prandel";
// The edition's subkey in the uninstall list.
constexpr std::string_view kEntryName = "Quorin64";
constexpr std::string_view kUninstallArgument = "/uninstall";

struct Failure {
  std::string message;
};

void check(std::int32_t status, const std::string& what) {
  if (status != reg::kSuccess) throw Failure{"cannot " + what + " (registry status " + std::to_string(status) + ")"};
}

std::string entry_key() { return std::string(common::kUninstallKey) + "\\" + std::string(kEntryName); }

void install(reg::Registry& r) {
  auto env = platform::system::make_system_environment();
  const auto folder = platform::system::program_install_folder(*env);
  if (!folder) throw Failure{"cannot find the install folder"};
  const std::string program = (*folder / std::string(kProgram)).string();
  // The uninstall command quotes the program, so its path can hold blanks
  // but no double quote.
  if (program.find('"') != std::string::npos) {
    throw Failure{"the install folder's name holds a double quote: " + folder->string()};
  }
  const std::string entry = entry_key();
  check(r.create_key(reg::kCurrentUser, entry), "create the uninstall entry");
  check(r.set_value(reg::kCurrentUser, entry, "DisplayName", reg::kRegSz, std::string(common::kVstoDisplayName)),
        "write DisplayName");
  check(r.set_value(reg::kCurrentUser, entry, "UninstallString", reg::kRegSz,
                    "\"" + program + "\" " + std::string(kUninstallArgument)),
        "write UninstallString");
  // Manifest last: it is what says the edition is installed.
  check(r.create_key(reg::kCurrentUser, common::kQuorin64Key), "create the add-in key");
  check(r.set_value(reg::kCurrentUser, common::kQuorin64Key, "LoadBehavior", reg::kRegDword, 3),
        "write LoadBehavior");
  check(r.set_value(reg::kCurrentUser, common::kQuorin64Key, "Manifest", reg::kRegSz,
                    (*folder / "Quorin64.vsto").string() + "|vstolocal"),
        "write Manifest");
}

// Deletes the key when nothing is left in it; a missing key is fine.
void delete_if_empty(reg::Registry& r, std::string_view key, const std::string& what) {
  std::vector<reg::RawValue> values;
  std::vector<std::string> subkeys;
  const std::int32_t s = r.enum_values(reg::kCurrentUser, key, values);
  if (s == reg::kNotFound) return;
  check(s, "read " + what);
  check(r.enum_subkeys(reg::kCurrentUser, key, subkeys), "read " + what);
  if (values.empty() && subkeys.empty()) check(r.delete_key(reg::kCurrentUser, key), "delete " + what);
}

// A value that is already gone (or whose key is) is no error.
void delete_value(reg::Registry& r, std::string_view key, std::string_view name) {
  const std::int32_t s = r.delete_value(reg::kCurrentUser, key, name);
  if (s != reg::kNotFound) check(s, "delete " + std::string(name));
}

void uninstall(reg::Registry& r) {
  // Manifest first: from then on the edition counts as removed.
  delete_value(r, common::kQuorin64Key, "Manifest");
  delete_value(r, common::kQuorin64Key, "LoadBehavior");
  delete_if_empty(r, common::kQuorin64Key, "the add-in key");
  const std::string entry = entry_key();
  delete_value(r, entry, "DisplayName");
  delete_value(r, entry, "UninstallString");
  delete_if_empty(r, entry, "the uninstall entry");
}

}  // namespace

int main(int argc, char** argv) {
  platform::system::settle_standard_streams();
  const bool removing = argc == 2 && std::string_view(argv[1]) == kUninstallArgument;
  if (argc > 2 || (argc == 2 && !removing)) {
    std::fprintf(stderr, "usage: Prandel [/uninstall]\n");
    return 2;
  }
  try {
    std::string error;
    auto r = reg::make_native_registry(reg::default_store_path(), &error);
    if (!r) throw Failure{error};
    if (removing) {
      uninstall(*r);
    } else {
      install(*r);
    }
    return 0;
  } catch (const Failure& f) {
    std::fprintf(stderr, "Prandel: %s\n", f.message.c_str());
  }
  return 1;
}
