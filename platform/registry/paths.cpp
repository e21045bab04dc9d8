// Where the per-user store lives.

#include <pwd.h>
#include <unistd.h>

#include "platform/registry/registry.h"
#include "platform/system/system.h"

namespace platform::registry {

// Picks the registry file from the environment: an explicit override wins, then the XDG config
// folder, then .config under the home folder; store_files names that file together with the log
// SQLite keeps beside it.
std::filesystem::path default_store_path() { return store_path(*system::make_system_environment()); }

std::filesystem::path store_path(const system::Environment& env) {
  const auto get = [&](std::string_view name) { return env.get(name).value_or(std::string()); };
  if (std::string over = get("ZORVIA_REGISTRY"); !over.empty()) return over;
  std::filesystem::path config = get("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rules say.
  if (config.empty() || config.is_relative()) {
    std::string home = get("HOME");
    if (home.empty()) {
      // With HOME unset or empty the passwd entry decides; the pointer is checked because getpwuid
      // returns null for a uid without an entry.
      if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    config = std::filesystem::path(home) / ".config";
  }
  return config / "zorvia" / "registry.db";
}

std::vector<std::filesystem::path> store_files(const std::filesystem::path& file) {
  return {file, std::filesystem::path(file.string() + "-wal")};
}

}  // namespace platform::registry
