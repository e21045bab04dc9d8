// The testData.db that the build puts into the install folder: the file a
// user's fresh install holds, read as it lies there.
#include "platform/database/database.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/database/testing.h"

namespace platform::database {
namespace {

const std::filesystem::path kShipped = std::filesystem::path(ZORVIA_INSTALL_FOLDER) / "testData.db";

// A handle that reads the file as it lies: no lock, no side files (a WAL
// file opened for reading would otherwise leave them in the folder).
struct ReadOnly {
  explicit ReadOnly(const std::filesystem::path& file) {
    const std::string uri = "file:" + file.string() + "?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
      error = db ? sqlite3_errmsg(db) : "cannot open";
    }
  }
  ~ReadOnly() { sqlite3_close_v2(db); }
  ReadOnly(const ReadOnly&) = delete;
  ReadOnly& operator=(const ReadOnly&) = delete;

  std::vector<std::vector<std::string>> rows(const std::string& sql) const {
    std::vector<std::vector<std::string>> out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
      return out;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      std::vector<std::string>& row = out.emplace_back();
      for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
        const auto* text = sqlite3_column_text(stmt, i);
        row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
      }
    }
    sqlite3_finalize(stmt);
    return out;
  }
  std::set<std::string> objects() const {
    std::set<std::string> out;
    for (const auto& row : rows("SELECT type || ' ' || name || ' ' || IFNULL(sql, '') FROM sqlite_master")) {
      out.insert(row[0]);
    }
    return out;
  }

  sqlite3* db = nullptr;
  std::string error;
};

TEST(ShippedDatabaseTest, IsPrivateToItsOwner) {
  struct stat st {};
  ASSERT_EQ(::lstat(kShipped.c_str(), &st), 0) << kShipped << " is missing from the install folder";
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(ShippedDatabaseTest, HoldsEveryTableAsDeclaredAndNoRows) {
  ReadOnly file(kShipped);
  ASSERT_TRUE(file.error.empty()) << file.error;
  std::set<std::string> tables;
  for (const auto& row : file.rows("SELECT name FROM sqlite_master WHERE type = 'table'")) tables.insert(row[0]);
  for (const TableSpec& table : schema()) {
    SCOPED_TRACE(std::string(table.name));
    const std::string name(table.name);
    ASSERT_EQ(tables.erase(name), 1u);
    std::vector<std::vector<std::string>> want;
    // The table's information names a column's type without its collation
    // or key.
    for (const ColumnSpec& c : table.columns) {
      want.push_back({std::string(c.name), std::string(c.type.substr(0, c.type.find(' ')))});
    }
    EXPECT_EQ(file.rows("SELECT name, type FROM pragma_table_info('" + name + "')"), want);
    EXPECT_EQ(file.rows("SELECT count(*) FROM \"" + name + "\""), (std::vector<std::vector<std::string>>{{"0"}}));
  }
  // Only SQLite's own counter of the automatic keys is left, and it is empty.
  EXPECT_EQ(tables, (std::set<std::string>{"sqlite_sequence"}));
  EXPECT_TRUE(file.rows("SELECT * FROM sqlite_sequence").empty());
}

// The programs open it as it is: they have nothing to add to it.
TEST(ShippedDatabaseTest, TheProgramsOpenItWithoutChangingIt) {
  TempInstallFolder folder;
  ASSERT_TRUE(folder.ok()) << folder.error();
  const std::filesystem::path copy = folder.path() / "shipped.db";
  std::filesystem::copy_file(kShipped, copy);
  std::set<std::string> before;
  {
    ReadOnly file(copy);
    ASSERT_TRUE(file.error.empty()) << file.error;
    before = file.objects();
  }
  {
    Result<Connection> db = Connection::open_file(copy, Options{});
    ASSERT_TRUE(db) << db.message();
  }
  ReadOnly file(copy);
  EXPECT_EQ(file.objects(), before);
}

}  // namespace
}  // namespace platform::database
