#pragma once
// An add-in on the in-memory host with virtual time: fake services whose
// registry records every change in order, the add-in's module over the
// fake install folder, and helpers to read the run values.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addin/Frm_tixing.h"
#include "addin/Module.h"
#include "addin/Quorin32.h"
#include "addin/WPSV8.h"
#include "platform/office/host_model.h"
#include "platform/services/fake_services.h"

namespace addin_test {

namespace office = platform::office;
namespace reg = platform::registry;
using office::HostPath;

// Forwards to the fake registry and notes "set NAME=VALUE" and "del NAME"
// for every change that reached the store, by either path.
class RecordingRegistry final : public reg::Registry {
 public:
  explicit RecordingRegistry(std::unique_ptr<reg::Registry> inner) : inner_(std::move(inner)) {}
  std::vector<std::string> log;

  // A store on a full disk: every write and every delete fails.
  void set_full(bool full) {
    full_ = full;
    inner_->set_writes_failing(full);
  }

  std::int32_t create_key(reg::Root r, std::string_view p) override { return inner_->create_key(r, p); }
  std::int32_t open_key(reg::Root r, std::string_view p) override { return inner_->open_key(r, p); }
  std::int32_t set_value(reg::Root r, std::string_view p, std::string_view n, std::int32_t t,
                         const reg::Value& v) override {
    const auto rc = inner_->set_value(r, p, n, t, v);
    if (rc == reg::kSuccess) note_set(n, v);
    return rc;
  }
  std::int32_t query_value(reg::Root r, std::string_view p, std::string_view n, reg::Value& v) override {
    return inner_->query_value(r, p, n, v);
  }
  std::int32_t delete_value(reg::Root r, std::string_view p, std::string_view n) override {
    if (full_) return reg::kIoFailed;
    const auto rc = inner_->delete_value(r, p, n);
    if (rc == reg::kSuccess) log.push_back("del " + std::string(n));
    return rc;
  }
  std::int32_t delete_key(reg::Root r, std::string_view p) override {
    return full_ ? reg::kIoFailed : inner_->delete_key(r, p);
  }
  std::int32_t enum_subkeys(reg::Root r, std::string_view p, std::vector<std::string>& n) override {
    return inner_->enum_subkeys(r, p, n);
  }
  std::int32_t enum_values(reg::Root r, std::string_view p, std::vector<reg::RawValue>& v) override {
    return inner_->enum_values(r, p, v);
  }
  std::int32_t enum_subkey(reg::Root r, std::string_view p, std::uint32_t i, std::string& n) override {
    return inner_->enum_subkey(r, p, i, n);
  }
  std::int32_t set_values(reg::Root r, std::string_view p, const std::vector<reg::ValueWrite>& v) override {
    const auto rc = inner_->set_values(r, p, v);
    if (rc == reg::kSuccess) {
      for (const auto& w : v) note_set(w.name, w.value);
    }
    return rc;
  }
  std::int32_t change_values_if(reg::Root r, std::string_view p, const std::vector<reg::SeenValue>& seen,
                                const std::vector<reg::ValueWrite>& w, const std::vector<std::string>& d) override {
    if (full_) return reg::kIoFailed;
    const auto rc = inner_->change_values_if(r, p, seen, w, d);
    if (rc == reg::kSuccess) {
      for (const auto& v : w) note_set(v.name, v.value);
      for (const auto& n : d) log.push_back("del " + n);
    }
    return rc;
  }
  std::int32_t query_raw_value(reg::Root r, std::string_view p, std::string_view n, reg::RawValue& v) override {
    return inner_->query_raw_value(r, p, n, v);
  }
  std::int32_t set_raw_value(reg::Root r, std::string_view p, std::string_view n, std::int32_t t,
                             std::string_view d) override {
    return inner_->set_raw_value(r, p, n, t, d);
  }
  std::optional<reg::Value> shell_read(std::string_view f) override { return inner_->shell_read(f); }
  bool shell_write(std::string_view f, const reg::Value& v, std::string_view t) override {
    const bool ok = inner_->shell_write(f, v, t);
    if (ok) note_set(f.substr(f.rfind('\\') + 1), v);
    return ok;
  }
  bool shell_write_values(std::string_view k, const std::vector<reg::ValueWrite>& v) override {
    const bool ok = inner_->shell_write_values(k, v);
    if (ok) {
      for (const auto& w : v) note_set(w.name, w.value);
    }
    return ok;
  }
  bool shell_delete(std::string_view f) override {
    const bool ok = !full_ && inner_->shell_delete(f);
    if (ok) log.push_back("del " + std::string(f.substr(f.rfind('\\') + 1)));
    return ok;
  }
  bool shell_available() const override { return inner_->shell_available(); }
  void set_shell_failing(bool failing) override { inner_->set_shell_failing(failing); }
  void set_writes_failing(bool failing) override { inner_->set_writes_failing(failing); }
  void set_failure_log(platform::log::Log* failure_log) override { inner_->set_failure_log(failure_log); }
  void set_durability(platform::system::Durability durability) override { inner_->set_durability(durability); }

 private:
  void note_set(std::string_view name, const reg::Value& v) {
    std::string text;
    if (auto* s = std::get_if<std::string>(&v)) text = *s;
    else if (auto* n = std::get_if<std::int32_t>(&v)) text = std::to_string(*n);
    else if (auto* b = std::get_if<bool>(&v)) text = *b ? "True" : "False";
    log.push_back("set " + std::string(name) + "=" + text);
  }
  std::unique_ptr<reg::Registry> inner_;
  bool full_ = false;
};

class RecordingServices final : public platform::FakeServices {
 public:
  RecordingServices() : FakeServices(false) {
    auto rec = std::make_unique<RecordingRegistry>(std::move(registry_));
    recorder_ = rec.get();
    registry_ = std::move(rec);
  }
  RecordingRegistry& recorder() { return *recorder_; }

 private:
  RecordingRegistry* recorder_;
};

class AddinTest : public ::testing::Test {
 protected:
  AddinTest();
  ~AddinTest() override;

  // Starts a host of the path and version and connects the add-in the way
  // the host does (Quorin.Quorin32, or Quorin.WPSV8 on WPS 8).
  void connect(HostPath path, std::string version = {});
  void disconnect();
  // The presentation "talk.pptx" (slides titled 1..n) opened in the host.
  office::Document& open(std::string name = "talk.pptx", int slides = 3);

  quorin::TimerForm& form();
  // Enabled states of Timer1..Timer8 as "10000100".
  std::string timers();

  // Registry values under HKCU\Velmora (or another key).
  std::optional<std::string> text(std::string_view name, std::string_view key = "Velmora");
  std::optional<std::int32_t> number(std::string_view name, std::string_view key = "Velmora");
  void set(std::string_view name, const reg::Value& v, std::string_view key = "Velmora");
  std::vector<std::string>& log() { return s.recorder().log; }
  // Makes a program file in the install folder that the launcher can start.
  void add_program(std::string_view name);
  // The programs started, by file name.
  std::vector<std::string> started();
  void write_ini(std::string_view section, std::string_view key, std::string_view value);

  RecordingServices s;
  office::RunningObjects running;
  std::shared_ptr<quorin::Module> m;
  std::unique_ptr<office::MemoryHost> host;
  std::unique_ptr<office::AddIn> addin;
  quorin::Quorin32* quorin32 = nullptr;
  HostPath path = HostPath::powerpoint;
};

}  // namespace addin_test
