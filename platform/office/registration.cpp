/*
 * Writes, removes and reads the registry entries that let a host find an add-in. Registration
 * links a ProgID to a class id and that to the library file, then adds the add-in's own key;
 * unregistration deletes the same trees. On the host's side, startup_addins picks the ProgIDs to
 * load and registered_library follows the links back to a file. Writes and deletions carry on
 * after a failure and report it at the end, so a false result can mean a partly done job.
 */
#include "platform/office/registration.h"

#include <dlfcn.h>

#include <cstdio>

#include <algorithm>
#include <cctype>

#include "platform/office/addin.h"

namespace platform::office {

namespace reg = platform::registry;

namespace {

std::string join(std::string_view a, std::string_view b) {
  std::string out(a);
  out += '\\';
  out += b;
  return out;
}

std::optional<std::string> read_text(reg::Registry& r, reg::Root root, std::string_view key, std::string_view name) {
  reg::Value v;
  // A missing value and one that is not text both give nothing, so callers cannot tell them apart.
  if (r.query_value(root, key, name, v) != reg::kSuccess) return std::nullopt;
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return std::nullopt;
}

bool write(reg::Registry& r, reg::Root root, std::string_view key, std::string_view name, std::int32_t type,
           const reg::Value& v) {
  // The key is created first, and the value is set only if that succeeded.
  return r.create_key(root, key) == reg::kSuccess && r.set_value(root, key, name, type, v) == reg::kSuccess;
}

// Deletes a key and everything below it; a missing key is no error.
bool delete_tree(reg::Registry& r, reg::Root root, const std::string& key) {
  if (r.open_key(root, key) != reg::kSuccess) return true;
  // The names are collected before anything is deleted, and the subkeys go before their parent, so
  // the key has none left when its own turn comes.
  std::vector<std::string> subkeys;
  r.enum_subkeys(root, key, subkeys);
  bool ok = true;
  // The call stands left of the &&, so one subkey that fails does not keep its siblings from being
  // deleted.
  for (const auto& sub : subkeys) ok = delete_tree(r, root, join(key, sub)) && ok;
  return r.delete_key(root, key) == reg::kSuccess && ok;
}

}  // namespace

std::string disabled_items_key(std::string_view version) {
  return "Software\\Microsoft\\Office\\" + std::string(version) + "\\PowerPoint\\Resiliency\\DisabledItems";
}

bool register_class(reg::Registry& r, const ClassRegistration& c) {
  const std::string class_key = "CLSID\\" + c.clsid;
  // The ProgID leads to the class id, and the class key leads to the library and back to the
  // ProgID. registered_library reads the first two links, so both functions must agree on these
  // key names.
  bool ok = write(r, reg::kClassesRoot, join(c.progid, "CLSID"), "", reg::kRegSz, c.clsid);
  ok = write(r, reg::kClassesRoot, join(class_key, "InprocServer32"), "", reg::kRegSz, c.library.string()) && ok;
  ok = write(r, reg::kClassesRoot, join(class_key, "ProgID"), "", reg::kRegSz, c.progid) && ok;
  return ok;
}

bool unregister_class(reg::Registry& r, std::string_view progid, std::string_view clsid) {
  // Both trees are tried before the results are combined; a direct && of the calls would leave the
  // class key behind when the first failed.
  const bool a = delete_tree(r, reg::kClassesRoot, std::string(progid));
  const bool b = delete_tree(r, reg::kClassesRoot, "CLSID\\" + std::string(clsid));
  return a && b;
}

bool write_addin_key(reg::Registry& r, const AddinKey& k) {
  const std::string key = join(k.key, k.progid);
  bool ok = write(r, k.root, key, "FriendlyName", reg::kRegSz, k.friendly_name);
  ok = write(r, k.root, key, "Description", reg::kRegSz, k.description) && ok;
  ok = write(r, k.root, key, "LoadBehavior", reg::kRegDword, k.load_behavior) && ok;
  ok = write(r, k.root, key, "CommandLineSafe", reg::kRegDword, k.command_line_safe) && ok;
  return ok;
}

bool delete_addin_key(reg::Registry& r, reg::Root root, std::string_view key, std::string_view progid) {
  return delete_tree(r, root, join(key, progid));
}

// Registers all the classes under the library that contains anchor, then the add-in key. Nothing
// is written if the site, its interface version or the library's file name is unsuitable.
std::int32_t register_server(const ServerSite* site, std::int32_t built_for, const ServerRegistration& s,
                             const void* anchor) {
  if (!site || !site->registry) return kInvalidArgument;
  if (site->interface_version != built_for) return kInterfaceMismatch;
  const auto self = module_file(anchor);
  if (!self) return kFail;
  auto& r = *site->registry;
  bool ok = true;
  // The same library file is entered for each class, and a class that fails does not stop the
  // next.
  for (const auto& [progid, clsid] : s.classes) ok = register_class(r, {progid, clsid, *self}) && ok;
  ok = write_addin_key(r, s.addin) && ok;
  return ok ? kOk : kFail;
}

std::int32_t unregister_server(const ServerSite* site, std::int32_t built_for, const ServerRegistration& s) {
  if (!site || !site->registry) return kInvalidArgument;
  if (site->interface_version != built_for) return kInterfaceMismatch;
  auto& r = *site->registry;
  bool ok = true;
  for (const auto& [progid, clsid] : s.classes) ok = unregister_class(r, progid, clsid) && ok;
  ok = delete_addin_key(r, s.addin.root, s.addin.key, s.addin.progid) && ok;
  return ok ? kOk : kFail;
}

std::optional<std::filesystem::path> registered_library(reg::Registry& r, std::string_view progid) {
  if (progid.empty()) return std::nullopt;
  const auto clsid = read_text(r, reg::kClassesRoot, join(progid, "CLSID"), "");
  // A broken link at either step gives nothing. The path comes back as registered, without a check
  // that the file exists.
  if (!clsid || clsid->empty()) return std::nullopt;
  const auto file = read_text(r, reg::kClassesRoot, "CLSID\\" + *clsid + "\\InprocServer32", "");
  if (!file || file->empty()) return std::nullopt;
  return std::filesystem::path(*file);
}

// Collects the ProgIDs to load, in registry order, with the user's entries ahead of the machine's.
// An entry must ask for loading at startup, must not be disabled and, on the wps9 path, must be on
// the white list.
std::vector<std::string> startup_addins(reg::Registry& r, HostPath path, std::string_view version) {
  std::vector<std::pair<reg::Root, std::string_view>> places;
  if (path == HostPath::wps8) {
    places = {{reg::kCurrentUser, kWpsAddinsKey}};
  } else {
    places = {{reg::kCurrentUser, kPowerPointAddinsKey}, {reg::kLocalMachine, kPowerPointAddinsKey}};
  }
  std::vector<reg::RawValue> disabled;
  // The result is not checked here or for the white list: an empty disabled list excludes nothing,
  // while an empty white list lets nothing through on wps9.
  r.enum_values(reg::kCurrentUser, disabled_items_key(version), disabled);
  std::vector<reg::RawValue> white_list;
  r.enum_values(reg::kCurrentUser, kWpsWhiteListKey, white_list);
  const auto listed = [](const std::vector<reg::RawValue>& values, std::string_view progid) {
    return std::any_of(values.begin(), values.end(),
                       [&](const reg::RawValue& v) { return same_name(v.name, progid); });
  };

  std::vector<std::string> out;
  for (const auto& [root, key] : places) {
    std::vector<std::string> progids;
    if (r.enum_subkeys(root, key, progids) != reg::kSuccess) continue;
    for (const auto& progid : progids) {
      // Only accepted ProgIDs are in out, so a user entry hides the machine's entry of the same
      // name only if it passed the tests below itself.
      if (std::any_of(out.begin(), out.end(), [&](const std::string& p) { return same_name(p, progid); })) {
        continue;
      }
      reg::Value behavior;
      if (r.query_value(root, join(key, progid), "LoadBehavior", behavior) != reg::kSuccess) continue;
      // A LoadBehavior stored as anything but a 32-bit integer is treated like one that does not
      // ask for loading.
      const auto* n = std::get_if<std::int32_t>(&behavior);
      if (!n || *n != kLoadAtStartup) continue;
      if (path == HostPath::wps9 && !listed(white_list, progid)) continue;
      if (listed(disabled, progid)) continue;
      // Registered by a manifest and without a library of ours: an add-in
      // that the .NET runtime for Office loads, and no host here has one.
      // There is nothing to load and nothing the user could mend, so it is
      // passed over without a word, at every start.
      const auto manifest = read_text(r, root, join(key, progid), "Manifest");
      if (manifest && !manifest->empty() && !registered_library(r, progid)) continue;
      out.push_back(progid);
    }
  }
  return out;
}

bool disable_addin(reg::Registry& r, std::string_view version, std::string_view progid) {
  // The ProgID has to be the value's name, since that is what startup_addins compares.
  return write(r, reg::kCurrentUser, disabled_items_key(version), progid, reg::kRegSz, std::string(progid));
}

std::optional<std::filesystem::path> module_file(const void* anchor) {
  Dl_info info{};
  // dladdr names the loaded module that contains the address, so anchor must lie inside the
  // library that is to be registered.
  if (dladdr(anchor, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == '\0') return std::nullopt;
  std::error_code ec;
  auto p = std::filesystem::canonical(info.dli_fname, ec);
  // If the path cannot be resolved, the name the loader reported is used as it stands.
  if (ec) return std::filesystem::path(info.dli_fname);
  return p;
}

std::string result_text(std::int32_t result) {
  char buf[16];
  // The cast prints a negative result as its two's complement: -1 becomes 0xFFFFFFFF. That is ten
  // characters and a terminator, which fit in the buffer.
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(result));
  return buf;
}

}  // namespace platform::office
