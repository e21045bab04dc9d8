// Mernoc: the settings program. It reads no command line.

#include <QApplication>

#include <cstdio>

#include "settings/Main.h"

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
  return QApplication::exec();
}
