#include "platform/services/fake_services.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

namespace platform {

namespace {

// Makes a `Fake`, hands it to the service slot `slot` and returns it, so the
// test keeps a typed handle to the facility the programs use.
template <class Fake, class Slot, class... Args>
Fake* install(std::unique_ptr<Slot>& slot, Args&&... args) {
  auto fake = std::make_unique<Fake>(std::forward<Args>(args)...);
  Fake* handle = fake.get();
  slot = std::move(fake);
  return handle;
}

}  // namespace

FakeServices::FakeServices(bool with_database) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string tmpl = (base / "zorvia-fake-XXXXXX").string();
  if (::mkdtemp(tmpl.data())) install_folder_ = tmpl;

  fake_environment_ = install<system::FakeEnvironment>(environment_);
  fake_environment_->set("ZORVIA_HOME", install_folder_.string());

  vclock_ = install<clock::VirtualClock>(clock_);
  vscheduler_ = install<clock::VirtualScheduler>(scheduler_, *vclock_);
  vscheduler_->set_after_each_timer([this] {
    if (!beside_kept_up_) return;
    beside_reader_.finish();
    beside_queue_.finish();
    beside_writer_.finish();
  });

  registry_ = registry::make_fake_registry();
  fake_file_watch_ = install<notify::FakeFileWatch>(file_watch_);
  // INI files and the database are real files in the private folder, so the
  // file helpers see what the INI engine and the database wrote.
  files_ = system::make_system_file_system();

  fake_locks_ = install<system::FakeInstanceLocks>(locks_);
  fake_launcher_ = install<system::RecordingLauncher>(launcher_);
  fake_processes_ = install<system::FakeProcessList>(processes_);
  fake_desktop_ = install<desktop::FakeDesktop>(desktop_);
  fake_sound_ = install<sound::FakeSound>(sound_);

  forms::FakeToolkit fake_toolkit(*scheduler_);
  fake_boxes_ = fake_toolkit.message_boxes;
  fake_dialogs_ = fake_toolkit.dialogs;
  toolkit_ = std::move(fake_toolkit.toolkit);
  fake_net_ = install<net::ScriptedNet>(net_);
  fake_random_ = install<random::ScriptedRandom>(random_);
  fake_log_ = install<log::MemoryLog>(log_);
  registry_->set_failure_log(fake_log_);

  database_options_.busy_timeout = std::chrono::milliseconds(200);
  if (with_database && !install_folder_.empty()) {
    (void)open_database(connection_text(), /*create_if_missing=*/true);
  }
}

FakeServices::~FakeServices() {
  // Windows, timers and the writer and reader beside them go before the
  // folder they may still write into.
  toolkit_.reset();
  beside_reader_.stop();
  beside_queue_.stop();
  beside_writer_.stop();
  if (!install_folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(install_folder_, ec);
  }
}

std::string FakeServices::connection_text() const {
  return database::make_connection_text(install_folder_ / "testData.db");
}

}  // namespace platform
