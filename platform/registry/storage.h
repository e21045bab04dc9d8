#pragma once
// The storage under the registry semantics: a few atomic operations on keys
// named by folded paths. One implementation of the semantics (registry.cpp)
// runs over either backend, so the SQLite store and the in-memory fake
// cannot drift apart.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"

namespace platform::registry::detail {

// ASCII case folding: the registry compares names this way.
std::string fold(std::string_view text);

// A key below a root. The root key itself has no names.
struct KeyPath {
  std::vector<std::string> names;  // segments as the caller spelled them
  std::string folded;              // folded segments joined by '\'
  std::string parent_folded;       // the same for the parent key

  static KeyPath from(std::string_view path);  // empty segments are skipped
  bool is_root() const { return names.empty(); }
  // The first n segments.
  KeyPath prefix(std::size_t n) const;
};

// value_changed: a conditional change found a value other than its caller saw.
enum class StoreStatus { ok, key_missing, value_missing, has_subkeys, no_more_items, io_error, value_changed };

// A value as its caller last saw it: by folded name, its stored form, or
// nullopt when it was missing; `key` when it is under another key than the
// one changed (same root).
struct SeenValue {
  std::string folded_name;
  std::optional<RawValue> stored;
  std::optional<KeyPath> key;
};

class Storage {
 public:
  virtual ~Storage() = default;
  virtual StoreStatus key_exists(Root root, const KeyPath& key) = 0;
  // Creates the key and its missing parents; existing keys keep their spelling.
  virtual StoreStatus create_key(Root root, const KeyPath& key) = 0;
  virtual StoreStatus get_value(Root root, const KeyPath& key, std::string_view folded_name,
                                RawValue& out) = 0;
  // Inserts or replaces one value; a replaced value keeps its stored name.
  // With create_keys the missing keys are created in the same step.
  virtual StoreStatus put_value(Root root, const KeyPath& key, std::string_view folded_name,
                                const RawValue& value, bool create_keys) = 0;
  // Inserts or replaces every value (each keyed by its folded name) in one
  // transaction: all are stored or none.
  virtual StoreStatus put_values(Root root, const KeyPath& key, const std::vector<RawValue>& values,
                                 bool create_keys) = 0;
  virtual StoreStatus delete_value(Root root, const KeyPath& key,
                                   std::string_view folded_name) = 0;
  // Under an existing key, in one transaction: while every value of `seen`
  // is stored as seen (type and bytes), writes `writes` (keyed by their
  // folded names) and deletes the values named in `deletes` (folded);
  // value_changed, with nothing changed, when one is not.
  virtual StoreStatus change_values_if(Root root, const KeyPath& key, const std::vector<SeenValue>& seen,
                                       const std::vector<RawValue>& writes,
                                       const std::vector<std::string>& deletes) = 0;
  // Deletes a key that has no subkeys, with its values. Never the root key.
  virtual StoreStatus delete_key(Root root, const KeyPath& key) = 0;
  // Ordered by folded name. Both backends keep the subkeys of each key in an
  // index of their own, so a listing never looks at the rest of the root.
  virtual StoreStatus list_subkeys(Root root, const KeyPath& key,
                                   std::vector<std::string>& names) = 0;
  // The subkey at `index` in the order of list_subkeys; no_more_items past
  // the last.
  virtual StoreStatus subkey_at(Root root, const KeyPath& key, std::uint32_t index,
                                std::string& name) = 0;
  virtual StoreStatus list_values(Root root, const KeyPath& key,
                                  std::vector<RawValue>& values) = 0;
  // Waits until no commit of any connection is half done, then returns a
  // number that changes whenever another connection has committed a change
  // (but not for this storage's own writes); nullopt when the backend cannot
  // tell or the store cannot be read.
  virtual std::optional<std::int64_t> settled_version() { return std::nullopt; }
  // How far a commit must have reached the disk when it returns (see
  // Registry::set_durability); a store in memory has no disk.
  virtual void set_durability(system::Durability) {}
  // The store, for a line about a failure ("registry store /path").
  virtual std::string name() const = 0;
  // Why the last change that failed did fail; empty when the backend
  // cannot tell.
  virtual std::string last_error() const { return {}; }
};

// Whether the store's files may have been changed by anyone since the
// previous poll. Never blocks.
class ChangeWatch {
 public:
  enum class Poll {
    unchanged,  // nothing can have changed the store since the previous poll
    changed,    // something may have
    broken,     // the watch is gone (or never was): nothing can be known
  };
  virtual ~ChangeWatch() = default;
  virtual Poll poll() = 0;
};

// inotify on the SQLite store at `file`: its folder, the file and its
// write-ahead log. A watch that cannot be set up polls `broken`.
std::unique_ptr<ChangeWatch> make_store_watch(const std::filesystem::path& file);

// Keeps the values and keys read from `inner` and serves them again while
// `watch` (polled at the start of every read) says the store is unchanged.
// A broken watch makes every call go to `inner`.
std::unique_ptr<Storage> make_caching_storage(std::unique_ptr<Storage> inner,
                                              std::unique_ptr<ChangeWatch> watch);

// The storage of make_native_registry over an opened SQLite storage: the
// cache above it, watching `file`.
std::unique_ptr<Storage> make_native_storage(std::unique_ptr<Storage> sqlite,
                                             const std::filesystem::path& file);

std::unique_ptr<Storage> make_memory_storage();
std::unique_ptr<Storage> open_sqlite_storage(const std::filesystem::path& file, std::string* error);
std::unique_ptr<Registry> make_registry(std::unique_ptr<Storage> storage);

}  // namespace platform::registry::detail
