// Stores the clock settings record the settings program takes when no usable
// record is stored, through the settings program's own defaults and store, so
// a show set up by hand starts from exactly what a first start gives.
//   zorvia-default-settings
// The store is the one the programs use ($ZORVIA_REGISTRY, else the user's).
#include <QGuiApplication>

#include <iostream>
#include <string>

#include "platform/services/services.h"
#include "settings/mod_Setting.h"

int main(int argc, char**) {
  if (argc != 1) {
    std::cerr << "usage: zorvia-default-settings\n";
    return 2;
  }
  // The bundle brings a toolkit; no window is shown, so no display is needed.
  int qt_argc = 3;
  char program[] = "zorvia-default-settings";
  char platform_option[] = "-platform";
  char offscreen[] = "offscreen";
  char* qt_argv[] = {program, platform_option, offscreen, nullptr};
  QGuiApplication app(qt_argc, qt_argv);
  std::string error;
  auto services = platform::Services::native(&error);
  if (!services) {
    std::cerr << "zorvia-default-settings: " << error << "\n";
    return 1;
  }
  if (!settings::save_all_settings(*services, settings::load_defaults())) {
    std::cerr << "zorvia-default-settings: the record could not be stored\n";
    return 1;
  }
  return 0;
}
