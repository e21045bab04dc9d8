/*
 * Builds the bundle of real machine facilities for a process, takes it down again, and offers the
 * few calls that combine its members. A program calls start_log first and hands the log to native;
 * a tool calls the other native, which makes its own log. Both paths meet in finish_native, which
 * opens the registry store before creating the rest, since that is the one step whose failure ends
 * the start. The facilities share the log through raw pointers, so the log has to outlive them.
 */
#include "platform/services/services.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/sound/alsa_sound.h"

namespace platform {

// The workers are stopped here, not left to their own destructors, so that failures in their last
// writes are already in the log when write_repeats counts them. Qt's messages are detached only
// while they still go to this log; one routed elsewhere since then stays connected.
Services::~Services() {
  // Writes and looks under way end before the facilities they use go; the
  // queued changes are all made first.
  beside_reader_.stop();
  beside_queue_.stop();
  beside_writer_.stop();
  // Failures that came again after their first line: their counts.
  if (log_) log_->write_repeats();
  // Qt's messages outlive no log.
  if (log_ && forms::qt_message_log() == log_.get()) forms::route_qt_messages(nullptr);
}

std::optional<std::filesystem::path> Services::data_file(std::string_view folder, std::string_view name) const {
  // Names come from settings and the database: only a plain file name may
  // be joined to a data folder.
  if (name.empty() || name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos) {
    // The explicit length 3 keeps the NUL in the forbidden set. "start.wav" passes, while
    // "a/start.wav", "a\start.wav" and ".." end here.
    return std::nullopt;
  }
  return install_folder_ / std::string(folder) / std::string(name);
}

database::Result<database::Connection> Services::open_database(std::string_view connection_text,
                                                               bool create_if_missing) const {
  // A copy, so create_if_missing holds for this call alone and the bundle's own options keep their
  // setting.
  database::Options options = database_options_;
  options.create_if_missing = create_if_missing;
  return database::Connection::open(connection_text, options);
}

namespace {

std::unique_ptr<log::Log> make_native_log(const system::Environment& env, std::string_view program) {
  log::FileLogOptions options;
  options.folder = log::default_log_folder(env);
  options.program = program;
  return log::make_file_log(std::move(options));
}

std::filesystem::path native_install_folder(const system::Environment& env) {
  auto folder = system::program_install_folder(env);
  return folder ? *folder : std::filesystem::path();
}

}  // namespace

std::unique_ptr<log::Log> Services::start_log(std::string_view program) {
  system::settle_standard_streams();
  const auto env = system::make_system_environment();
  auto log = make_native_log(*env, program);
  forms::route_qt_messages(log.get());
  log->info(std::string(program) + " " + ZORVIA_VERSION + " starts: install folder " +
            native_install_folder(*env).string() + ", registry store " + registry::default_store_path().string());
  return log;
}

std::unique_ptr<Services> Services::native(std::string* error, std::filesystem::path install_folder) {
  system::settle_standard_streams();
  auto s = std::make_unique<Services>();
  s->environment_ = system::make_system_environment();
  s->log_ = make_native_log(*s->environment_, program_invocation_short_name);
  return finish_native(std::move(s), error, std::move(install_folder));
}

std::unique_ptr<Services> Services::native(std::unique_ptr<log::Log> log, std::string* error) {
  auto s = std::make_unique<Services>();
  s->environment_ = system::make_system_environment();
  s->log_ = std::move(log);
  // The empty folder makes finish_native derive it from the environment, the same way start_log
  // did for its first line.
  return finish_native(std::move(s), error, {});
}

std::unique_ptr<Services> Services::finish_native(std::unique_ptr<Services> s, std::string* error,
                                                  std::filesystem::path install_folder) {
  forms::route_qt_messages(s->log_.get());
  if (install_folder.empty()) install_folder = native_install_folder(*s->environment_);
  s->install_folder_ = install_folder;
  // Kept locally so the reason reaches the log even when the caller passed no `error`.
  std::string reg_error;
  const std::filesystem::path store = registry::default_store_path();
  s->registry_ = registry::make_native_registry(store, &reg_error);
  if (!s->registry_) {
    s->log_->error("start-up failed: " + reg_error);
    if (error) *error = reg_error;
    // Returning destroys the half-built bundle and the log it took over, so the error line must be
    // written before this.
    return nullptr;
  }
  s->registry_->set_failure_log(s->log_.get());
  s->registry_files_ = registry::store_files(store);
  s->file_watch_ = notify::make_inotify_watch();
  s->clock_ = clock::make_system_clock();
  s->scheduler_ = clock::make_qt_scheduler();
  s->files_ = system::make_system_file_system();
  s->locks_ = system::make_system_instance_locks(*s->environment_);
  s->launcher_ = system::make_system_launcher(s->install_folder_);
  s->processes_ = system::make_system_process_list();
  s->desktop_ = desktop::make_desktop();
  s->sound_ = sound::make_alsa_sound(s->log_.get());
  // Needs the scheduler made above, just as the locks need the environment and the launcher the
  // install folder.
  s->toolkit_ = forms::make_qt_toolkit(*s->scheduler_);
  s->net_ = net::make_native_net();
  s->random_ = random::make_system_random();
  return s;
}

}  // namespace platform
