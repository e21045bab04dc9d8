#include "common/zhucebiao.h"

#include <optional>
#include <string>

#include "common/fun_ml.h"
#include "platform/convert/convert.h"
#include "platform/services/services.h"

namespace common {

namespace convert = platform::convert;
namespace reg = platform::registry;

void reg_create_key(Registry& r, Root root, std::string_view path) { r.create_key(root, path); }

std::int32_t reg_write(Registry& r, Root root, std::string_view path, std::string_view name,
                       const Value& value, std::int32_t type) {
  const std::int32_t opened = r.open_key(root, path);
  if (opened != reg::kSuccess) return opened;
  return r.set_value(root, path, name, type, value);
}

Value reg_read(Registry& r, Root root, std::string_view path, std::string_view name) {
  // The query fails on a missing key as the open would, leaving the value
  // empty; opening first would only cost a second look-up of the key.
  Value value;
  r.query_value(root, path, name, value);
  return value;
}

void reg_delete(Registry& r, Root root, std::string_view path, std::string_view name) {
  if (r.open_key(root, path) != reg::kSuccess) return;
  r.delete_value(root, path, name);
}

std::string value_text(const Value& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* n = std::get_if<std::int32_t>(&value)) return std::to_string(*n);
  if (const auto* b = std::get_if<bool>(&value)) return convert::bool_text(*b);
  return {};
}

namespace {

std::string full_path(std::string_view key, std::string_view name) {
  std::string path = "HKEY_CURRENT_USER\\";
  path.append(key).append("\\").append(name);
  return path;
}

// The scripting host hands back typed values; the caller's type decides how
// they convert (a text must be a number as a whole to become one).
class ShellOps final : public RegOps {
 public:
  explicit ShellOps(Registry& r) : reg_(r) {}

  void read_text(std::string_view key, std::string_view name, std::string& target) override {
    if (auto v = read(key, name)) target = value_text(*v);
  }
  void read_int(std::string_view key, std::string_view name, std::int32_t& target) override {
    read_number<std::int32_t>(key, name, target);
  }
  void read_int16(std::string_view key, std::string_view name, std::int16_t& target) override {
    read_number<std::int16_t>(key, name, target);
  }
  void read_flag(std::string_view key, std::string_view name, bool& target) override {
    const auto v = read(key, name);
    if (!v) return;
    std::optional<bool> flag;
    if (const auto* b = std::get_if<bool>(&*v)) flag = *b;
    else if (const auto* n = std::get_if<std::int32_t>(&*v)) flag = *n != 0;
    else flag = convert::to_bool(value_text(*v));
    if (flag) target = *flag;
    else fail();
  }
  void write(std::string_view key, std::string_view name, const Value& value, std::int32_t type) override {
    const char* type_name = type == REG_DWORD ? "REG_DWORD" : "REG_SZ";
    if (!reg_.shell_write(full_path(key, name), value, type_name)) fail();
  }
  void remove(std::string_view key, std::string_view name) override {
    if (!reg_.shell_delete(full_path(key, name))) fail();
  }

 private:
  std::optional<Value> read(std::string_view key, std::string_view name) {
    // After a failure the group is read again in full through the API
    // path, which sets every value this attempt would still read; reading
    // them here as well would only be thrown away.
    if (failed()) return std::nullopt;
    auto v = reg_.shell_read(full_path(key, name));
    if (!v) fail();
    return v;
  }

  template <typename Int>
  void read_number(std::string_view key, std::string_view name, Int& target) {
    const auto v = read(key, name);
    if (!v) return;
    std::optional<Int> number;
    if (const auto* n = std::get_if<std::int32_t>(&*v)) number = to_int<Int>(static_cast<double>(*n));
    else if (const auto* b = std::get_if<bool>(&*v)) number = static_cast<Int>(*b ? -1 : 0);
    else number = to_int<Int>(value_text(*v));
    if (number) target = *number;
    else fail();
  }

  template <typename Int, typename From>
  static std::optional<Int> to_int(From from) {
    if constexpr (sizeof(Int) == 2) return convert::to_int16(from);
    else return convert::to_int32(from);
  }

  Registry& reg_;
};

// The API wrappers: texts are cut at their line end, numbers are the leading
// number of the text, and an unreadable value reads as empty (0 as a number).
class ApiOps final : public RegOps {
 public:
  explicit ApiOps(Registry& r) : reg_(r) {}

  void read_text(std::string_view key, std::string_view name, std::string& target) override {
    std::string text = value_text(reg_read(reg_, kHkcu, key, name));
    target = trim_line_end(text);
  }
  void read_int(std::string_view key, std::string_view name, std::int32_t& target) override {
    const auto n = convert::to_int32(convert::leading_number(value_text(reg_read(reg_, kHkcu, key, name))));
    if (n) target = *n;
    else fail();
  }
  void read_int16(std::string_view key, std::string_view name, std::int16_t& target) override {
    const auto n = convert::to_int16(convert::leading_number(value_text(reg_read(reg_, kHkcu, key, name))));
    if (n) target = *n;
    else fail();
  }
  void read_flag(std::string_view key, std::string_view name, bool& target) override {
    std::string text = value_text(reg_read(reg_, kHkcu, key, name));
    const auto flag = convert::to_bool(trim_line_end(text));
    if (flag) target = *flag;
    else fail();
  }
  void write(std::string_view key, std::string_view name, const Value& value, std::int32_t type) override {
    // A value that does not fit the type is an error of the caller's
    // statement; any other failed status is not (the store itself tells the
    // log of a write that did not take).
    const std::int32_t status = reg_write(reg_, kHkcu, key, name, value, type);
    if (status == platform::registry::kInvalidData) fail();
  }
  void remove(std::string_view key, std::string_view name) override { reg_delete(reg_, kHkcu, key, name); }

 private:
  Registry& reg_;
};

}  // namespace

bool run_shell_path(Registry& r, const RegGroup& group) {
  if (!r.shell_available()) return false;
  ShellOps ops(r);
  group(ops);
  return !ops.failed();
}

bool run_api_path(Registry& r, const RegGroup& group) {
  ApiOps ops(r);
  group(ops);
  return !ops.failed();
}

bool regfallback(Registry& r, const RegGroup& group) {
  return run_shell_path(r, group) || run_api_path(r, group);
}

bool regfallback(platform::Services& s, const RegGroup& group) {
  return run_shell_path(s.registry(), group) || run_api_path(s.registry(), group);
}

void reg_fallback_write(Registry& r, std::string_view key, std::string_view name, const Value& value,
                        std::int32_t type) {
  regfallback(r, [&](RegOps& ops) { ops.write(key, name, value, type); });
}

void reg_fallback_write(platform::Services& s, std::string_view key, std::string_view name, const Value& value,
                        std::int32_t type) {
  regfallback(s, [&](RegOps& ops) { ops.write(key, name, value, type); });
}

void reg_delete_both(Registry& r, std::string_view key, std::string_view name) {
  // The API delete below runs whatever this one did.
  (void)run_shell_path(r, [&](RegOps& ops) { ops.remove(key, name); });
  run_api_path(r, [&](RegOps& ops) { ops.remove(key, name); });
}

std::string seen_text(const SeenValues& seen, std::string_view name) {
  for (const platform::registry::SeenValue& v : seen) {
    if (v.name != name || !v.stored) continue;
    Value value;
    if (platform::registry::decode_value(*v.stored, value) != platform::registry::kSuccess) return {};
    std::string text = value_text(value);
    return trim_line_end(text);
  }
  return {};
}

bool reg_change_as_read(Registry& reg, std::string_view key, const std::vector<std::string>& names,
                        const std::function<RegChanges(const SeenValues&)>& decide) {
  return reg_change_as_read(reg, key, key, names, decide);
}

bool reg_change_as_read(Registry& reg, std::string_view read_key, std::string_view key,
                        const std::vector<std::string>& names,
                        const std::function<RegChanges(const SeenValues&)>& decide) {
  std::optional<std::string> seen_under;
  if (read_key != key) seen_under = std::string(read_key);
  // Another program writes a few values at a show's begin or end; a handful
  // of new looks always gets past that.
  constexpr int kAttempts = 8;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    SeenValues seen;
    for (const std::string& name : names) {
      platform::registry::RawValue raw;
      const std::int32_t rc = reg.query_raw_value(kHkcu, read_key, name, raw);
      if (rc == platform::registry::kSuccess) {
        seen.push_back({name, raw, seen_under});
      } else if (rc == platform::registry::kNotFound) {
        seen.push_back({name, std::nullopt, seen_under});
      } else {
        return false;
      }
    }
    const RegChanges changes = decide(seen);
    if (changes.writes.empty() && changes.deletes.empty()) return true;
    const std::int32_t rc = reg.change_values_if(kHkcu, key, seen, changes.writes, changes.deletes);
    if (rc != platform::registry::kValueChanged) return rc == platform::registry::kSuccess;
  }
  return false;
}

void reg_delete_if_seen(Registry& reg, std::string_view key, std::string_view name, std::string_view seen) {
  const std::string value_name(name);
  reg_change_as_read(reg, key, {value_name}, [&](const SeenValues& now) {
    RegChanges changes;
    const bool present = now.front().stored.has_value();
    if (present && seen_text(now, value_name) == seen) changes.deletes.push_back(value_name);
    return changes;
  });
}

}  // namespace common
