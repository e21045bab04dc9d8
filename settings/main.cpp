// Mernoc: the settings program. It reads no command line.

#include <QApplication>

#include <cstdio>

#include "platform/clock/clock.h"
#include "platform/forms/dialogs.h"
#include "settings/Frm_data_sum.h"
#include "settings/Frm_hudong.h"
#include "settings/Frm_singlepage_two.h"
#include "settings/Main.h"
#include "settings/Settings_Simple.h"
#include "settings/Settings_Standard.h"
#include "settings/preset_pages.h"
#include "settings/talk_list_two.h"
#include "settings/talk_number.h"

int main(int argc, char** argv) {
  // The log comes before the toolkit, so a program that cannot start says why.
  auto log = platform::Services::start_log("Mernoc");
  QApplication app(argc, argv);
  // The program ends through its own close path; a message box or file
  // dialog closing while no form counts as a window must not end it.
  QApplication::setQuitOnLastWindowClosed(false);
  std::string error;
  auto services = platform::Services::native(std::move(log), &error);
  if (!services) {
    // Nothing could be read or stored: the user is told which file and why
    // before the program ends, not left without a window.
    auto scheduler = platform::clock::make_qt_scheduler();
    platform::forms::make_qt_message_boxes(*scheduler)->show(
        "设置存储无法使用，程序将退出。\r\r" + error, platform::forms::kCritical | platform::forms::kOkOnly, "Zorvia");
    return 1;
  }
  settings::Program program;
  if (settings::Main(*services, program) != settings::StartOutcome::shown) return 0;
  program.window->on_end_program = [] { QApplication::exit(0); };
  program.window->set_page(2, [](settings::Frm_set_center& m) { return std::make_unique<settings::Settings_Standard>(m); });
  // The drawing pages and the statistics page.
  program.window->set_page(0, [](settings::Frm_set_center& m) { return std::make_unique<settings::talk_number>(m); });
  program.window->set_page(1, [](settings::Frm_set_center& m) { return std::make_unique<settings::talk_list_two>(m); });
  program.window->set_page(6, [](settings::Frm_set_center& m) { return std::make_unique<settings::Frm_data_sum>(m); });
  program.window->set_page(3, [](settings::Frm_set_center& m) { return std::make_unique<settings::Settings_Simple>(m); });
  program.window->set_page(4, [](settings::Frm_set_center& m) { return std::make_unique<settings::Frm_hudong>(m); });
  // "特殊计时" on either settings page opens the preset library.
  settings::install_preset_library(*program.window);
  program.window->set_page(5, [](settings::Frm_set_center& m) { return std::make_unique<settings::Frm_singlepage_two>(m); });
  return QApplication::exec();
}
