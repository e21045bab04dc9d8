// zorvia-regsvr: registers or unregisters an add-in library by calling its
// own (un)registration entry point, as the system's server registration
// command does.
//   zorvia-regsvr [/u] [/s] LIBRARY
// Without /s the outcome is reported in a message (on the display when there
// is one, and always on standard output or error). Exit status 0 on success,
// 1 on a usage error, 3 when the library does not load, 4 when the entry
// point is missing, 5 when the entry point reports a failure.

#include <QApplication>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/forms/dialogs.h"
#include "platform/office/addin.h"
#include "platform/office/addin_loader.h"
#include "platform/registry/registry.h"
#include "platform/system/system.h"

namespace office = platform::office;

namespace {

constexpr const char* kTitle = "zorvia-regsvr";
constexpr const char* kUsage =
    "usage: zorvia-regsvr [/u] [/s] LIBRARY\n"
    "  /u  unregister (calls DllUnregisterServer instead of DllRegisterServer)\n"
    "  /s  silent: no message, only the exit status\n";

bool is_option(const std::string& arg, char letter) {
  return arg.size() == 2 && (arg[0] == '/' || arg[0] == '-') &&
         std::tolower(static_cast<unsigned char>(arg[1])) == letter;
}

// On the display when there is one (not offscreen), always on the terminal.
void report(int argc, char** argv, const std::string& text, bool failed) {
  std::fprintf(failed ? stderr : stdout, "%s\n", text.c_str());
  const auto env = platform::system::make_system_environment();
  const auto display = env->get("DISPLAY");
  const auto qpa = env->get("QT_QPA_PLATFORM");
  if (!display || display->empty() || (qpa && qpa->rfind("offscreen", 0) == 0)) return;
  QApplication app(argc, argv);
  const auto scheduler = platform::clock::make_qt_scheduler();
  const auto boxes = platform::forms::make_qt_message_boxes(*scheduler);
  boxes->show(text, failed ? platform::forms::kCritical : platform::forms::kInformation, kTitle);
}

}  // namespace

int main(int argc, char** argv) {
  platform::system::settle_standard_streams();
  bool unregister = false;
  bool silent = false;
  std::vector<std::string> files;
  std::string bad_option;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (is_option(arg, 'u')) unregister = true;
    else if (is_option(arg, 's')) silent = true;
    else if (arg.size() > 1 && (arg[0] == '/' || arg[0] == '-') && arg.find('/', 1) == std::string::npos)
      bad_option = arg;
    else files.push_back(arg);
  }
  const auto fail = [&](int status, const std::string& text) {
    if (!silent) report(argc, argv, text, true);
    return status;
  };
  if (!bad_option.empty()) return fail(1, "Unknown option " + bad_option + "\n" + kUsage);
  if (files.size() != 1) return fail(1, kUsage);
  const std::filesystem::path file = std::filesystem::absolute(files[0]);
  const char* entry_name = unregister ? office::kDllUnregisterServer : office::kDllRegisterServer;

  std::string why;
  auto library = office::AddinLibrary::open(file, why);
  if (!library) return fail(3, "The module \"" + file.string() + "\" failed to load:\n" + why + ".");
  const auto entry = reinterpret_cast<office::DllRegisterServerFn>(library->entry(entry_name));
  if (!entry) {
    return fail(4, "The module \"" + file.string() + "\" was loaded but the entry-point " + entry_name +
                       " was not found.");
  }
  std::string store_error;
  auto registry = platform::registry::make_native_registry(platform::registry::default_store_path(), &store_error);
  if (!registry) return fail(5, "The registry store could not be opened: " + store_error);
  const office::ServerSite site{office::kInterfaceVersion, registry.get()};
  const std::int32_t rc = entry(&site);
  if (rc != office::kOk) {
    std::string text = std::string(entry_name) + " in " + file.string() + " failed.\nReturn code was: " +
                       office::result_text(rc);
    if (rc == office::kInterfaceMismatch) text += " (the library was built for another add-in interface version)";
    return fail(5, text);
  }
  if (!silent) report(argc, argv, std::string(entry_name) + " in " + file.string() + " succeeded.", false);
  return 0;
}
