#include "platform/dynlib/dynlib.h"

#include <dlfcn.h>

namespace platform::dynlib {

std::optional<Library> Library::open(const std::string& soname, std::string& error) {
  // Symbols stay local: they are reached only through bind(), and a second
  // copy elsewhere in the process cannot be interposed by them.
  void* handle = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    error = why != nullptr ? why : soname + ": cannot be loaded";
    return std::nullopt;
  }
  return Library(handle, soname);
}

void Library::close() {
  if (handle_ != nullptr) ::dlclose(handle_);
  handle_ = nullptr;
}

void Library::pin_if_loaded(const std::string& soname) {
  // RTLD_NOLOAD only looks the library up; RTLD_NODELETE then keeps it.
  if (void* handle = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) ::dlclose(handle);
}

void* Library::symbol(const char* name, std::string& error) const {
  ::dlerror();  // a stale error must not pass for this look-up's
  void* address = handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
  if (address == nullptr) error = soname_ + " has no " + name;
  return address;
}

}  // namespace platform::dynlib
