// In-memory storage for the fake registry.

#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "platform/registry/registry.h"
#include "platform/registry/storage.h"

namespace platform::registry::detail {
namespace {

struct Key {
  std::string name;                        // last segment as first spelled
  // Kept so that delete_key can find the key's entry in the parent index without cutting up its
  // path.
  std::string parent;                      // folded path of the parent
  std::map<std::string, RawValue> values;  // by folded name
};

// One mutex guards both maps. The public methods that touch them take it and the private helpers
// expect it held; it is not recursive, so a public method must not call another locking one.
class MemoryStorage final : public Storage {
 public:
  std::string name() const override { return "registry in memory"; }
  StoreStatus key_exists(Root root, const KeyPath& key) override {
    std::lock_guard lock(mutex_);
    return find(root, key) ? StoreStatus::ok : StoreStatus::key_missing;
  }

  StoreStatus create_key(Root root, const KeyPath& key) override {
    std::lock_guard lock(mutex_);
    create_locked(root, key);
    return StoreStatus::ok;
  }

  StoreStatus get_value(Root root, const KeyPath& key, std::string_view folded_name,
                        RawValue& out) override {
    std::lock_guard lock(mutex_);
    Key* k = find(root, key);
    if (!k) return StoreStatus::key_missing;
    auto it = k->values.find(std::string(folded_name));
    if (it == k->values.end()) return StoreStatus::value_missing;
    out = it->second;
    return StoreStatus::ok;
  }

  StoreStatus put_value(Root root, const KeyPath& key, std::string_view folded_name,
                        const RawValue& value, bool create_keys) override {
    std::lock_guard lock(mutex_);
    // With create_keys the lookup cannot fail, since missing parents are made too; without it a
    // missing key is reported and nothing is stored.
    Key* k = create_keys ? create_locked(root, key) : find(root, key);
    if (!k) return StoreStatus::key_missing;
    auto [it, inserted] = k->values.try_emplace(std::string(folded_name), value);
    // An existing value takes only the new type and data, so its name keeps the first spelling:
    // writing "SPEED" over "Speed" still lists "Speed", if both fold alike.
    if (!inserted) {
      it->second.type = value.type;
      it->second.data = value.data;
    }
    return StoreStatus::ok;
  }

  StoreStatus put_values(Root root, const KeyPath& key, const std::vector<RawValue>& values,
                         bool create_keys) override {
    std::lock_guard lock(mutex_);
    Key* k = create_keys ? create_locked(root, key) : find(root, key);
    if (!k) return StoreStatus::key_missing;
    // Names that fold alike within one batch share an entry: the last one's data wins under the
    // first one's spelling.
    for (const RawValue& value : values) {
      auto [it, inserted] = k->values.try_emplace(fold(value.name), value);
      if (!inserted) {
        it->second.type = value.type;
        it->second.data = value.data;
      }
    }
    return StoreStatus::ok;
  }

  StoreStatus change_values_if(Root root, const KeyPath& key, const std::vector<SeenValue>& seen,
                               const std::vector<RawValue>& writes, const std::vector<std::string>& deletes) override {
    std::lock_guard lock(mutex_);
    Key* k = find(root, key);
    if (!k) return StoreStatus::key_missing;
    // Every check comes before the first write and under the same lock, so value_changed leaves
    // the store exactly as it was.
    for (const SeenValue& v : seen) {
      // A value under a key that is gone is missing.
      const Key* holder = v.key ? find(root, *v.key) : k;
      // Without a holder the iterator is only a placeholder; present tests holder first, so
      // iterators of two different maps are never compared.
      const auto it = holder ? holder->values.find(v.folded_name) : k->values.end();
      const bool present = holder && it != holder->values.end();
      // A seen entry with nothing stored asserts absence, so a value that has appeared since
      // counts as a change just like one that has vanished.
      if (present != v.stored.has_value()) return StoreStatus::value_changed;
      if (present && (it->second.type != v.stored->type || it->second.data != v.stored->data)) {
        return StoreStatus::value_changed;
      }
    }
    for (const RawValue& value : writes) {
      auto [it, inserted] = k->values.try_emplace(fold(value.name), value);
      if (!inserted) {
        it->second.type = value.type;
        it->second.data = value.data;
      }
    }
    // Deletes run after the writes, so a name in both lists ends up gone. These names must come
    // already folded, unlike those in writes; a missing one is ignored.
    for (const std::string& name : deletes) k->values.erase(name);
    return StoreStatus::ok;
  }

  StoreStatus delete_value(Root root, const KeyPath& key, std::string_view folded_name) override {
    std::lock_guard lock(mutex_);
    Key* k = find(root, key);
    if (!k) return StoreStatus::key_missing;
    return k->values.erase(std::string(folded_name)) ? StoreStatus::ok : StoreStatus::value_missing;
  }

  StoreStatus delete_key(Root root, const KeyPath& key) override {
    std::lock_guard lock(mutex_);
    // A root key cannot be deleted, and gives this answer even when it has no subkeys.
    if (key.is_root()) return StoreStatus::has_subkeys;
    auto it = keys_.find({root, key.folded});
    if (it == keys_.end()) return StoreStatus::key_missing;
    if (children_.count({root, key.folded})) return StoreStatus::has_subkeys;
    // The lookup needs no end check: create_locked indexes each key it adds under its parent, and
    // a parent cannot be deleted while it has subkeys.
    auto siblings = children_.find({root, it->second.parent});
    siblings->second.erase(key.folded);
    // An empty set left behind would make the parent look as if it still had subkeys, and it could
    // then never be deleted.
    if (siblings->second.empty()) children_.erase(siblings);
    keys_.erase(it);
    return StoreStatus::ok;
  }

  StoreStatus list_subkeys(Root root, const KeyPath& key, std::vector<std::string>& names) override {
    std::lock_guard lock(mutex_);
    if (!find(root, key)) return StoreStatus::key_missing;
    if (const auto* paths = children_of(root, key)) {
      // Names are appended to what the caller passed in. The at() relies on both maps being
      // changed together, as a path without its key would throw.
      for (const std::string& path : *paths) names.push_back(keys_.at({root, path}).name);
    }
    return StoreStatus::ok;
  }

  StoreStatus subkey_at(Root root, const KeyPath& key, std::uint32_t index,
                        std::string& name) override {
    std::lock_guard lock(mutex_);
    if (!find(root, key)) return StoreStatus::key_missing;
    const auto* paths = children_of(root, key);
    // Indexes start at 0: with three subkeys, 2 gives the last and 3 gives no_more_items. A
    // deletion shifts the later ones down.
    if (!paths || index >= paths->size()) return StoreStatus::no_more_items;
    name = keys_.at({root, *std::next(paths->begin(), static_cast<std::ptrdiff_t>(index))}).name;
    return StoreStatus::ok;
  }

  StoreStatus list_values(Root root, const KeyPath& key, std::vector<RawValue>& values) override {
    std::lock_guard lock(mutex_);
    Key* k = find(root, key);
    if (!k) return StoreStatus::key_missing;
    for (const auto& [folded, v] : k->values) values.push_back(v);
    return StoreStatus::ok;
  }

 private:
  using Id = std::pair<Root, std::string>;

  Key* find(Root root, const KeyPath& key) {
    // The record is made on first use, so even a lookup may change keys_ and needs the lock.
    if (key.is_root()) return &keys_[{root, std::string()}];  // root keys always exist
    auto it = keys_.find({root, key.folded});
    return it == keys_.end() ? nullptr : &it->second;
  }

  Key* create_locked(Root root, const KeyPath& key) {
    // Walks from the top segment down, so a parent is there before its child: for A\B\C it tries
    // A, then A\B, then A\B\C.
    for (std::size_t n = 1; n <= key.names.size(); ++n) {
      KeyPath p = key.prefix(n);
      // A key already there keeps its spelling and values, and only a newly added one enters the
      // parent index.
      if (keys_.try_emplace({root, p.folded}, Key{p.names.back(), p.parent_folded, {}}).second) {
        children_[{root, p.parent_folded}].insert(p.folded);
      }
    }
    return find(root, key);
  }

  // The folded paths of the key's subkeys, in folded-name order (they share
  // the parent's path as prefix); nullptr when it has none.
  const std::set<std::string>* children_of(Root root, const KeyPath& key) const {
    auto it = children_.find({root, key.folded});
    return it == children_.end() ? nullptr : &it->second;
  }

  std::mutex mutex_;
  std::map<Id, Key> keys_;
  // The parent index: (root, folded parent path) -> folded paths of its
  // subkeys. Only keys that have subkeys appear.
  std::map<Id, std::set<std::string>> children_;
};

}  // namespace

std::unique_ptr<Storage> make_memory_storage() { return std::make_unique<MemoryStorage>(); }

}  // namespace platform::registry::detail

namespace platform::registry {

std::unique_ptr<Registry> make_fake_registry() { return detail::make_registry(detail::make_memory_storage()); }

}  // namespace platform::registry
