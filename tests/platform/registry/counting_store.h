#pragma once
// The native registry with the calls that reach its SQLite store counted
// (between the cache and SQLite), and a plain second connection to the same
// store: what a test needs to see when a reader goes to the store.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/registry/storage.h"

namespace registry_test {

namespace reg = platform::registry;
namespace detail = platform::registry::detail;

// Every call that reaches the SQLite store below the cache.
struct StoreCalls {
  int reads = 0;    // key_exists, get_value, listings
  int settles = 0;  // settled_version
  int deletes = 0;  // delete_value
  int total() const { return reads + settles + deletes; }
};

class CountingStorage final : public detail::Storage {
 public:
  std::string name() const override { return inner_->name(); }
  CountingStorage(std::unique_ptr<detail::Storage> inner, StoreCalls& calls)
      : inner_(std::move(inner)), calls_(calls) {}
  using S = detail::StoreStatus;
  using K = detail::KeyPath;
  S key_exists(reg::Root r, const K& k) override {
    ++calls_.reads;
    return inner_->key_exists(r, k);
  }
  S create_key(reg::Root r, const K& k) override { return inner_->create_key(r, k); }
  S get_value(reg::Root r, const K& k, std::string_view n, reg::RawValue& out) override {
    ++calls_.reads;
    return inner_->get_value(r, k, n, out);
  }
  S put_value(reg::Root r, const K& k, std::string_view n, const reg::RawValue& v, bool c) override {
    return inner_->put_value(r, k, n, v, c);
  }
  S put_values(reg::Root r, const K& k, const std::vector<reg::RawValue>& v, bool c) override {
    return inner_->put_values(r, k, v, c);
  }
  S delete_value(reg::Root r, const K& k, std::string_view n) override {
    ++calls_.deletes;
    return inner_->delete_value(r, k, n);
  }
  S change_values_if(reg::Root r, const K& k, const std::vector<detail::SeenValue>& seen,
                     const std::vector<reg::RawValue>& w, const std::vector<std::string>& d) override {
    return inner_->change_values_if(r, k, seen, w, d);
  }
  S delete_key(reg::Root r, const K& k) override { return inner_->delete_key(r, k); }
  void set_durability(platform::system::Durability d) override { inner_->set_durability(d); }
  S list_subkeys(reg::Root r, const K& k, std::vector<std::string>& names) override {
    ++calls_.reads;
    return inner_->list_subkeys(r, k, names);
  }
  S subkey_at(reg::Root r, const K& k, std::uint32_t i, std::string& name) override {
    ++calls_.reads;
    return inner_->subkey_at(r, k, i, name);
  }
  S list_values(reg::Root r, const K& k, std::vector<reg::RawValue>& values) override {
    ++calls_.reads;
    return inner_->list_values(r, k, values);
  }
  std::optional<std::int64_t> settled_version() override {
    ++calls_.settles;
    return inner_->settled_version();
  }

 private:
  std::unique_ptr<detail::Storage> inner_;
  StoreCalls& calls_;
};

// The native registry as make_native_registry builds it, with the store's
// calls counted between the cache and SQLite. `watched` is where the watch
// looks for the store (the store itself unless a test breaks the watch).
inline std::unique_ptr<reg::Registry> counted_registry(const std::filesystem::path& file, StoreCalls& calls,
                                           std::filesystem::path watched = {}) {
  std::string error;
  auto sqlite = detail::open_sqlite_storage(file, &error);
  EXPECT_TRUE(sqlite) << error;
  if (!sqlite) return nullptr;
  auto counted = std::make_unique<CountingStorage>(std::move(sqlite), calls);
  return detail::make_registry(detail::make_native_storage(std::move(counted), watched.empty() ? file : watched));
}

inline std::unique_ptr<reg::Registry> open_plain(const std::filesystem::path& file) {
  std::string error;
  auto r = reg::make_native_registry(file, &error);
  EXPECT_TRUE(r) << error;
  return r;
}

}  // namespace registry_test
