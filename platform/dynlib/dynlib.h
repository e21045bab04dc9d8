#pragma once
// A shared library opened when it is first needed rather than at start, so
// a process that never uses it never maps it or its dependencies.
//
// An opened library stays loaded until close() is called; a Library that
// goes away without close() leaves it loaded, since HTTP libraries leave
// threads and exit handlers behind that must not outlive their code. Only a
// user that has shut the library down completely closes it.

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
  // Unloads the library (and what only it needed). Every pointer bound
  // from it is invalid afterwards.
  void close();

  // Makes a library that is already loaded stay loaded for the life of the
  // process; nothing when it is not loaded.
  static void pin_if_loaded(const std::string& soname);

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
