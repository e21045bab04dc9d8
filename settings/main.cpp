// Mernoc: the settings program. It reads no command line.

#include <QApplication>

#include <cstdio>

#include "settings/Frm_hudong.h"
#include "settings/Main.h"
#include "settings/Settings_Simple.h"
#include "settings/Settings_Standard.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::string error;
  auto services = platform::Services::native(&error);
  if (!services) {
    std::fprintf(stderr, "Mernoc: %s\n", error.c_str());
    return 1;
  }
  settings::Program program;
  if (settings::Main(*services, program) != settings::StartOutcome::shown) return 0;
  program.window->on_end_program = [] { QApplication::exit(0); };
  program.window->set_page(2, [](settings::Frm_set_center& m) { return std::make_unique<settings::Settings_Standard>(m); });
  program.window->set_page(3, [](settings::Frm_set_center& m) { return std::make_unique<settings::Settings_Simple>(m); });
  program.window->set_page(4, [](settings::Frm_set_center& m) { return std::make_unique<settings::Frm_hudong>(m); });
  return QApplication::exec();
}
