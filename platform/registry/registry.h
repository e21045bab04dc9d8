#pragma once
// The per-user registry: keys under three roots, named values of a type code.
// Two ways in, over one store:
//  - the API path: status codes like the Win32 registry (0 success, 2 not
//    found, ...); keys are only opened, never created, except by create_key.
//  - the shell path: full value paths ("HKEY_CURRENT_USER\Velmora\handmode",
//    "HKCU\..."), an error (empty optional / false) for anything missing or
//    unconvertible, and writes that create missing keys.
// Key and value names compare without regard to ASCII case and keep the
// spelling they were created with. Every read sees the last write of any
// process at once: the native store serves a value from memory only while a
// watch on its files proves that nobody has written since it was read.
// No call throws.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/system/durability.h"

namespace platform::log {
class Log;
}
namespace platform::system {
class Environment;
}

namespace platform::registry {

// Root key handles, as the programs pass them.
using Root = std::uint32_t;
inline constexpr Root kClassesRoot = 0x80000000u;  // HKEY_CLASSES_ROOT
inline constexpr Root kCurrentUser = 0x80000001u;  // HKEY_CURRENT_USER
inline constexpr Root kLocalMachine = 0x80000002u;  // HKEY_LOCAL_MACHINE

// Value type codes.
inline constexpr std::int32_t kRegSz = 1;
inline constexpr std::int32_t kRegDword = 4;

// Statuses of the API path.
inline constexpr std::int32_t kSuccess = 0;
inline constexpr std::int32_t kNotFound = 2;         // key or value missing
inline constexpr std::int32_t kAccessDenied = 5;     // deleting a root, or a key with subkeys
inline constexpr std::int32_t kInvalidHandle = 6;    // unknown root
inline constexpr std::int32_t kInvalidData = 13;     // value not convertible to the type
inline constexpr std::int32_t kMoreData = 234;       // stored DWORD longer than 4 bytes
inline constexpr std::int32_t kNoMoreItems = 259;    // no subkey at that index
inline constexpr std::int32_t kIoFailed = 1016;      // the store could not be read or written
inline constexpr std::int32_t kUnsupportedType = -1; // stored type other than REG_SZ/REG_DWORD
inline constexpr std::int32_t kValueChanged = -2;    // a conditional change found a value changed

// A caller's value: nothing (empty), a text, a whole number, a truth value.
using Value = std::variant<std::monostate, std::string, std::int32_t, bool>;

// A value as stored: type code and raw bytes (REG_SZ: UTF-8 text without a
// terminating NUL; REG_DWORD: 4 bytes, little-endian).
struct RawValue {
  std::string name;
  std::int32_t type = 0;
  std::string data;
  friend bool operator==(const RawValue&, const RawValue&) = default;
};

// One value of a batch write: its name, type code (kRegSz or kRegDword) and
// value, converted as set_value converts it.
struct ValueWrite {
  std::string name;
  std::int32_t type = kRegSz;
  Value value;
};

// A value as its reader saw it: its stored form (query_raw_value), or
// nothing when it was missing. `key` names the key it is under, below the
// root of the change, when that is not the key being changed.
struct SeenValue {
  SeenValue(std::string value_name, std::optional<RawValue> stored_form, std::optional<std::string> key_path = {})
      : name(std::move(value_name)), stored(std::move(stored_form)), key(std::move(key_path)) {}
  std::string name;
  std::optional<RawValue> stored;
  std::optional<std::string> key;
};

// A key named by its root and its path below the root ("Software\RIRorividez").
struct KeyRef {
  Root root = kCurrentUser;
  std::string path;
};

// The value of a stored form as query_value gives it (0), or the status
// query_value would return for it; `value` is left as it was then.
std::int32_t decode_value(const RawValue& raw, Value& value);

// "HKEY_CURRENT_USER" / "HKCU" (any letter case) and the other two roots.
std::optional<Root> root_from_name(std::string_view name);
// "HKEY_CURRENT_USER" etc.; empty for an unknown root.
std::string_view root_name(Root root);
// A full key path: root name, then the key path ("HKCU\Velmora", "HKLM").
std::optional<KeyRef> parse_key_path(std::string_view full_path);

class Registry {
 public:
  virtual ~Registry() = default;

  // ---- API path --------------------------------------------------------
  // Creates the key and any missing parents; an existing key is unchanged.
  virtual std::int32_t create_key(Root root, std::string_view path) = 0;
  // 0 when the key exists, kNotFound otherwise. Creates nothing.
  virtual std::int32_t open_key(Root root, std::string_view path) = 0;
  // Writes under an existing key only. Type kRegSz stores the value as text
  // (truth values "True"/"False", numbers in decimal, empty as ""); kRegDword
  // stores it as a signed 32-bit number (texts must be whole numbers, true is
  // -1), else kInvalidData and nothing written. Any other type code writes
  // nothing and returns 0.
  virtual std::int32_t set_value(Root root, std::string_view path, std::string_view name,
                                 std::int32_t type, const Value& value) = 0;
  // On 0, `value` becomes the text before the first NUL (REG_SZ) or the
  // signed 32-bit number (REG_DWORD). On any other status, `value` is left
  // as it was; a stored type other than REG_SZ/REG_DWORD gives kUnsupportedType.
  virtual std::int32_t query_value(Root root, std::string_view path, std::string_view name,
                                   Value& value) = 0;
  // Deletes one value; a missing value under an existing key is no error.
  // Never deletes a key.
  virtual std::int32_t delete_value(Root root, std::string_view path, std::string_view name) = 0;
  // Deletes a key without subkeys, with its values (kAccessDenied when it
  // has subkeys or is a root itself).
  virtual std::int32_t delete_key(Root root, std::string_view path) = 0;
  // Names of the direct subkeys / the values of a key, ordered by their
  // case-folded names.
  virtual std::int32_t enum_subkeys(Root root, std::string_view path,
                                    std::vector<std::string>& names) = 0;
  virtual std::int32_t enum_values(Root root, std::string_view path,
                                   std::vector<RawValue>& values) = 0;
  // The name of the subkey at `index` (from 0) in the order of enum_subkeys:
  // 0 and `name` set, kNoMoreItems past the last subkey, kNotFound when the
  // key is missing; `name` is left as it was on any status but 0. Each call
  // reads the store anew, so a walk by index sees keys that others add or
  // delete meanwhile, as a walk over an open key would.
  virtual std::int32_t enum_subkey(Root root, std::string_view path, std::uint32_t index,
                                   std::string& name) = 0;
  // Writes several values under an existing key in one store transaction:
  // every value is stored, or none (another process reads the old values or
  // all the new ones, and a process killed meanwhile leaves the old ones).
  // kInvalidData when a value does not convert to its type, kNotFound when
  // the key is missing, kIoFailed when the store refuses; nothing is written
  // then. Type codes other than kRegSz/kRegDword are refused as kInvalidData.
  virtual std::int32_t set_values(Root root, std::string_view path, const std::vector<ValueWrite>& values) = 0;
  // The read-decide-write of values that another process changes too: under
  // an existing key, in one store transaction, writes `writes` and deletes
  // the values named in `deletes` only while every value of `seen` is still
  // stored as seen (type and bytes; a value seen missing must still be
  // missing, as must one whose key is gone). A seen value can be under
  // another key of the same root: one key's values go only while another's
  // stay as read. kValueChanged, changing nothing, when one is not: the
  // caller reads again and decides anew. Otherwise as set_values.
  virtual std::int32_t change_values_if(Root root, std::string_view path, const std::vector<SeenValue>& seen,
                                        const std::vector<ValueWrite>& writes,
                                        const std::vector<std::string>& deletes) = 0;
  // The stored form of one value, whatever its type.
  virtual std::int32_t query_raw_value(Root root, std::string_view path, std::string_view name,
                                       RawValue& value) = 0;
  // Stores raw bytes of any type code under an existing key (tests plant
  // values of other types with it).
  virtual std::int32_t set_raw_value(Root root, std::string_view path, std::string_view name,
                                     std::int32_t type, std::string_view data) = 0;

  // ---- shell path ------------------------------------------------------
  // Full paths: root name, key path, value name ("HKCU\Velmora\handmode").
  // A path ending in "\" names the key itself: read/write its default
  // (unnamed) value, delete the key (only without subkeys).
  //
  // The stored value: a text for REG_SZ, a number for REG_DWORD. Fails on a
  // missing key or value and on any other stored type.
  virtual std::optional<Value> shell_read(std::string_view full_path) = 0;
  // type_name "REG_SZ" or "REG_DWORD". Creates missing keys. Fails, writing
  // nothing, when the value cannot be converted to the type.
  [[nodiscard]] virtual bool shell_write(std::string_view full_path, const Value& value,
                                         std::string_view type_name) = 0;
  // The shell path's batch: the values under the key `full_key_path`
  // ("HKCU\Velmora"), missing keys created, all in one store transaction;
  // false, writing nothing, on any failure (as set_values).
  [[nodiscard]] virtual bool shell_write_values(std::string_view full_key_path,
                                                const std::vector<ValueWrite>& values) = 0;
  // Fails on a missing value (or key).
  [[nodiscard]] virtual bool shell_delete(std::string_view full_path) = 0;
  // Whether the shell object can be created at all; when not, every shell
  // call fails.
  virtual bool shell_available() const = 0;
  // The test switch: makes the shell path unavailable.
  virtual void set_shell_failing(bool failing) = 0;
  // The test switch of a store that cannot be written (a full disk): every
  // change on either path (value writes, deletes, key creation) fails
  // (kIoFailed / false) and changes nothing.
  virtual void set_writes_failing(bool failing) = 0;
  // Where failed changes of either path are told: one line per value or key
  // (a batch, one line), naming the store and the cause, until a change of
  // it succeeds again, so a program that keeps writing to a full store does
  // not flood the log. Nothing is told without one (nullptr, the default).
  virtual void set_failure_log(log::Log* log) = 0;
  // How far every later change of either path must have reached the disk
  // when its call returns. durable, the default: the store syncs its log at
  // each commit, so what a person saved survives a power cut right after.
  // run_time: the commit waits for no disk (the store's checkpoints and the
  // system's writeback take it there later); for a process that rewrites
  // run-time values many times a second, which a power cut may set back to
  // an earlier value but never tear. A store in memory keeps nothing either way.
  virtual void set_durability(system::Durability durability) = 0;
};

// The per-user store file: $ZORVIA_REGISTRY, else
// ${XDG_CONFIG_HOME:-$HOME/.config}/zorvia/registry.db.
std::filesystem::path default_store_path();
// The store file a process of this user whose environment is `env` uses, by
// the same rule (the user's home folder where HOME is unset).
std::filesystem::path store_path(const system::Environment& env);

// The files that a change of the SQLite store at `file` writes: the file
// itself and its write-ahead log.
std::vector<std::filesystem::path> store_files(const std::filesystem::path& file);

// The SQLite store at `file`, created (with its folders) private to the user
// when missing. nullptr when it cannot be opened; `error` then says why.
std::unique_ptr<Registry> make_native_registry(const std::filesystem::path& file,
                                               std::string* error = nullptr);
// The same semantics in memory, for tests.
std::unique_ptr<Registry> make_fake_registry();

}  // namespace platform::registry
