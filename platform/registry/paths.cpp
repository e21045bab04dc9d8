// Where the per-user store lives.

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/registry/registry.h"

namespace platform::registry {

namespace {
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}
}  // namespace

std::filesystem::path default_store_path() {
  if (std::string over = env("ZORVIA_REGISTRY"); !over.empty()) return over;
  std::filesystem::path config = env("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rules say.
  if (config.empty() || config.is_relative()) {
    std::string home = env("HOME");
    if (home.empty()) {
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
