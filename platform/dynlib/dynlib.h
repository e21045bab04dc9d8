#pragma once
// A shared library opened when it is first needed rather than at start, so
// a process that never uses it never maps it or its dependencies.
//
// Opened libraries stay loaded for the life of the process: sound and HTTP
// libraries leave threads and exit handlers behind that must not outlive
// their code.

#include <optional>
#include <string>
#include <utility>

namespace platform::dynlib {

class Library {
 public:
  // Opens the library by its versioned file name (as the dynamic linker
  // finds it); nothing when it is missing or cannot load, with why in error.
  static std::optional<Library> open(const std::string& soname, std::string& error);

  // Looks up the function `name` into slot, typed as the caller's pointer;
  // false, with slot untouched and why in error, when the library lacks it.
  template <class Fn>
  bool bind(const char* name, Fn& slot, std::string& error) const {
    void* address = symbol(name, error);
    if (address == nullptr) return false;
    slot = reinterpret_cast<Fn>(address);
    return true;
  }

 private:
  explicit Library(void* handle, std::string soname) : handle_(handle), soname_(std::move(soname)) {}
  void* symbol(const char* name, std::string& error) const;

  void* handle_;
  std::string soname_;
};

}  // namespace platform::dynlib
