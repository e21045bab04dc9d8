#pragma once
// The bundle of test doubles for tests and benchmarks; no program links it.

#include <cstdint>
#include <string>

#include "platform/clock/virtual_time.h"
#include "platform/desktop/fake_desktop.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/toolkit.h"
#include "platform/net/net.h"
#include "platform/notify/notify.h"
#include "platform/random/random.h"
#include "platform/services/services.h"
#include "platform/sound/fake_sound.h"
#include "platform/system/fake.h"

namespace platform {

// The bundle for tests: virtual time, an in-memory registry, a recording
// desktop, sound, launcher and process list, scripted message boxes, and a
// private temporary install folder on disk (INI files and the database are
// real files there, removed with the bundle).
class FakeServices : public Services {
 public:
  // with_database: put a fresh testData.db with every table into the folder.
  explicit FakeServices(bool with_database = true);
  ~FakeServices();

  clock::VirtualClock& vclock() { return *vclock_; }
  clock::VirtualScheduler& vscheduler() { return *vscheduler_; }
  // Runs virtual time forward, firing timers on the way.
  void advance(std::int64_t ms) { vscheduler_->advance(ms); }
  // Whether what waits beside the window thread is done after each timer
  // (so far as a test sees, the disk answers at once). Off, the writers and
  // the reader beside go at their own pace: a test can hold them back.
  void set_beside_kept_up(bool kept_up) { beside_kept_up_ = kept_up; }

  system::FakeEnvironment& fake_environment() { return *fake_environment_; }
  system::FakeInstanceLocks& fake_locks() { return *fake_locks_; }
  system::RecordingLauncher& fake_launcher() { return *fake_launcher_; }
  system::FakeProcessList& fake_processes() { return *fake_processes_; }
  desktop::FakeDesktop& fake_desktop() { return *fake_desktop_; }
  sound::FakeSound& fake_sound() { return *fake_sound_; }
  forms::FakeMessageBoxes& fake_message_boxes() { return *fake_boxes_; }
  forms::FakeCommonDialogs& fake_dialogs() { return *fake_dialogs_; }
  // Scripted: it reaches no network unless a test routes it to its own
  // server on 127.0.0.1 (`through`).
  net::ScriptedNet& fake_net() { return *fake_net_; }
  // Scripted values first, then a fixed-seed sequence.
  random::ScriptedRandom& fake_random() { return *fake_random_; }
  notify::FakeFileWatch& fake_file_watch() { return *fake_file_watch_; }
  // What the code under test logged.
  log::MemoryLog& fake_log() { return *fake_log_; }
  // The connection text of the install folder's testData.db.
  std::string connection_text() const;
  // Puts `wrap` of the registry in its place (a store that lets another
  // program write at a chosen moment, or stops there).
  template <class Wrap>
  void wrap_registry(Wrap wrap) {
    registry_ = wrap(std::move(registry_));
  }

 private:
  bool beside_kept_up_ = true;
  clock::VirtualClock* vclock_ = nullptr;
  clock::VirtualScheduler* vscheduler_ = nullptr;
  system::FakeEnvironment* fake_environment_ = nullptr;
  system::FakeInstanceLocks* fake_locks_ = nullptr;
  system::RecordingLauncher* fake_launcher_ = nullptr;
  system::FakeProcessList* fake_processes_ = nullptr;
  desktop::FakeDesktop* fake_desktop_ = nullptr;
  sound::FakeSound* fake_sound_ = nullptr;
  forms::FakeMessageBoxes* fake_boxes_ = nullptr;
  forms::FakeCommonDialogs* fake_dialogs_ = nullptr;
  net::ScriptedNet* fake_net_ = nullptr;
  random::ScriptedRandom* fake_random_ = nullptr;
  log::MemoryLog* fake_log_ = nullptr;
  notify::FakeFileWatch* fake_file_watch_ = nullptr;
};

}  // namespace platform
