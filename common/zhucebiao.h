#pragma once
// Every program (common/). settings/zhucebiao.h adds whole-key helpers of the settings program.
// Registry access of all programs. Values live under HKEY_CURRENT_USER, in
// `Velmora` (settings, modes, reload flags, show values) and in
// `Software\RIRorividez` (the add-in's copy of the settings, the current
// slide). A group of operations that belong together is run by `regfallback`:
// once through the scripting-host path and, when anything in that attempt
// failed, once more in full and in the same order through the API wrappers.
// Nothing here ever raises to the caller.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"

namespace platform {
class Services;
namespace log {
class Log;
}
}  // namespace platform

namespace common {

using platform::registry::Registry;
using platform::registry::Root;
using platform::registry::Value;

inline constexpr Root kHkcu = platform::registry::kCurrentUser;
inline constexpr std::string_view kVelmora = "Velmora";
inline constexpr std::string_view kRIRorividez = "Software\\RIRorividez";

// Type codes of the API path.
inline constexpr std::int32_t REG_SZ = platform::registry::kRegSz;
inline constexpr std::int32_t REG_DWORD = platform::registry::kRegDword;

// ---- the API wrappers -------------------------------------------------------
// Creates the key (and its parents); an existing key is left unchanged.
void reg_create_key(Registry& reg, Root root, std::string_view path);
// Writes under an existing key only; returns the status (0 on success). A
// type code other than REG_SZ/REG_DWORD writes nothing and returns 0.
std::int32_t reg_write(Registry& reg, Root root, std::string_view path, std::string_view name,
                       const Value& value, std::int32_t type);
// The value: a text for REG_SZ, a number for REG_DWORD, empty when it cannot
// be read (missing key or value, another type).
Value reg_read(Registry& reg, Root root, std::string_view path, std::string_view name);
// Deletes the value only; a missing value is no error.
void reg_delete(Registry& reg, Root root, std::string_view path, std::string_view name);

// The text form of a value as the programs take it: texts as they are,
// numbers in decimal, truth values "True"/"False", empty as "".
std::string value_text(const Value& value);

// ---- groups -------------------------------------------------------------------
// The operations of one group, given to the group's body once per attempt.
// A read that fails leaves its target unchanged and marks the attempt failed;
// later operations of the attempt still run.
class RegOps {
 public:
  virtual ~RegOps() = default;
  virtual void read_text(std::string_view key, std::string_view name, std::string& target) = 0;
  virtual void read_int(std::string_view key, std::string_view name, std::int32_t& target) = 0;
  virtual void read_int16(std::string_view key, std::string_view name, std::int16_t& target) = 0;
  virtual void read_flag(std::string_view key, std::string_view name, bool& target) = 0;
  // type: REG_SZ or REG_DWORD.
  virtual void write(std::string_view key, std::string_view name, const Value& value, std::int32_t type) = 0;
  virtual void remove(std::string_view key, std::string_view name) = 0;

  bool failed() const { return failed_; }

 protected:
  void fail() { failed_ = true; }

 private:
  bool failed_ = false;
};

using RegGroup = std::function<void(RegOps&)>;

// One attempt through the scripting-host path; true when nothing failed.
bool run_shell_path(Registry& reg, const RegGroup& group);
// One attempt through the API wrappers; true when nothing failed (a read
// whose text does not convert, a write whose value does not fit the type).
// A write that does not take is told by the registry's failure log.
bool run_api_path(Registry& reg, const RegGroup& group);

// The rule: the shell path, and after any failure the API path in full.
// Returns false only when the API attempt failed as well (a few callers then
// use a fixed fallback).
bool regfallback(Registry& reg, const RegGroup& group);
// The same on the program's registry, whose failure log is the program's.
bool regfallback(platform::Services& s, const RegGroup& group);

// Single-value forms of the rule, for the many places that touch one value.
void reg_fallback_write(Registry& reg, std::string_view key, std::string_view name, const Value& value,
                        std::int32_t type);
void reg_fallback_write(platform::Services& s, std::string_view key, std::string_view name, const Value& value,
                        std::int32_t type);
// Deletes through the scripting host and then through the API whatever the
// first delete did.
void reg_delete_both(Registry& reg, std::string_view key, std::string_view name);

// ---- read, decide, change --------------------------------------------------------
// Values that the add-in and the clock both change are changed in one store
// step with the reading that decided the change, so nothing another program
// wrote in between is overwritten or deleted unseen.

// What a read saw of values under one key, by name as asked.
using SeenValues = std::vector<platform::registry::SeenValue>;
// The text a reader takes from a seen value: a REG_SZ text up to its first
// line end, a REG_DWORD number in decimal; empty when it was missing.
std::string seen_text(const SeenValues& seen, std::string_view name);

struct RegChanges {
  std::vector<platform::registry::ValueWrite> writes;
  std::vector<std::string> deletes;
};

// Reads `names` under HKEY_CURRENT_USER\`key`, asks `decide` what to change
// from what it saw, and makes those changes in one store step while every
// value read is still as seen; a value another program changed meanwhile
// makes it read and decide again. False when the store refused the change
// (or the values never stood still).
bool reg_change_as_read(Registry& reg, std::string_view key, const std::vector<std::string>& names,
                        const std::function<RegChanges(const SeenValues&)>& decide);
// The same with `names` read under `read_key` and the changes made under
// `key`: they are made only while every value read under the other key is
// still as seen.
bool reg_change_as_read(Registry& reg, std::string_view read_key, std::string_view key,
                        const std::vector<std::string>& names,
                        const std::function<RegChanges(const SeenValues&)>& decide);

// Deletes the value only while its text is still `seen` (empty: a value that
// was missing or empty): a value written since it was read stays.
void reg_delete_if_seen(Registry& reg, std::string_view key, std::string_view name, std::string_view seen);

}  // namespace common
