/*
 * Finds, starts and, where needed, restarts the programs that go with the add-in. The four open_
 * functions each hand a table row to launch(), which reads the program's folder from the registry,
 * checks the file and then acts on whether the program already runs. do_showtime handles the clock
 * program apart: a running clock is asked to show itself through stored values, a missing one is
 * started after a message. Every start goes through start_program.
 */
#include "addin/launchers.h"

#include "addin/addin_setting.h"
#include "common/fun_ml.h"
#include "common/iniset.h"
#include "common/zhucebiao.h"
#include "platform/forms/dialogs.h"
#include "platform/services/services.h"

namespace quorin {

using common::kVelmora;
using common::RegOps;

namespace {

enum class WhenRunning { restart_by_lock, restart_by_executable, nothing, message };

// The registry key holds the folder in its "pathget" value; program is the file name in that
// folder and, for restart_by_lock, the name of the lock too.
struct LauncherRow {
  std::string_view key;
  std::string_view program;
  WhenRunning when_running;
};

constexpr LauncherRow kSettings{"Velmora", "Mernoc", WhenRunning::restart_by_lock};
constexpr LauncherRow kLumtrel{"Brisquet", "Lumtrel", WhenRunning::restart_by_executable};
constexpr LauncherRow kVarnoth{"Dolvane", "Varnoth", WhenRunning::nothing};
constexpr LauncherRow kKestrum{"Kestrum", "Kestrum", WhenRunning::message};

constexpr std::int64_t kEndWaitMs = 2000;
constexpr std::int64_t kEndPollMs = 50;

// Waits, letting pending events run, until `ended` says so or 2 s passed.
template <class Ended>
void wait_until_ended(Module& m, Ended ended) {
  // Tests before each sleep, so a program that has already ended costs no delay. There are at most
  // 2000 / 50 = 40 rounds, and time spent in do_events is not counted. A timeout is not reported:
  // the callers start the program either way.
  for (std::int64_t waited = 0; waited < kEndWaitMs && !ended(); waited += kEndPollMs) {
    m.services.toolkit().do_events();
    m.services.scheduler().sleep_ms(kEndPollMs);
  }
}

void launch(Module& m, const LauncherRow& row) {
  if (!check_version(m)) return;
  std::string folder;
  guarded(m.services.log(), [&] {
    common::regfallback(m.services, [&](RegOps& ops) { ops.read_text(row.key, "pathget", folder); });
  });
  // A line end left in the value would become part of the path. After a failed read the folder is
  // still empty, and program_in gives nothing.
  common::trim_line_end(folder);
  const auto path = program_in(folder, row.program);
  if (!path || !m.services.files().is_file(*path)) return;

  auto& locks = m.services.locks();
  auto& processes = m.services.processes();
  bool running = true;  // a test that fails counts as running
  guarded(m.services.log(), [&] {
    // The settings program is judged by its lock, the others by the processes running this very
    // file.
    running = row.when_running == WhenRunning::restart_by_lock ? locks.is_running(row.program)
                                                               : !processes.processes_of(*path).empty();
  });
  if (!running) {
    start_program(m, *path);
    return;
  }
  switch (row.when_running) {
    case WhenRunning::restart_by_lock:
      // Only the one process that holds the settings program's lock ends.
      if (const auto ended = locks.end_holder(row.program); !ended) {
        m.services.log().warning("could not end the running " + std::string(row.program) + ": " + ended.message);
      }
      wait_until_ended(m, [&] { return !locks.is_running(row.program); });
      start_program(m, *path);
      break;
    case WhenRunning::restart_by_executable:
      // Several processes may run the same file, and each is asked to end before the wait.
      for (const auto pid : processes.processes_of(*path)) {
        if (const auto ended = processes.end_process(pid); !ended) {
          m.services.log().warning("could not end " + path->string() + " (" + std::to_string(pid) + "): " + ended.message);
        }
      }
      wait_until_ended(m, [&] { return processes.processes_of(*path).empty(); });
      start_program(m, *path);
      break;
    case WhenRunning::nothing:
      break;
    case WhenRunning::message:
      m.services.toolkit().message_boxes().show(
          "时钟已运行！\r\r如果隐藏，请执行快捷键显示时钟\r\r或在任务栏通知区域右键托盘显示时钟\r",
          platform::forms::kOkOnly, std::string(kTitle));
      break;
  }
}

}  // namespace

// Joins as text, then normalizes: "/opt/x" and "Mernoc" give "/opt/x/Mernoc", while "/opt/x/../y/"
// gives "/opt/y/Mernoc". The empty test comes first because front() needs a character.
std::optional<std::filesystem::path> program_in(std::string folder, std::string_view program) {
  if (folder.empty() || folder.front() != '/') return std::nullopt;
  if (folder.back() != '/') folder += '/';
  return std::filesystem::path(folder + std::string(program)).lexically_normal();
}

void start_program(Module& m, const std::filesystem::path& path) {
  guarded(m.services.log(), [&] { common::start_logged(m.services, path); });
}

void open_settings(Module& m) { launch(m, kSettings); }
void open_lumtrel(Module& m) { launch(m, kLumtrel); }
void open_varnoth(Module& m) { launch(m, kVarnoth); }
void open_kestrum(Module& m) { launch(m, kKestrum); }

void do_showtime(Module& m) {
  const auto path = m.file(kClockProgram);
  // A clock still starting counts as running: it shows its face once it
  // has started, and neither the box nor a second clock may take its show.
  bool running = true;
  guarded(m.services.log(), [&] { running = clock_program_runs(m, path); });
  if (running) {
    // Guarded by itself, so that the registry write below goes ahead even if the INI write fails.
    guarded(m.services.log(), [&] {
      common::ini_access(m.services.profile(), "write", m.file(kTimeData), "timer", "timershow", "True", m.services.log());
    });
    common::reg_fallback_write(m.services, kVelmora, "timershow", std::string("True"), common::REG_SZ);
    return;
  }
  m.services.log().warning("显示Zorvia: the clock program " + path.string() +
                           " does not run; the show's begin value exitpptpd is deleted, the user is told and the "
                           "clock is started");
  // show_begin_timing sets this value when a show begins; it is removed before the new clock is
  // started.
  common::regfallback(m.services, [](RegOps& ops) { ops.remove(kVelmora, "exitpptpd"); });
  m.services.toolkit().message_boxes().show(
      "工具属性，需计时程序随PPT程序一并运行\r\rtavrel.exe未运行或被杀毒软件禁用\r\r"
      "请退出放映打开时钟设置程序运行程序修复命令，再进行幻灯片演示\r\r"
      "还不显示时钟，请卸载后重新安装，注意不要安装在系统文件夹中\r\r可手动先选中应急模式，再进行幻灯片演示\r\r"
      "也可在杀毒软件对tavrel.exe程序设置为白名单或添加信任",
      platform::forms::kOkOnly, "提示");
  start_program(m, path);
}

}  // namespace quorin
