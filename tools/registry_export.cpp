/*
 * Turns the registry store into text by walking each of three roots recursively. A key's values
 * and subkey names are both read before its section is written; then the walk goes down into the
 * subkeys. The first failing read stops the whole walk and its status passes up unchanged, with
 * the text written so far left in the stream.
 */
#include "tools/registry_export.h"

#include <cstdio>
#include <string>
#include <vector>

namespace zorvia_reg {
namespace {

namespace reg = platform::registry;

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

void write_value(const reg::RawValue& v, std::ostream& out) {
  out << (v.name.empty() ? std::string("@") : quoted(v.name)) << "=";
  // The explicit length 3 keeps the leading NUL in the search set; without it the set would be
  // empty. Text holding NUL, CR or LF goes to the hex form, so a value stays on one line.
  if (v.type == reg::kRegSz && v.data.find_first_of(std::string("\0\r\n", 3)) == std::string::npos) {
    out << quoted(v.data);
  } else if (v.type == reg::kRegDword && v.data.size() == 4) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "dword:%08x", dword_of(v.data));
    out << buf;
  } else {
    char buf[24];
    std::snprintf(buf, sizeof buf, "hex(%x):", static_cast<unsigned>(v.type));
    out << buf << hex_bytes(v.data, ",");
  }
  out << "\n";
}

std::int32_t export_key(reg::Registry& r, reg::Root root, const std::string& path,
                        const std::string& shown, std::ostream& out) {
  std::vector<reg::RawValue> values;
  std::vector<std::string> subkeys;
  if (std::int32_t s = r.enum_values(root, path, values); s != reg::kSuccess) return s;
  if (std::int32_t s = r.enum_subkeys(root, path, subkeys); s != reg::kSuccess) return s;
  // An empty path means a root, which gets a section only if it has values; other keys get one
  // even when empty.
  if (!path.empty() || !values.empty()) {
    out << "[" << shown << "]\n";
    for (const auto& v : values) write_value(v, out);
    out << "\n";
  }
  for (const auto& s : subkeys) {
    const std::int32_t status = export_key(r, root, path.empty() ? s : path + "\\" + s, shown + "\\" + s, out);
    if (status != reg::kSuccess) return status;
  }
  return reg::kSuccess;
}

}  // namespace

std::string hex_bytes(const std::string& data, const char* separator) {
  std::string out;
  char buf[4];
  for (std::size_t i = 0; i < data.size(); ++i) {
    // The cast stops a negative char from being sign-extended: byte FF must give "FF", not
    // "FFFFFFFF" cut to fit buf.
    std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(data[i]));
    out += buf;
    if (i + 1 < data.size()) out += separator;
  }
  return out;
}

std::uint32_t dword_of(const std::string& data) {
  std::uint32_t u = 0;
  for (std::size_t i = 0; i < data.size() && i < 4; ++i) {
    // Byte i lands at bit 8*i, so 78 56 34 12 gives 0x12345678. Missing bytes count as zero and
    // bytes past the fourth are ignored.
    u |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
  }
  return u;
}

std::int32_t export_registry(reg::Registry& registry, std::ostream& out) {
  out << "ZORVIA REGISTRY EXPORT 1\n\n";
  for (reg::Root root : {reg::kClassesRoot, reg::kCurrentUser, reg::kLocalMachine}) {
    const std::int32_t s = export_key(registry, root, "", std::string(reg::root_name(root)), out);
    if (s != reg::kSuccess) return s;
  }
  return reg::kSuccess;
}

}  // namespace zorvia_reg
