// Another program that wants a hotkey: registers F<n> through the X11
// desktop and prints the outcome ("ok", "taken", ...).
//   desktop_hotkey_holder try <n>   exits at once
//   desktop_hotkey_holder hold <n>  keeps the key until its input closes
#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "platform/desktop/desktop.h"

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "try") != 0 && std::strcmp(argv[1], "hold") != 0)) {
    std::fprintf(stderr, "usage: %s try|hold <F-key number>\n", argv[0]);
    return 2;
  }
  QCoreApplication app(argc, argv);
  auto desktop = platform::desktop::make_desktop();
  const auto status = desktop->register_hotkey(1, platform::desktop::mod_none,
                                               platform::desktop::key_f(std::atoi(argv[2])));
  std::printf("%s\n", platform::desktop::to_string(status));
  std::fflush(stdout);
  if (std::strcmp(argv[1], "hold") == 0) {
    std::string line;
    while (std::getline(std::cin, line)) {
    }
  }
  return 0;
}
