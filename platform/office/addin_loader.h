#pragma once
// The host's side of the add-in boundary: finding the library registered for
// a ProgID, opening it, checking the interface version it was built with and
// creating the add-in object. Every failure comes back as a message for the
// user; the host goes on without that add-in.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/office/addin.h"

namespace platform::registry {
class Registry;
}

namespace platform::office {

// An opened library; closed when the object goes (when it allows unloading).
class AddinLibrary {
 public:
  ~AddinLibrary();
  AddinLibrary(const AddinLibrary&) = delete;
  AddinLibrary& operator=(const AddinLibrary&) = delete;

  // The library at `file`, or nothing with `error` set.
  static std::unique_ptr<AddinLibrary> open(const std::filesystem::path& file, std::string& error);
  // An entry point by name; nullptr when the library has none.
  void* entry(const char* name) const;
  const std::filesystem::path& file() const { return file_; }

 private:
  AddinLibrary(std::filesystem::path file, void* handle) : file_(std::move(file)), handle_(handle) {}
  std::filesystem::path file_;
  void* handle_;
};

// A connected-or-not add-in object with the library that made it.
struct LoadedAddin {
  ~LoadedAddin();
  std::string progid;
  std::unique_ptr<AddinLibrary> library;  // declared first: outlives the object
  std::unique_ptr<AddIn> object;
};

struct AddinLoad {
  std::unique_ptr<LoadedAddin> addin;  // nothing on failure
  std::string error;                   // why, in words for the user
};

AddinLoad load_addin(registry::Registry& reg, std::string_view progid, HostSite& site);

}  // namespace platform::office
