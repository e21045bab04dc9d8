/*
 * Loads an add-in in steps, each of which can end in a message for the user: registry lookup,
 * opening the library, finding the class entry point, comparing interface versions and creating
 * the object. The library is owned from the moment it opens, so an early return also goes through
 * its destructor. On success library and object move together into one LoadedAddin, which destroys
 * the object before the library whose code it runs.
 */
#include "platform/office/addin_loader.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QEvent>

#include "platform/office/registration.h"

namespace platform::office {

AddinLibrary::~AddinLibrary() {
  // A library that still has live objects stays loaded; their code must not
  // vanish under them.
  const auto can_unload = reinterpret_cast<DllCanUnloadNowFn>(entry(kDllCanUnloadNow));
  // Without this entry point there is nobody to object, and the library is closed.
  if (can_unload && can_unload() != kOk) return;
  // What the add-in left to the event loop to delete (a timer it stopped
  // from its own callback) runs the library's code as it goes: it goes
  // while that code is still there.
  if (QCoreApplication::instance() != nullptr) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  dlclose(handle_);
}

std::unique_ptr<AddinLibrary> AddinLibrary::open(const std::filesystem::path& file, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    error = "the library " + file.string() + " does not exist";
    return nullptr;
  }
  // Clears an older error, so that the dlerror() below speaks of this dlopen.
  dlerror();
  // RTLD_NOW makes an unresolved function fail here, with a message, instead of at its first call.
  // RTLD_LOCAL keeps the entry points, which have the same names in each add-in library, out of
  // the global symbol lookup.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    error = "the library " + file.string() + " could not be opened (" + (why ? why : "unknown reason") + ")";
    return nullptr;
  }
  return std::unique_ptr<AddinLibrary>(new AddinLibrary(file, handle));
}

void* AddinLibrary::entry(const char* name) const { return dlsym(handle_, name); }

LoadedAddin::~LoadedAddin() {
  // The object's destructor is library code, so it has to run while the library is still open.
  object.reset();
}

AddinLoad load_addin(registry::Registry& reg, std::string_view progid, HostSite& site) {
  AddinLoad result;
  const std::string who = "The add-in \"" + std::string(progid) + "\" was not loaded: ";
  const auto file = registered_library(reg, progid);
  if (!file) {
    result.error = who + "no library is registered for its class.";
    return result;
  }
  std::string why;
  auto library = AddinLibrary::open(*file, why);
  if (!library) {
    result.error = who + why + ".";
    return result;
  }
  const auto get_class = reinterpret_cast<DllGetClassObjectFn>(library->entry(kDllGetClassObject));
  if (!get_class) {
    result.error = who + "the library " + file->string() + " has no entry point " + kDllGetClassObject + ".";
    return result;
  }
  std::int32_t version = 0;
  ClassObject* factory = nullptr;
  // A string_view need not end in a zero, and the entry point takes a C string.
  const std::string progid_text(progid);
  const std::int32_t rc = get_class(progid_text.c_str(), kInterfaceVersion, &version, &factory);
  // After kOk the class object's own answer replaces the number the entry point wrote. If it says
  // 2 while kInterfaceVersion is 1, the load ends below and CreateInstance is not called.
  if (rc == kOk && factory) version = factory->interface_version();
  if (rc == kInterfaceMismatch || (rc == kOk && version != kInterfaceVersion)) {
    result.error = who + "the library " + file->string() + " was built for add-in interface version " +
                   std::to_string(version) + ", and this program uses version " + std::to_string(kInterfaceVersion) +
                   ". Install the add-in that belongs to this program.";
    return result;
  }
  if (rc != kOk || !factory) {
    result.error = who + "the library " + file->string() + " does not provide its class (" + result_text(rc) + ").";
    return result;
  }
  std::unique_ptr<AddIn> object;
  try {
    object = factory->CreateInstance(site);
  } catch (const std::exception& e) {
    result.error = who + "creating it failed (" + e.what() + ").";
    return result;
  }
  if (!object) {
    result.error = who + "the library " + file->string() + " created no object.";
    return result;
  }
  result.addin = std::make_unique<LoadedAddin>();
  result.addin->progid = progid_text;
  result.addin->library = std::move(library);
  result.addin->object = std::move(object);
  return result;
}

}  // namespace platform::office
