// Makes the testData.db of a fresh install folder at build time: every table
// and guard the programs give the file when they open it, no rows, readable
// and writable by its owner only. It goes through the programs' own opening
// code, so the shipped file cannot drift from what they expect.
//   zorvia-make-database FILE
#include <filesystem>
#include <iostream>
#include <system_error>

#include "platform/database/database.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: zorvia-make-database FILE\n";
    return 2;
  }
  const std::filesystem::path file = argv[1];
  // A rebuild starts from nothing, never from a file that rows were added to.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    std::error_code ec;
    std::filesystem::remove(file.string() + suffix, ec);
    if (ec) {
      std::cerr << "zorvia-make-database: cannot remove " << file.string() << suffix << ": "
                << ec.message() << "\n";
      return 1;
    }
  }
  platform::database::Options options;
  options.create_if_missing = true;
  platform::database::Result<platform::database::Connection> db =
      platform::database::Connection::open_file(file, options);
  if (!db) {
    std::cerr << "zorvia-make-database: " << db.message() << "\n";
    return 1;
  }
  return 0;
}
