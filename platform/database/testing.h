#pragma once
// For tests: a temporary install folder holding a fresh testData.db with all
// tables, removed again with everything in it when the object goes.

#include <filesystem>
#include <string>

#include "platform/database/database.h"

namespace platform::database {

class TempInstallFolder {
 public:
  TempInstallFolder();
  ~TempInstallFolder();
  TempInstallFolder(const TempInstallFolder&) = delete;
  TempInstallFolder& operator=(const TempInstallFolder&) = delete;

  // False when the folder or the database could not be made; error() says why.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path database() const { return path_ / "testData.db"; }
  std::string connection_text() const { return make_connection_text(database()); }
  Result<Connection> connect(const Options& options = {}) const {
    return Connection::open(connection_text(), options);
  }

 private:
  std::filesystem::path path_;
  std::string error_;
};

}  // namespace platform::database
