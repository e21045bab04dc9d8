#pragma once
// The fake registry with another program's writes slipped in at a chosen
// moment of the code under test: right after it reads a value, or right
// before it changes one. That is where a second process, running beside
// it, can write; the writes go straight to the store. It wraps any store
// (the program's own too), and can also stop the code before each change.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/services/fake_services.h"

namespace zorvia::test {

class InterleavedRegistry final : public platform::registry::Registry {
 public:
  using Hook = std::function<void(platform::registry::Registry&)>;
  explicit InterleavedRegistry(std::unique_ptr<platform::registry::Registry> inner) : inner_(std::move(inner)) {}

  // `hook` runs once, right after the first read of value `name` (any path).
  void after_read(std::string name, Hook hook) { hooks_.push_back({Moment::after_read, std::move(name), std::move(hook)}); }
  // `hook` runs once, right before the first change (either path, alone or
  // in a batch) that deletes value `name`.
  void before_delete(std::string name, Hook hook) {
    hooks_.push_back({Moment::before_delete, std::move(name), std::move(hook)});
  }
  // `each` runs right before every change, on either path: a key, a value
  // or a batch.
  void before_each_change(std::function<void()> each) { each_change_ = std::move(each); }
  // How many hooks have run.
  int fired() const { return fired_; }

  using Root = platform::registry::Root;
  using Value = platform::registry::Value;
  using RawValue = platform::registry::RawValue;
  using ValueWrite = platform::registry::ValueWrite;
  using SeenValue = platform::registry::SeenValue;

  std::int32_t create_key(Root r, std::string_view p) override { return changing(), inner_->create_key(r, p); }
  std::int32_t open_key(Root r, std::string_view p) override { return inner_->open_key(r, p); }
  std::int32_t set_value(Root r, std::string_view p, std::string_view n, std::int32_t t, const Value& v) override {
    return changing(), inner_->set_value(r, p, n, t, v);
  }
  std::int32_t query_value(Root r, std::string_view p, std::string_view n, Value& v) override {
    const auto rc = inner_->query_value(r, p, n, v);
    fire(Moment::after_read, n);
    return rc;
  }
  std::int32_t delete_value(Root r, std::string_view p, std::string_view n) override {
    changing();
    fire(Moment::before_delete, n);
    return inner_->delete_value(r, p, n);
  }
  std::int32_t delete_key(Root r, std::string_view p) override { return changing(), inner_->delete_key(r, p); }
  std::int32_t enum_subkeys(Root r, std::string_view p, std::vector<std::string>& n) override {
    return inner_->enum_subkeys(r, p, n);
  }
  std::int32_t enum_values(Root r, std::string_view p, std::vector<RawValue>& v) override {
    return inner_->enum_values(r, p, v);
  }
  std::int32_t enum_subkey(Root r, std::string_view p, std::uint32_t i, std::string& n) override {
    return inner_->enum_subkey(r, p, i, n);
  }
  std::int32_t set_values(Root r, std::string_view p, const std::vector<ValueWrite>& v) override {
    return changing(), inner_->set_values(r, p, v);
  }
  std::int32_t change_values_if(Root r, std::string_view p, const std::vector<SeenValue>& seen,
                                const std::vector<ValueWrite>& w, const std::vector<std::string>& d) override {
    changing();
    for (const std::string& name : d) fire(Moment::before_delete, name);
    return inner_->change_values_if(r, p, seen, w, d);
  }
  std::int32_t query_raw_value(Root r, std::string_view p, std::string_view n, RawValue& v) override {
    const auto rc = inner_->query_raw_value(r, p, n, v);
    fire(Moment::after_read, n);
    return rc;
  }
  std::int32_t set_raw_value(Root r, std::string_view p, std::string_view n, std::int32_t t,
                             std::string_view d) override {
    return changing(), inner_->set_raw_value(r, p, n, t, d);
  }
  std::optional<Value> shell_read(std::string_view f) override {
    auto v = inner_->shell_read(f);
    fire(Moment::after_read, value_name(f));
    return v;
  }
  bool shell_write(std::string_view f, const Value& v, std::string_view t) override {
    return changing(), inner_->shell_write(f, v, t);
  }
  bool shell_write_values(std::string_view k, const std::vector<ValueWrite>& v) override {
    return changing(), inner_->shell_write_values(k, v);
  }
  bool shell_delete(std::string_view f) override {
    changing();
    fire(Moment::before_delete, value_name(f));
    return inner_->shell_delete(f);
  }
  bool shell_available() const override { return inner_->shell_available(); }
  void set_shell_failing(bool failing) override { inner_->set_shell_failing(failing); }
  void set_writes_failing(bool failing) override { inner_->set_writes_failing(failing); }
  void set_failure_log(platform::log::Log* log) override { inner_->set_failure_log(log); }
  void set_durability(platform::system::Durability durability) override { inner_->set_durability(durability); }

 private:
  enum class Moment { after_read, before_delete };
  struct Pending {
    Moment moment;
    std::string name;
    Hook hook;
  };

  static std::string_view value_name(std::string_view full_path) {
    return full_path.substr(full_path.rfind('\\') + 1);
  }
  static bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
      if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
  }
  void changing() {
    if (each_change_) each_change_();
  }
  void fire(Moment moment, std::string_view name) {
    for (auto it = hooks_.begin(); it != hooks_.end(); ++it) {
      if (it->moment != moment || !same_name(it->name, name)) continue;
      Hook hook = std::move(it->hook);
      hooks_.erase(it);
      ++fired_;
      hook(*inner_);
      return;
    }
  }

  std::unique_ptr<platform::registry::Registry> inner_;
  std::vector<Pending> hooks_;
  std::function<void()> each_change_;
  int fired_ = 0;
};

// The test bundle over that registry.
class InterleavedServices final : public platform::FakeServices {
 public:
  InterleavedServices() {
    auto store = std::make_unique<InterleavedRegistry>(std::move(registry_));
    store_ = store.get();
    registry_ = std::move(store);
  }
  InterleavedRegistry& store() { return *store_; }

 private:
  InterleavedRegistry* store_;
};

}  // namespace zorvia::test
