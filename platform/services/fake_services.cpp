#include "platform/services/fake_services.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <system_error>

namespace platform {

FakeServices::FakeServices(bool with_database) {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string tmpl = (base / "zorvia-fake-XXXXXX").string();
  if (::mkdtemp(tmpl.data())) install_folder_ = tmpl;

  auto env = std::make_unique<system::FakeEnvironment>();
  env->set("ZORVIA_HOME", install_folder_.string());
  fake_environment_ = env.get();
  environment_ = std::move(env);

  auto vclock = std::make_unique<clock::VirtualClock>();
  vclock_ = vclock.get();
  auto vsched = std::make_unique<clock::VirtualScheduler>(*vclock_);
  vscheduler_ = vsched.get();
  clock_ = std::move(vclock);
  scheduler_ = std::move(vsched);

  registry_ = registry::make_fake_registry();
  auto watch = std::make_unique<notify::FakeFileWatch>();
  fake_file_watch_ = watch.get();
  file_watch_ = std::move(watch);
  // INI files and the database are real files in the private folder, so the
  // file helpers see what the INI engine and the database wrote.
  files_ = system::make_system_file_system();

  auto locks = std::make_unique<system::FakeInstanceLocks>();
  fake_locks_ = locks.get();
  locks_ = std::move(locks);
  auto launcher = std::make_unique<system::RecordingLauncher>();
  fake_launcher_ = launcher.get();
  launcher_ = std::move(launcher);
  auto processes = std::make_unique<system::FakeProcessList>();
  fake_processes_ = processes.get();
  processes_ = std::move(processes);
  auto desk = std::make_unique<desktop::FakeDesktop>();
  fake_desktop_ = desk.get();
  desktop_ = std::move(desk);
  auto snd = std::make_unique<sound::FakeSound>();
  fake_sound_ = snd.get();
  sound_ = std::move(snd);

  forms::FakeToolkit fake_toolkit(*scheduler_);
  fake_boxes_ = fake_toolkit.message_boxes;
  fake_dialogs_ = fake_toolkit.dialogs;
  toolkit_ = std::move(fake_toolkit.toolkit);
  auto scripted = std::make_unique<net::ScriptedNet>();
  fake_net_ = scripted.get();
  net_ = std::move(scripted);
  auto rnd = std::make_unique<random::ScriptedRandom>();
  fake_random_ = rnd.get();
  random_ = std::move(rnd);

  auto memory_log = std::make_unique<log::MemoryLog>();
  fake_log_ = memory_log.get();
  log_ = std::move(memory_log);

  database_options_.busy_timeout = std::chrono::milliseconds(200);
  if (with_database && !install_folder_.empty()) {
    (void)open_database(connection_text(), /*create_if_missing=*/true);
  }
}

FakeServices::~FakeServices() {
  // Windows and timers go before the folder they may still write into.
  toolkit_.reset();
  if (!install_folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(install_folder_, ec);
  }
}

std::string FakeServices::connection_text() const {
  return database::make_connection_text(install_folder_ / "testData.db");
}

}  // namespace platform
