#include "platform/services/services.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/sound/sdl_sound.h"

namespace platform {

Services::~Services() = default;

std::optional<std::filesystem::path> Services::data_file(std::string_view folder, std::string_view name) const {
  // Names come from settings and the database: only a plain file name may
  // be joined to a data folder.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
    return std::nullopt;
  }
  return install_folder_ / std::string(folder) / std::string(name);
}

database::Result<database::Connection> Services::open_database(std::string_view connection_text,
                                                               bool create_if_missing) const {
  database::Options options = database_options_;
  options.create_if_missing = create_if_missing;
  return database::Connection::open(connection_text, options);
}

namespace {

log::FileLogOptions native_log_options(const system::Environment& env) {
  log::FileLogOptions options;
  options.folder = log::default_log_folder(env);
  options.program = program_invocation_short_name;
  return options;
}

}  // namespace

void Services::log_start_failure(std::string_view why) {
  const auto env = system::make_system_environment();
  log::make_file_log(native_log_options(*env))->error("start-up failed: " + std::string(why));
}

std::unique_ptr<Services> Services::native(std::string* error, std::filesystem::path install_folder) {
  auto s = std::make_unique<Services>();
  s->environment_ = system::make_system_environment();
  s->log_ = log::make_file_log(native_log_options(*s->environment_));
  if (install_folder.empty()) {
    if (auto folder = system::program_install_folder(*s->environment_)) install_folder = *folder;
  }
  s->install_folder_ = install_folder;
  std::string reg_error;
  const std::filesystem::path store = registry::default_store_path();
  s->registry_ = registry::make_native_registry(store, &reg_error);
  if (!s->registry_) {
    if (error) *error = reg_error;
    return nullptr;
  }
  s->registry_files_ = registry::store_files(store);
  s->file_watch_ = notify::make_inotify_watch();
  s->clock_ = clock::make_system_clock();
  s->scheduler_ = clock::make_qt_scheduler();
  s->files_ = system::make_system_file_system();
  s->locks_ = system::make_system_instance_locks(*s->environment_);
  s->launcher_ = system::make_system_launcher(s->install_folder_);
  s->processes_ = system::make_system_process_list();
  s->desktop_ = desktop::make_desktop();
  s->sound_ = sound::make_sdl_sound();
  s->toolkit_ = forms::make_qt_toolkit(*s->scheduler_);
  s->net_ = net::make_native_net();
  s->random_ = random::make_system_random();
  return s;
}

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
