// The registry semantics, once, over any Storage.

#include "platform/registry/registry.h"

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/log/log.h"
#include "platform/system/disk_writes.h"
#include "platform/registry/storage.h"

namespace platform::registry {

namespace detail {

// Turns registry calls into operations on a Storage: paths become folded KeyPath objects, values
// become typed bytes, and store statuses become API codes or, for shell calls, booleans and empty
// optionals. RegistryImpl does this for both entry points over one storage. A call checks its root
// or path first, converts its values next and only then changes the store, so refused input leaves
// it as it was. Changes then report their outcome to note_change or note_batch, which share a
// mutex-guarded map of failing targets, so that repeated failures are counted until a later
// success clears them.
std::string fold(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

KeyPath KeyPath::from(std::string_view path) {
  // Every read names its key: the path is made in one pass.
  KeyPath key;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    // Empty segments are dropped, so leading, trailing and doubled backslashes make no difference:
    // "\A\\B\" gives the names A and B, folded "a\b" and parent_folded "a".
    if (end > start) {
      const std::string_view segment = path.substr(start, end - start);
      // Copied before the segment is appended, so after the loop it holds the folded path of all
      // segments but the last; with a single segment it is empty.
      key.parent_folded = key.folded;
      if (!key.names.empty()) key.folded += '\\';
      for (const char c : segment) key.folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      key.names.emplace_back(segment);
    }
    // Skips the separator. At the end of the text start becomes size + 1, which is what ends the
    // loop.
    start = end + 1;
  }
  return key;
}

// Rebuilds the path of the first n segments and folds each name again. n must not exceed
// names.size(), because the iterator arithmetic is unchecked; n = 0 gives an empty path.
KeyPath KeyPath::prefix(std::size_t n) const {
  KeyPath key;
  key.names.assign(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(n));
  for (std::size_t i = 0; i < key.names.size(); ++i) {
    if (i + 1 == key.names.size()) key.parent_folded = key.folded;
    if (i > 0) key.folded += '\\';
    key.folded += fold(key.names[i]);
  }
  return key;
}

}  // namespace detail

namespace {

using detail::KeyPath;
using detail::Storage;
using detail::StoreStatus;

struct RootName {
  Root root;
  std::string_view full;
  std::string_view abbreviation;
};
// Both root lookups search this table. Full names must not be empty, since known_root takes an
// empty name as the sign of an unknown root.
constexpr std::array<RootName, 3> kRootNames{{
    {kClassesRoot, "HKEY_CLASSES_ROOT", "HKCR"},
    {kCurrentUser, "HKEY_CURRENT_USER", "HKCU"},
    {kLocalMachine, "HKEY_LOCAL_MACHINE", "HKLM"},
}};

bool known_root(Root root) { return !root_name(root).empty(); }

// Both kinds of "missing" collapse into kNotFound here, so a caller that must tell them apart, as
// delete_value does, has to look at the StoreStatus before converting it.
std::int32_t to_status(StoreStatus s) {
  switch (s) {
    case StoreStatus::ok: return kSuccess;
    case StoreStatus::key_missing:
    case StoreStatus::value_missing: return kNotFound;
    case StoreStatus::has_subkeys: return kAccessDenied;
    case StoreStatus::no_more_items: return kNoMoreItems;
    case StoreStatus::io_error: return kIoFailed;
    case StoreStatus::value_changed: return kValueChanged;
  }
  return kIoFailed;
}

// Shifts the bytes out lowest first, so the stored form does not depend on the byte order of the
// machine: 258 becomes 02 01 00 00 and -2 becomes FE FF FF FF.
std::string dword_bytes(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  std::string data(4, '\0');
  for (int i = 0; i < 4; ++i) data[static_cast<std::size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xFFu);
  return data;
}

// A whole number in text, blanks around it allowed, within 32 bits.
std::optional<std::int32_t> parse_int32(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // from_chars takes a minus sign but no plus, so one plus is removed by hand: "+5" gives 5, while
  // "++5" still fails.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Blank text is not a number, unlike an empty Value, which to_dword turns into 0.
  if (text.empty()) return std::nullopt;
  std::int32_t v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text must be used up and must fit: "12a" leaves ptr before the end, and "2147483648"
  // sets ec to out of range, so both are refused.
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return v;
}

// An empty Value matches none of the tests and becomes empty text, so converting to REG_SZ cannot
// fail; only the DWORD branch of encode can.
std::string to_text(const Value& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* n = std::get_if<std::int32_t>(&value)) return std::to_string(*n);
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
  return {};
}

// The language's rules: empty is 0, True is -1, a text must be a number.
std::optional<std::int32_t> to_dword(const Value& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return parse_int32(*s);
  if (const auto* n = std::get_if<std::int32_t>(&value)) return *n;
  if (const auto* b = std::get_if<bool>(&value)) return *b ? -1 : 0;
  return 0;
}

// The stored form of a value of type 1 or 4; nullopt when not convertible.
std::optional<RawValue> encode(std::string_view name, std::int32_t type, const Value& value) {
  RawValue raw{std::string(name), type, {}};
  if (type == kRegSz) {
    raw.data = to_text(value);
  } else {
    auto n = to_dword(value);
    if (!n) return std::nullopt;
    raw.data = dword_bytes(*n);
  }
  return raw;
}

// The stored forms of a batch; nothing when any value does not convert or
// has a type other than REG_SZ/REG_DWORD.
std::optional<std::vector<RawValue>> encode_all(const std::vector<ValueWrite>& values) {
  std::vector<RawValue> raws;
  raws.reserve(values.size());
  for (const ValueWrite& v : values) {
    // Must come before encode, which treats every type but kRegSz as a DWORD and would convert an
    // unknown one without complaint.
    if (v.type != kRegSz && v.type != kRegDword) return std::nullopt;
    auto raw = encode(v.name, v.type, v.value);
    if (!raw) return std::nullopt;
    raws.push_back(std::move(*raw));
  }
  return raws;
}

// What a reader gets from a stored value: status and, on success, the value.
std::int32_t decode(const RawValue& raw, Value& out) {
  if (raw.type == kRegSz) {
    // strnlen stops at the first NUL but never runs past the stored bytes, which need no
    // terminator: the five bytes "ab", NUL, "cd" read as "ab".
    out = std::string(raw.data.data(), ::strnlen(raw.data.data(), raw.data.size()));
    return kSuccess;
  }
  if (raw.type == kRegDword) {
    // Shorter data is accepted and its missing high bytes count as zero: a single byte FF decodes
    // to 255, not -1, and no bytes at all decode to 0.
    if (raw.data.size() > 4) return kMoreData;
    std::uint32_t u = 0;
    for (std::size_t i = 0; i < raw.data.size(); ++i) {
      // The step through unsigned char prevents sign extension; where char is signed, a byte FE
      // widened directly would also set the 24 bits above it.
      u |= static_cast<std::uint32_t>(static_cast<unsigned char>(raw.data[i])) << (8 * i);
    }
    out = static_cast<std::int32_t>(u);
    return kSuccess;
  }
  return kUnsupportedType;
}

// A shell path split into key and value name. `key_itself` when the path
// ends in "\" (the key's default value, or the key for a delete).
struct ShellTarget {
  Root root;
  KeyPath key;
  std::string name;
  bool key_itself = false;
};

std::optional<ShellTarget> parse_shell_path(std::string_view full) {
  const std::size_t first = full.find('\\');
  // A root name alone is refused here, because a shell path must name a value or end in a
  // backslash; parse_key_path does accept it.
  if (first == std::string_view::npos) return std::nullopt;
  auto root = root_from_name(full.substr(0, first));
  if (!root) return std::nullopt;
  const std::size_t last = full.rfind('\\');
  // For "HKCU\A\B" first is 4 and last is 6, so the key text is "A\" and the name is "B";
  // KeyPath::from drops the trailing backslash. For "HKCU\B" both are 4, the key text is empty and
  // B is a value directly under the root.
  ShellTarget t{*root, KeyPath::from(full.substr(first + 1, last - first)),
                std::string(full.substr(last + 1)), false};
  t.key_itself = t.name.empty();
  return t;
}

class RegistryImpl final : public Registry {
 public:
  explicit RegistryImpl(std::unique_ptr<Storage> storage) : storage_(std::move(storage)) {}

  std::int32_t create_key(Root root, std::string_view path) override {
    if (!known_root(root)) return kInvalidHandle;
    const KeyPath key = KeyPath::from(path);
    // The switch stands in for the storage call, so the store is not touched, yet the failure
    // takes the same way through note_change as a real one.
    const StoreStatus s = writes_failing_ ? StoreStatus::io_error : storage_->create_key(root, key);
    note_change(Change::create_key, root, key, {}, s);
    return to_status(s);
  }

  std::int32_t open_key(Root root, std::string_view path) override {
    if (!known_root(root)) return kInvalidHandle;
    return to_status(storage_->key_exists(root, KeyPath::from(path)));
  }

  std::int32_t set_value(Root root, std::string_view path, std::string_view name,
                         std::int32_t type, const Value& value) override {
    if (!known_root(root)) return kInvalidHandle;
    const KeyPath key = KeyPath::from(path);
    if (type != kRegSz && type != kRegDword) {
      // Other type codes write nothing and succeed, but a missing key still fails to open.
      return to_status(storage_->key_exists(root, key));
    }
    auto raw = encode(name, type, value);
    if (!raw) return kInvalidData;
    // The last argument is false on the API path and true in the shell writes, in line with the
    // rule that only the latter create missing keys.
    const StoreStatus s = writes_failing_ ? StoreStatus::io_error
                                          : storage_->put_value(root, key, detail::fold(name), *raw, false);
    note_change(Change::write, root, key, name, s);
    return to_status(s);
  }

  std::int32_t query_value(Root root, std::string_view path, std::string_view name,
                           Value& value) override {
    if (!known_root(root)) return kInvalidHandle;
    RawValue raw;
    auto s = storage_->get_value(root, KeyPath::from(path), detail::fold(name), raw);
    if (s != StoreStatus::ok) return to_status(s);
    return decode_value(raw, value);
  }

  std::int32_t delete_value(Root root, std::string_view path, std::string_view name) override {
    if (!known_root(root)) return kInvalidHandle;
    const KeyPath key = KeyPath::from(path);
    auto s = writes_failing_ ? StoreStatus::io_error : storage_->delete_value(root, key, detail::fold(name));
    note_change(Change::delete_value, root, key, name, s);
    // The caller is told that deleting an absent value succeeded, but a missing key still comes
    // back as kNotFound. note_change above got the unconverted status and ignores both.
    return s == StoreStatus::value_missing ? kSuccess : to_status(s);
  }

  std::int32_t delete_key(Root root, std::string_view path) override {
    if (!known_root(root)) return kInvalidHandle;
    const KeyPath key = KeyPath::from(path);
    // Tested before the store is asked, so refusing to delete a root is not recorded as a failed
    // change.
    if (key.is_root()) return kAccessDenied;
    const StoreStatus s = writes_failing_ ? StoreStatus::io_error : storage_->delete_key(root, key);
    note_change(Change::delete_key, root, key, {}, s);
    return to_status(s);
  }

  std::int32_t enum_subkeys(Root root, std::string_view path,
                            std::vector<std::string>& names) override {
    if (!known_root(root)) return kInvalidHandle;
    // Collected in a local and moved out only on ok, so a listing that fails partway cannot leave
    // the caller's vector half filled.
    std::vector<std::string> found;
    auto s = storage_->list_subkeys(root, KeyPath::from(path), found);
    if (s == StoreStatus::ok) names = std::move(found);
    return to_status(s);
  }

  std::int32_t enum_values(Root root, std::string_view path,
                           std::vector<RawValue>& values) override {
    if (!known_root(root)) return kInvalidHandle;
    std::vector<RawValue> found;
    auto s = storage_->list_values(root, KeyPath::from(path), found);
    if (s == StoreStatus::ok) values = std::move(found);
    return to_status(s);
  }

  std::int32_t enum_subkey(Root root, std::string_view path, std::uint32_t index,
                           std::string& name) override {
    if (!known_root(root)) return kInvalidHandle;
    std::string found;
    auto s = storage_->subkey_at(root, KeyPath::from(path), index, found);
    if (s == StoreStatus::ok) name = std::move(found);
    return to_status(s);
  }

  std::int32_t set_values(Root root, std::string_view path, const std::vector<ValueWrite>& values) override {
    if (!known_root(root)) return kInvalidHandle;
    // One bad value stops the batch before the store is called: a good text next to a DWORD given
    // as "abc" returns kInvalidData, and neither is written.
    auto raws = encode_all(values);
    if (!raws) return kInvalidData;
    const KeyPath key = KeyPath::from(path);
    const StoreStatus s = writes_failing_ ? StoreStatus::io_error : storage_->put_values(root, key, *raws, false);
    note_batch(root, key, values, s);
    return to_status(s);
  }

  std::int32_t change_values_if(Root root, std::string_view path, const std::vector<SeenValue>& seen,
                                const std::vector<ValueWrite>& writes,
                                const std::vector<std::string>& deletes) override {
    if (!known_root(root)) return kInvalidHandle;
    auto raws = encode_all(writes);
    if (!raws) return kInvalidData;
    std::vector<detail::SeenValue> seen_folded;
    seen_folded.reserve(seen.size());
    for (const SeenValue& v : seen) {
      std::optional<KeyPath> under;
      // An absent key stands for the key being changed, whereas an empty path is a real KeyPath
      // that names the root, so the two must not be merged.
      if (v.key) under = KeyPath::from(*v.key);
      seen_folded.push_back({detail::fold(v.name), v.stored, std::move(under)});
    }
    std::vector<std::string> deletes_folded;
    deletes_folded.reserve(deletes.size());
    for (const std::string& name : deletes) deletes_folded.push_back(detail::fold(name));
    const KeyPath key = KeyPath::from(path);
    const StoreStatus s = writes_failing_ ? StoreStatus::io_error
                                          : storage_->change_values_if(root, key, seen_folded, *raws, deletes_folded);
    // A lone delete is reported exactly as delete_value reports it, so failures of the same value
    // through either call are counted at the same place.
    if (writes.empty() && deletes.size() == 1) {
      note_change(Change::delete_value, root, key, deletes.front(), s);
    } else {
      std::vector<ValueWrite> changed = writes;
      // The deletes join this list only so that their names reach the log and the failure map; the
      // store got them through deletes_folded, and the type and empty value given here are written
      // nowhere.
      for (const std::string& name : deletes) changed.push_back({name, kRegSz, {}});
      note_batch(root, key, changed, s, "registry change failed: ");
    }
    return to_status(s);
  }

  std::int32_t query_raw_value(Root root, std::string_view path, std::string_view name,
                               RawValue& value) override {
    if (!known_root(root)) return kInvalidHandle;
    RawValue raw;
    auto s = storage_->get_value(root, KeyPath::from(path), detail::fold(name), raw);
    if (s == StoreStatus::ok) value = std::move(raw);
    return to_status(s);
  }

  std::int32_t set_raw_value(Root root, std::string_view path, std::string_view name,
                             std::int32_t type, std::string_view data) override {
    if (!known_root(root)) return kInvalidHandle;
    RawValue raw{std::string(name), type, std::string(data)};
    const KeyPath key = KeyPath::from(path);
    const StoreStatus s = storage_->put_value(root, key, detail::fold(name), raw, false);
    note_change(Change::write, root, key, name, s);
    return to_status(s);
  }

  std::optional<Value> shell_read(std::string_view full_path) override {
    if (shell_failing_) return std::nullopt;
    auto t = parse_shell_path(full_path);
    if (!t) return std::nullopt;
    RawValue raw;
    // A missing key, a missing value and a store failure all look the same to a shell caller, who
    // gets no status code.
    if (storage_->get_value(t->root, t->key, detail::fold(t->name), raw) != StoreStatus::ok) {
      return std::nullopt;
    }
    Value value;
    if (decode(raw, value) != kSuccess) return std::nullopt;
    return value;
  }

  bool shell_write(std::string_view full_path, const Value& value,
                   std::string_view type_name) override {
    if (shell_failing_) return false;
    auto t = parse_shell_path(full_path);
    if (!t) return false;
    // Folding lets the type name come in any ASCII letter case: "Reg_Dword" is accepted as
    // REG_DWORD.
    const std::string type = detail::fold(type_name);
    std::int32_t code = 0;
    if (type == "reg_sz") {
      code = kRegSz;
    } else if (type == "reg_dword") {
      code = kRegDword;
    } else {
      return false;
    }
    auto raw = encode(t->name, code, value);
    if (!raw) return false;
    const StoreStatus s = writes_failing_ ? StoreStatus::io_error
                                          : storage_->put_value(t->root, t->key, detail::fold(t->name), *raw, true);
    note_change(Change::write, t->root, t->key, t->name, s);
    return s == StoreStatus::ok;
  }

  bool shell_write_values(std::string_view full_key_path, const std::vector<ValueWrite>& values) override {
    if (shell_failing_) return false;
    // The text names a key here, so its last segment belongs to the path: "HKCU\A" means the key
    // A, where parse_shell_path would take A for a value name.
    auto key = parse_key_path(full_key_path);
    if (!key) return false;
    auto raws = encode_all(values);
    if (!raws) return false;
    const KeyPath path = KeyPath::from(key->path);
    const StoreStatus s = writes_failing_ ? StoreStatus::io_error : storage_->put_values(key->root, path, *raws, true);
    note_batch(key->root, path, values, s);
    return s == StoreStatus::ok;
  }

  bool shell_delete(std::string_view full_path) override {
    if (shell_failing_) return false;
    auto t = parse_shell_path(full_path);
    if (!t) return false;
    if (t->key_itself) {
      // "HKCU\" has an empty value name and an empty key path, which means the root itself; that
      // is refused before the store or the log is involved.
      if (t->key.is_root()) return false;
      const StoreStatus s = writes_failing_ ? StoreStatus::io_error : storage_->delete_key(t->root, t->key);
      note_change(Change::delete_key, t->root, t->key, {}, s);
      return s == StoreStatus::ok;
    }
    const StoreStatus s =
        writes_failing_ ? StoreStatus::io_error : storage_->delete_value(t->root, t->key, detail::fold(t->name));
    note_change(Change::delete_value, t->root, t->key, t->name, s);
    // A value that is already gone counts as a failure for the shell path, unlike in delete_value,
    // though it is not logged.
    return s == StoreStatus::ok;
  }

  bool shell_available() const override { return !shell_failing_; }
  void set_shell_failing(bool failing) override { shell_failing_ = failing; }
  void set_writes_failing(bool failing) override { writes_failing_ = failing; }
  void set_durability(system::Durability durability) override { storage_->set_durability(durability); }
  void set_failure_log(log::Log* log) override {
    // The log is borrowed, not owned. Its uses all happen under this mutex, so once this call
    // returns the previous log is no longer used and can be destroyed.
    std::lock_guard lock(failing_mutex_);
    failure_log_ = log;
  }

 private:
  enum class Change { write, delete_value, create_key, delete_key };

  // What a failure is told for: a value, or a key (no name).
  static std::string target_of(Root root, const KeyPath& key, std::optional<std::string_view> name) {
    // An absent name means the key, while an empty one means the key's default value: "key
    // HKEY_CURRENT_USER\a" and "value HKEY_CURRENT_USER\a\" are separate targets. Names are folded
    // so that "Foo" and "foo" share one.
    std::string target = (name ? "value " : "key ") + std::string(root_name(root)) + "\\" + key.folded;
    if (name) target += "\\" + detail::fold(*name);
    return target;
  }

  // A change of a value or key that failed is told once for its cause and
  // its repeats are counted (Log::once); its next change that succeeds
  // tells the count and makes the failure after it worth telling again.
  void note_change(Change change, Root root, const KeyPath& key, std::string_view name, StoreStatus s) {
    // A missing key is the caller's answer, and a value already gone is
    // deleted.
    if (s != StoreStatus::ok && s != StoreStatus::io_error) return;
    if (s == StoreStatus::ok) system::note_disk_write();
    const bool of_key = change == Change::create_key || change == Change::delete_key;
    // Creating and deleting a key share a target, as do writing and deleting a value, so success
    // of one also clears the recorded failures of the other. The place built below keeps their
    // counts apart.
    std::string target = target_of(root, key, of_key ? std::nullopt : std::optional(name));
    std::lock_guard lock(failing_mutex_);
    if (s == StoreStatus::ok) {
      worked_again(target);
      return;
    }
    // Comes after the success branch on purpose: entries recorded while a log was set must still
    // be erased by a later success when the log has been taken away.
    if (!failure_log_) return;
    const char* what = "registry write failed: ";
    const char* place = "registry write of ";
    switch (change) {
      case Change::write: break;
      case Change::delete_value:
        what = "registry delete failed: ";
        place = "registry delete of ";
        break;
      case Change::create_key:
        what = "registry key creation failed: ";
        place = "registry creation of ";
        break;
      case Change::delete_key:
        what = "registry key delete failed: ";
        place = "registry delete of ";
        break;
    }
    // insert returns the element already there on a repeat, so the set does not grow with each
    // failure. The reference stays valid because set nodes do not move and the mutex is held.
    const std::string& counted = *failing_[target].insert(place + target).first;
    tell(counted, what + shown_path(root, key) + (of_key ? std::string() : "\\" + std::string(name)));
  }

  // A batch stands or falls whole: one line for its values, counted as one,
  // and told again once any of them was written since.
  void note_batch(Root root, const KeyPath& key, const std::vector<ValueWrite>& values, StoreStatus s,
                  std::string_view what = "registry write failed: ") {
    if (s != StoreStatus::ok && s != StoreStatus::io_error) return;
    if (s == StoreStatus::ok) system::note_disk_write();
    std::lock_guard lock(failing_mutex_);
    if (s == StoreStatus::ok) {
      // Each value is cleared on its own, which also ends failures that were recorded by single
      // writes or by other batches containing it.
      for (const ValueWrite& v : values) worked_again(target_of(root, key, v.name));
      return;
    }
    if (!failure_log_) return;
    std::string names;
    std::string folded_names;
    for (const ValueWrite& v : values) {
      // The shown line keeps the caller's spelling, while the counted place uses folded names, so
      // a change of case does not start a new count. Order does matter: (a, b) and (b, a) are
      // counted separately.
      names += (names.empty() ? "" : ", ") + v.name;
      folded_names += (folded_names.empty() ? "" : ", ") + detail::fold(v.name);
    }
    // "registry write of values HKEY_CURRENT_USER\velmora (a, b)"
    const std::string place = std::string(what.substr(0, what.find(" failed"))) + " of values " +
                              std::string(root_name(root)) + "\\" + key.folded + " (" + folded_names + ")";
    // Every value of the batch points at the same place, so a later success of just one of them,
    // even by a single write, is enough to have the batch told again.
    for (const ValueWrite& v : values) failing_[target_of(root, key, v.name)].insert(place);
    tell(place, std::string(what) + shown_path(root, key) + " (" + names + ")");
  }

  // A change of `target` went through: the counts of its failures are told,
  // and its next failure is told afresh.
  void worked_again(const std::string& target) {
    // The caller must hold failing_mutex_. Nearly always relevant after a success: a target with
    // no recorded failure has nothing to report and returns at once.
    const auto it = failing_.find(target);
    if (it == failing_.end()) return;
    if (failure_log_) {
      // One target can have several places, for example a failed single write, a failed delete and
      // a failed batch that included it; the repeats of each are reported.
      for (const std::string& place : it->second) failure_log_->write_repeats(place, /*cleared=*/true);
    }
    failing_.erase(it);
  }

  // Built from names, which keep the spelling the caller used, for people to read; the folded form
  // serves for matching and counting.
  static std::string shown_path(Root root, const KeyPath& key) {
    std::string path(root_name(root));
    for (const std::string& part : key.names) path += "\\" + part;
    return path;
  }

  // The line of a failed change, counted at `place`: what failed, the store
  // and why.
  void tell(const std::string& place, const std::string& what) {
    // Callers hold failing_mutex_ and have checked that failure_log_ is set. The switch is tested
    // first because the storage was not called in that case, so its last error would not describe
    // this failure.
    std::string cause = writes_failing_ ? "writes are switched off" : storage_->last_error();
    if (cause.empty()) cause = "the store could not be written";
    failure_log_->once(log::Level::warning, place, cause, what + " in " + storage_->name() + ": " + cause);
  }

  std::unique_ptr<Storage> storage_;
  // Guards failure_log_ and failing_. It is held while the log is called and is not recursive, so
  // a log must not change this registry from within such a call.
  std::mutex failing_mutex_;
  log::Log* failure_log_ = nullptr;
  // Each value or key that failed to change -> where its failures are
  // counted.
  std::map<std::string, std::set<std::string>> failing_;
  bool shell_failing_ = false;
  bool writes_failing_ = false;
};

}  // namespace

std::int32_t decode_value(const RawValue& raw, Value& value) {
  Value decoded;
  // Decoding goes into a local, so the caller's value is replaced only on kSuccess and otherwise
  // keeps what it held.
  const std::int32_t status = decode(raw, decoded);
  if (status == kSuccess) value = std::move(decoded);
  return status;
}

std::optional<Root> root_from_name(std::string_view name) {
  const std::string folded = detail::fold(name);
  for (const auto& r : kRootNames) {
    // Both sides are folded and compared whole, so "hkcu" and "Hkey_Current_User" match, but a
    // name with extra blanks or a trailing backslash does not.
    if (folded == detail::fold(r.full) || folded == detail::fold(r.abbreviation)) return r.root;
  }
  return std::nullopt;
}

// The returned view points at string literals in the table, so it stays valid after the call.
std::string_view root_name(Root root) {
  for (const auto& r : kRootNames) {
    if (r.root == root) return r.full;
  }
  return {};
}

std::optional<KeyRef> parse_key_path(std::string_view full_path) {
  const std::size_t sep = full_path.find('\\');
  // Without a backslash sep is npos and substr takes the whole text, so "HKLM" gives the root with
  // an empty path.
  auto root = root_from_name(full_path.substr(0, sep));
  if (!root) return std::nullopt;
  KeyRef ref{*root, {}};
  // The rest is kept as written, including case and extra backslashes; KeyPath::from tidies it
  // when the path is used.
  if (sep != std::string_view::npos) ref.path = std::string(full_path.substr(sep + 1));
  return ref;
}

std::unique_ptr<Registry> detail::make_registry(std::unique_ptr<Storage> storage) {
  return std::make_unique<RegistryImpl>(std::move(storage));
}

std::unique_ptr<Registry> make_native_registry(const std::filesystem::path& file,
                                               std::string* error) {
  auto storage = detail::open_sqlite_storage(file, error);
  // Failure ends here with a null result, and the reason is whatever open_sqlite_storage put in
  // error.
  if (!storage) return nullptr;
  // Ownership passes inwards to outwards: the opened SQLite storage goes into the native storage,
  // and that into the registry, which then keeps the whole chain alive.
  return detail::make_registry(detail::make_native_storage(std::move(storage), file));
}

}  // namespace platform::registry
