/*
 * Builds a uniquely named folder with a new database on construction and deletes it on
 * destruction, keeping failures in error_.
 */
#include "platform/database/testing.h"

#include <stdlib.h>

#include <system_error>

namespace platform::database {

TempInstallFolder::TempInstallFolder() {
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string tmpl = (base / "zorvia-install-XXXXXX").string();
  // mkdtemp fills in the X's inside tmpl itself, so path_ is set only afterwards; left empty, it
  // makes the destructor skip removal.
  if (!::mkdtemp(tmpl.data())) {
    error_ = "cannot make a temporary folder";
    return;
  }
  path_ = tmpl;
  Options options;
  options.create_if_missing = true;
  Result<Connection> c = Connection::open_file(database(), options);
  if (!c) error_ = c.message();
}

TempInstallFolder::~TempInstallFolder() {
  if (!path_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
}

}  // namespace platform::database
