// zorvia-host: the stand-in presentation program that loads the add-in.

#include <QApplication>

#include <cstdio>
#include <string>
#include <vector>

#include "host/Host.h"
#include "platform/services/services.h"
#include "platform/system/system.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const auto& a : args) {
    if (a == "--help" || a == "-h") {
      std::fputs(zorvia_host::kUsage, stdout);
      return 0;
    }
  }
  // The log comes before everything else, the options and the toolkit
  // included, so a host that cannot start says why.
  auto log = platform::Services::start_log("zorvia-host");
  std::string error;
  auto options = zorvia_host::parse_arguments(args, error);
  if (!options) {
    log->error("not started: " + error);
    std::fputs(zorvia_host::kUsage, stderr);
    return 1;
  }
  const auto look = zorvia_host::host_look(options->path, options->version);
  // Other programs find the host by this name in the process list.
  const auto named = platform::system::set_process_name(look.process_name);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  auto services = platform::Services::native(std::move(log));
  if (!services) return 1;
  // The add-in in it publishes a show's begin, end and slides: run-time
  // values, whose commits do not wait for the disk.
  services->registry().set_durability(platform::system::Durability::run_time);
  if (!named) {
    services->log().warning("process not named " + look.process_name + ": " + named.message +
                            " (the clock will not find this presentation program)");
  }
  services->toolkit();
  zorvia_host::Host host(*services, std::move(*options));
  return host.run();
}
