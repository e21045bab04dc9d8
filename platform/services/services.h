#pragma once
// Everything a program reaches of the machine, in one bundle per process:
// install folder, registry, INI files, database, time and timers, files,
// processes, desktop, sound and the forms toolkit. Logic above the platform
// layer takes a Services& and nothing else of the machine, so a test can run
// several programs in one process on one fake registry and one virtual clock.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/database/database.h"
#include "platform/desktop/desktop.h"
#include "platform/forms/toolkit.h"
#include "platform/log/log.h"
#include "platform/net/net.h"
#include "platform/notify/notify.h"
#include "platform/profile/profile.h"
#include "platform/random/random.h"
#include "platform/registry/registry.h"
#include "platform/sound/sound.h"
#include "platform/system/newest_writer.h"
#include "platform/system/ordered_writer.h"
#include "platform/system/system.h"

namespace platform {

class Services {
 public:
  Services() = default;
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;
  ~Services();

  // The folder of the programs and their data files.
  const std::filesystem::path& install_folder() const { return install_folder_; }
  // A file directly in the install folder ("TimeData.db", "Config.ini").
  std::filesystem::path install_file(std::string_view name) const { return install_folder_ / std::string(name); }
  // A file in a subfolder of the install folder ("sounds", "start.wav"), or
  // nothing when the name is not a plain file name (a separator, "." or "..").
  std::optional<std::filesystem::path> data_file(std::string_view folder, std::string_view name) const;

  registry::Registry& registry() { return *registry_; }
  // The files of the registry store (empty for a store in memory), and a
  // watch that tells when any process changed them.
  const std::vector<std::filesystem::path>& registry_files() const { return registry_files_; }
  notify::FileWatch& file_watch() { return *file_watch_; }
  const profile::Profile& profile() const { return profile_; }
  clock::Clock& clock() { return *clock_; }
  clock::Scheduler& scheduler() { return *scheduler_; }
  system::Environment& environment() { return *environment_; }
  system::FileSystem& files() { return *files_; }
  system::InstanceLocks& locks() { return *locks_; }
  system::Launcher& launcher() { return *launcher_; }
  system::ProcessList& processes() { return *processes_; }
  desktop::Desktop& desktop() { return *desktop_; }
  sound::Sound& sound() { return *sound_; }
  forms::Toolkit& toolkit() { return *toolkit_; }
  net::Net& net() { return *net_; }
  // Uniform values in [0, 1), seeded once per process.
  random::Random& random() { return *random_; }
  // Where failures that nobody is shown leave a line.
  log::Log& log() { return *log_; }
  // The writer beside the window thread: the run-time values a counting
  // clock rewrites reach the disk through it, the newest first, and so do a
  // run start's changes, in order, before them.
  system::NewestWriter& beside_writer() { return beside_writer_; }
  // The reader beside the window thread: a counting clock's looks into
  // files that the writer beside it replaces (a request the add-in leaves
  // there) are made on it, so the window thread never holds the last
  // reference to a replaced file. A look handed over before the last one
  // began is dropped; a read handed over in order (Config.ini's banner
  // increase before a reminder's banner shows) is not.
  system::NewestWriter& beside_reader() { return beside_reader_; }
  // The queue beside the window thread: changes a counting clock makes that
  // must all reach the disk in their order (a slide's record and settings,
  // the page-end signal), and the looks that must come after them, are made
  // on it. What the window thread later relies on waits for it (finish).
  system::OrderedWriter& beside_queue() { return beside_queue_; }

  // Opens the database named by a connection text; how long a statement
  // waits for another program's lock is the bundle's setting.
  database::Result<database::Connection> open_database(std::string_view connection_text,
                                                       bool create_if_missing = false) const;
  database::Options& database_options() { return database_options_; }

  // The log of the program `program`, made before anything else of it, the
  // toolkit included, so that a program that cannot start says why (first
  // of all the standard descriptors are settled: settle_standard_streams): Qt's
  // messages reach it from here on. Its file is <program>.log whatever name
  // the binary was started by, and its first line names the version, the
  // install folder and the registry store.
  static std::unique_ptr<log::Log> start_log(std::string_view program);

  // The machine's own facilities, for a program, around the log start_log
  // made. nullptr with `error` set when the registry store cannot be opened;
  // the log has its line then.
  static std::unique_ptr<Services> native(std::unique_ptr<log::Log> log, std::string* error = nullptr);
  // The same for a tool, whose log is named after the running binary
  // (`install_folder` empty: the running binary's folder or ZORVIA_HOME).
  static std::unique_ptr<Services> native(std::string* error = nullptr,
                                          std::filesystem::path install_folder = {});

 private:
  static std::unique_ptr<Services> finish_native(std::unique_ptr<Services> s, std::string* error,
                                                 std::filesystem::path install_folder);

 protected:
  friend class FakeServices;
  // First, so it is the last to go: the facilities below may still tell it
  // something while they close.
  std::unique_ptr<log::Log> log_;
  std::filesystem::path install_folder_;
  std::unique_ptr<system::Environment> environment_;
  std::unique_ptr<clock::Clock> clock_;
  std::unique_ptr<clock::Scheduler> scheduler_;
  std::unique_ptr<registry::Registry> registry_;
  std::vector<std::filesystem::path> registry_files_;
  std::unique_ptr<notify::FileWatch> file_watch_;
  profile::Profile profile_;
  std::unique_ptr<system::FileSystem> files_;
  std::unique_ptr<system::InstanceLocks> locks_;
  std::unique_ptr<system::Launcher> launcher_;
  std::unique_ptr<system::ProcessList> processes_;
  std::unique_ptr<desktop::Desktop> desktop_;
  std::unique_ptr<sound::Sound> sound_;
  std::unique_ptr<forms::Toolkit> toolkit_;
  std::unique_ptr<net::Net> net_;
  std::unique_ptr<random::Random> random_;
  database::Options database_options_;
  // Last, so they are the first to go: their writes and looks use the
  // facilities above.
  system::NewestWriter beside_writer_;
  system::NewestWriter beside_reader_;
  system::OrderedWriter beside_queue_;
};

}  // namespace platform
