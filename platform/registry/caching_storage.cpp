// The values and keys already read, served again while the store cannot have
// changed: the clock reads the same few values every tick, and a read of
// SQLite (a transaction, file locks) costs far more than a map lookup.
//
// Every read first polls the watch. Unchanged: no commit has begun writing
// since the previous poll, so the cache stands. Changed: the files were
// touched, perhaps only by this storage's own commits (which keep the cache
// right by themselves, below). A commit's event comes before readers can see
// the commit, so the store is first made to wait out any commit under way;
// then one question settles it: has another connection committed since we
// last asked? If so, or if the store cannot tell, the whole cache goes, and
// until the store answers, reads go past the cache. A broken watch turns the
// cache off for good. Absent values and keys are kept like present ones: a
// write that makes them present is a commit like any other.

#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <tuple>

#include "platform/registry/storage.h"

namespace platform::registry::detail {
namespace {

// Enough for every value the programs read in a loop; a walk over more
// (an export, a settings screen) starts the cache afresh.
constexpr std::size_t kMaxEntries = 4096;

class CachingStorage final : public Storage {
 public:
  CachingStorage(std::unique_ptr<Storage> inner, std::unique_ptr<ChangeWatch> watch)
      : inner_(std::move(inner)), watch_(std::move(watch)) {
    // The first mark after the watch began: whatever is read from now on is
    // at least as new as it.
    if (watch_->poll() != ChangeWatch::Poll::broken) version_ = inner_->settled_version();
  }

  std::string name() const override { return inner_->name(); }
  std::string last_error() const override {
    std::lock_guard lock(mutex_);
    return inner_->last_error();
  }

  StoreStatus key_exists(Root root, const KeyPath& key) override {
    std::lock_guard lock(mutex_);
    if (!cache_usable_locked()) return inner_->key_exists(root, key);
    const auto found = keys_.find(KeyRef{root, key.folded});
    if (found != keys_.end()) return found->second;
    const StoreStatus s = inner_->key_exists(root, key);
    remember_key_locked(root, key.folded, s);
    return s;
  }

  StoreStatus get_value(Root root, const KeyPath& key, std::string_view folded_name,
                        RawValue& out) override {
    std::lock_guard lock(mutex_);
    if (!cache_usable_locked()) return inner_->get_value(root, key, folded_name, out);
    // Looked up by reference: a read answered here copies no names.
    if (const auto found = values_.find(ValueRef{root, key.folded, folded_name}); found != values_.end()) {
      if (found->second.status == StoreStatus::ok) out = found->second.value;
      return found->second.status;
    }
    if (const auto found = keys_.find(KeyRef{root, key.folded});
        found != keys_.end() && found->second == StoreStatus::key_missing) {
      return StoreStatus::key_missing;
    }
    RawValue value;
    const StoreStatus s = inner_->get_value(root, key, folded_name, value);
    if (s == StoreStatus::ok || s == StoreStatus::value_missing) {
      remember_key_locked(root, key.folded, StoreStatus::ok);
      values_.emplace(ValueName{root, key.folded, std::string(folded_name)}, Entry{s, value});
    } else {
      remember_key_locked(root, key.folded, s);
    }
    if (s == StoreStatus::ok) out = std::move(value);
    return s;
  }

  // Own writes: whatever their outcome, forget what they may have changed.
  // (Their events reach the watch too; settled_version tells those apart.)

  StoreStatus create_key(Root root, const KeyPath& key) override {
    std::lock_guard lock(mutex_);
    const StoreStatus s = inner_->create_key(root, key);
    forget_chain_locked(root, key);
    return s;
  }

  StoreStatus put_value(Root root, const KeyPath& key, std::string_view folded_name,
                        const RawValue& value, bool create_keys) override {
    std::lock_guard lock(mutex_);
    const StoreStatus s = inner_->put_value(root, key, folded_name, value, create_keys);
    values_.erase(ValueName{root, key.folded, std::string(folded_name)});
    forget_chain_locked(root, key);
    return s;
  }

  StoreStatus put_values(Root root, const KeyPath& key, const std::vector<RawValue>& values,
                         bool create_keys) override {
    std::lock_guard lock(mutex_);
    const StoreStatus s = inner_->put_values(root, key, values, create_keys);
    for (const RawValue& value : values) values_.erase(ValueName{root, key.folded, fold(value.name)});
    forget_chain_locked(root, key);
    return s;
  }

  StoreStatus change_values_if(Root root, const KeyPath& key, const std::vector<SeenValue>& seen,
                               const std::vector<RawValue>& writes, const std::vector<std::string>& deletes) override {
    std::lock_guard lock(mutex_);
    const StoreStatus s = inner_->change_values_if(root, key, seen, writes, deletes);
    // Whatever the answer, the values looked at are read anew: a change
    // found means the cache held an old one.
    for (const SeenValue& v : seen) values_.erase(ValueName{root, v.key ? v.key->folded : key.folded, v.folded_name});
    for (const RawValue& value : writes) values_.erase(ValueName{root, key.folded, fold(value.name)});
    for (const std::string& name : deletes) values_.erase(ValueName{root, key.folded, name});
    return s;
  }

  StoreStatus delete_value(Root root, const KeyPath& key, std::string_view folded_name) override {
    std::lock_guard lock(mutex_);
    // A value known to be missing is gone already, as the store would
    // answer: the counting clock deletes the add-in's show request at its
    // looks, and nearly always finds none.
    if (const std::optional<StoreStatus> gone = known_gone_locked(root, key, folded_name)) return *gone;
    const StoreStatus s = inner_->delete_value(root, key, folded_name);
    values_.erase(ValueName{root, key.folded, std::string(folded_name)});
    return s;
  }

  StoreStatus delete_key(Root root, const KeyPath& key) override {
    std::lock_guard lock(mutex_);
    const StoreStatus s = inner_->delete_key(root, key);
    keys_.erase(KeyName{root, key.folded});
    // The key's values sort together, right after its empty value name.
    for (auto it = values_.lower_bound(ValueName{root, key.folded, {}});
         it != values_.end() && it->first.root == root && it->first.key == key.folded;) {
      it = values_.erase(it);
    }
    return s;
  }

  // Listings are rare (exports, settings screens) and read the store anew,
  // still one at a time with everything else: the store's connection serves
  // one caller at once, and the clock writes through it from a second
  // thread.
  StoreStatus list_subkeys(Root root, const KeyPath& key, std::vector<std::string>& names) override {
    std::lock_guard lock(mutex_);
    return inner_->list_subkeys(root, key, names);
  }
  StoreStatus subkey_at(Root root, const KeyPath& key, std::uint32_t index,
                        std::string& name) override {
    std::lock_guard lock(mutex_);
    return inner_->subkey_at(root, key, index, name);
  }
  StoreStatus list_values(Root root, const KeyPath& key, std::vector<RawValue>& values) override {
    std::lock_guard lock(mutex_);
    return inner_->list_values(root, key, values);
  }
  std::optional<std::int64_t> settled_version() override {
    std::lock_guard lock(mutex_);
    return inner_->settled_version();
  }
  void set_durability(system::Durability durability) override {
    std::lock_guard lock(mutex_);
    inner_->set_durability(durability);
  }

 private:
  struct KeyName {
    Root root;
    std::string key;
  };
  struct ValueName {
    Root root;
    std::string key;
    std::string name;
  };
  // The same names without copies, to look entries up by; ordered alike.
  struct KeyRef {
    Root root;
    std::string_view key;
  };
  struct ValueRef {
    Root root;
    std::string_view key;
    std::string_view name;
  };
  struct KeyOrder {
    using is_transparent = void;
    static std::tuple<Root, std::string_view> tied(const KeyName& k) { return {k.root, k.key}; }
    static std::tuple<Root, std::string_view> tied(const KeyRef& k) { return {k.root, k.key}; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return tied(a) < tied(b);
    }
  };
  struct ValueOrder {
    using is_transparent = void;
    static std::tuple<Root, std::string_view, std::string_view> tied(const ValueName& v) { return {v.root, v.key, v.name}; }
    static std::tuple<Root, std::string_view, std::string_view> tied(const ValueRef& v) { return {v.root, v.key, v.name}; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return tied(a) < tied(b);
    }
  };
  struct Entry {
    StoreStatus status;  // ok or value_missing
    RawValue value;
  };

  // Polls the watch; false when this read must go past the cache.
  bool cache_usable_locked() {
    if (broken_) return false;
    const ChangeWatch::Poll poll = watch_->poll();
    if (poll == ChangeWatch::Poll::broken) {
      broken_ = true;
      clear_locked();
      return false;
    }
    if (poll == ChangeWatch::Poll::changed || !version_) {
      const std::optional<std::int64_t> version = inner_->settled_version();
      if (!version || version != version_) clear_locked();
      version_ = version;
    }
    return version_.has_value();
  }

  // What deleting the value would answer, when the cache knows it to be
  // missing: value_missing in a key that is there, key_missing without it.
  std::optional<StoreStatus> known_gone_locked(Root root, const KeyPath& key, std::string_view folded_name) {
    if (!cache_usable_locked()) return std::nullopt;
    const auto key_found = keys_.find(KeyRef{root, key.folded});
    if (key_found == keys_.end()) return std::nullopt;
    if (key_found->second == StoreStatus::key_missing) return StoreStatus::key_missing;
    if (key_found->second != StoreStatus::ok) return std::nullopt;
    const auto found = values_.find(ValueRef{root, key.folded, folded_name});
    if (found == values_.end() || found->second.status != StoreStatus::value_missing) return std::nullopt;
    return StoreStatus::value_missing;
  }

  void remember_key_locked(Root root, const std::string& folded, StoreStatus s) {
    if (s != StoreStatus::ok && s != StoreStatus::key_missing) return;
    make_room_locked();
    keys_.insert_or_assign(KeyName{root, folded}, s);
  }

  void make_room_locked() {
    if (values_.size() + keys_.size() >= kMaxEntries) clear_locked();
  }

  // The key and the parents a write may have created.
  void forget_chain_locked(Root root, const KeyPath& key) {
    KeyName name{root, key.folded};
    for (;;) {
      keys_.erase(name);
      const std::size_t cut = name.key.rfind('\\');
      if (name.key.empty()) break;
      name.key.resize(cut == std::string::npos ? 0 : cut);
    }
  }

  void clear_locked() {
    keys_.clear();
    values_.clear();
  }

  mutable std::mutex mutex_;
  std::unique_ptr<Storage> inner_;
  std::unique_ptr<ChangeWatch> watch_;
  bool broken_ = false;
  std::optional<std::int64_t> version_;  // none: the cache is not in use
  std::map<KeyName, StoreStatus, KeyOrder> keys_;  // ok or key_missing
  std::map<ValueName, Entry, ValueOrder> values_;  // only under keys that existed
};

}  // namespace

std::unique_ptr<Storage> make_caching_storage(std::unique_ptr<Storage> inner,
                                              std::unique_ptr<ChangeWatch> watch) {
  return std::make_unique<CachingStorage>(std::move(inner), std::move(watch));
}

std::unique_ptr<Storage> make_native_storage(std::unique_ptr<Storage> sqlite,
                                             const std::filesystem::path& file) {
  return make_caching_storage(std::move(sqlite), make_store_watch(file));
}

}  // namespace platform::registry::detail
