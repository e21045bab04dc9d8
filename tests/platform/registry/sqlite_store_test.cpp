// What only the SQLite store has: its file, its place, and other processes.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <iostream>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "platform/registry/registry.h"
#include "platform/system/fake.h"
#include "tests/platform/registry/sync_counting_vfs.h"
#include "tests/platform/registry/test_support.h"

namespace reg = platform::registry;
using reg::Value;
using registry_test::run_process;
using registry_test::TempDir;

namespace {

// Built by appending: GCC 12 at -O3 warns falsely on "literal" + std::string.
std::string numbered(const char* prefix, int i) {
  std::string s(prefix);
  s.append(std::to_string(i));
  return s;
}

mode_t mode_of(const std::filesystem::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

std::unique_ptr<reg::Registry> open(const std::filesystem::path& file) {
  std::string error;
  auto r = reg::make_native_registry(file, &error);
  EXPECT_TRUE(r) << error;
  return r;
}

TEST(SqliteStore, FileAndNewFoldersArePrivateToTheUser) {
  TempDir dir;
  const auto file = dir.path() / "config" / "zorvia" / "registry.db";
  auto r = open(file);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->create_key(reg::kCurrentUser, "Velmora"), 0);
  ASSERT_EQ(r->set_value(reg::kCurrentUser, "Velmora", "x", reg::kRegSz, std::string("secret")), 0);
  EXPECT_EQ(mode_of(dir.path() / "config"), 0700u);
  EXPECT_EQ(mode_of(dir.path() / "config" / "zorvia"), 0700u);
  EXPECT_EQ(mode_of(file), 0600u);
  for (const char* side : {"registry.db-wal", "registry.db-shm"}) {
    const auto p = file.parent_path() / side;
    if (std::filesystem::exists(p)) {
      EXPECT_EQ(mode_of(p), 0600u) << side;
    }
  }
}

// A store whose files can grow no further (a full disk, here a file size
// limit): a hundred failed writes of one value through both paths leave one
// line, naming the value, the store's file and SQLite's cause. The limit
// holds for the whole process, so the writes run in a child.
TEST(SqliteStore, WritesThatKeepFailingLeaveOneLineWithTheStoreAndTheCause) {
  TempDir dir;
  const auto file = dir.path() / "registry.db";
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_IGN);
        auto r = open(file);
        platform::log::MemoryLog log;
        r->set_failure_log(&log);
        if (r->create_key(reg::kCurrentUser, "Velmora") != 0) std::_Exit(10);
        std::uintmax_t biggest = 0;
        for (const char* side : {"", "-wal"}) {
          std::error_code ec;
          biggest = std::max(biggest, std::filesystem::file_size(file.string() + side, ec));
        }
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t unlimited = limit.rlim_cur;
        limit.rlim_cur = biggest;
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string big(1 << 20, 'x');
        int failed = 0;
        for (int i = 0; i < 50; ++i) {
          if (!r->shell_write("HKCU\\Velmora\\pptname", big, "REG_SZ")) ++failed;
          if (r->set_value(reg::kCurrentUser, "Velmora", "pptname", reg::kRegSz, big) != 0) ++failed;
        }
        limit.rlim_cur = unlimited;
        setrlimit(RLIMIT_FSIZE, &limit);
        const auto lines = log.lines();
        for (const auto& line : lines) std::cerr << line.text << "\n";
        if (failed != 100) std::_Exit(11);
        if (lines.size() != 1) std::_Exit(12);
        const std::string& text = lines[0].text;
        if (text.find("HKEY_CURRENT_USER\\Velmora\\pptname") == std::string::npos) std::_Exit(13);
        if (text.find(file.string()) == std::string::npos) std::_Exit(14);
        if (text.find("disk") == std::string::npos) std::_Exit(15);  // SQLite's "disk is full" or "disk I/O error"
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// Each kind of change that the full store refuses, each on a store of its
// own in `dir`: 0 when every one is told with SQLite's cause, otherwise
// which check failed. The file size limit holds for the whole process, so
// this runs in a child.
int told_refusals(const std::filesystem::path& dir) {
  std::signal(SIGXFSZ, SIG_IGN);
  struct Case {
    const char* line;                            // the start of its line
    std::function<bool(reg::Registry&)> change;  // true when it went through
  };
  const Case cases[] = {
      {"registry delete failed: HKEY_CURRENT_USER\\Velmora\\clockopen",
       [](reg::Registry& r) { return r.delete_value(reg::kCurrentUser, "Velmora", "clockopen") == 0; }},
      {"registry write failed: HKEY_CURRENT_USER\\Velmora\\time",
       [](reg::Registry& r) { return r.shell_write("HKCU\\Velmora\\time", 5, "REG_DWORD"); }},
      {"registry key creation failed: HKEY_CURRENT_USER\\Velmora\\New",
       [](reg::Registry& r) { return r.create_key(reg::kCurrentUser, "Velmora\\New") == 0; }},
      {"registry key delete failed: HKEY_CURRENT_USER\\Velmora\\Old",
       [](reg::Registry& r) { return r.delete_key(reg::kCurrentUser, "Velmora\\Old") == 0; }},
  };
  int n = 0;
  for (const Case& c : cases) {
    ++n;
    const auto file = dir / std::to_string(n) / "registry.db";
    auto r = open(file);
    if (!r || r->create_key(reg::kCurrentUser, "Velmora\\Old") != 0 ||
        r->set_value(reg::kCurrentUser, "Velmora", "clockopen", reg::kRegSz, std::string("True")) != 0) {
      return 10;
    }
    platform::log::MemoryLog log;
    r->set_failure_log(&log);
    // The log can grow no further; nothing else is written before a
    // checkpoint.
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    const rlim_t unlimited = limit.rlim_cur;
    limit.rlim_cur = std::filesystem::file_size(file.string() + "-wal");
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool went_through = c.change(*r);
    limit.rlim_cur = unlimited;
    setrlimit(RLIMIT_FSIZE, &limit);
    const auto lines = log.lines();
    for (const auto& line : lines) std::cerr << line.text << "\n";
    if (went_through || lines.size() != 1) return 10 + n;
    const std::string& text = lines[0].text;
    if (text.rfind(c.line, 0) != 0) return 20 + n;
    // SQLite's "disk I/O error" or "database or disk is full", and its code.
    if (text.find(file.string() + ": d") == std::string::npos) return 30 + n;
    if (text.find("disk") == std::string::npos || text.find(" (SQLite error ") == std::string::npos) return 40 + n;
  }
  return 0;
}

// Every kind of change the store refuses is told with SQLite's cause and
// its code: a change that failed on its own statement
// (a delete outside a transaction) as well as one whose commit failed.
TEST(SqliteStore, EveryRefusedChangeNamesSQLitesCause) {
  TempDir dir;
  EXPECT_EXIT(std::_Exit(told_refusals(dir.path())), ::testing::ExitedWithCode(0), "");
}

TEST(SqliteStore, ValuesOutliveTheConnectionAndReachEveryOtherConnectionAtOnce) {
  TempDir dir;
  const auto file = dir.path() / "registry.db";
  auto a = open(file);
  auto b = open(file);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->create_key(reg::kCurrentUser, "Velmora"), 0);
  Value v;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(a->set_value(reg::kCurrentUser, "Velmora", "time", reg::kRegSz, std::to_string(i)), 0);
    ASSERT_EQ(b->query_value(reg::kCurrentUser, "Velmora", "time", v), 0);
    EXPECT_EQ(v, Value(std::to_string(i)));
    ASSERT_TRUE(b->shell_write("HKCU\\Velmora\\back", i, "REG_DWORD"));
    EXPECT_EQ(a->shell_read("HKCU\\Velmora\\back"), Value(i));
  }
  EXPECT_TRUE(b->shell_delete("HKCU\\Velmora\\time"));
  EXPECT_EQ(a->shell_read("HKCU\\Velmora\\time"), std::nullopt);
  a.reset();
  b.reset();
  auto c = open(file);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->shell_read("HKCU\\Velmora\\back"), Value(2));
}

// The checkpoint sequence number in the log's header, which moves on each
// time the log starts over.
std::optional<std::uint32_t> log_generation(const std::filesystem::path& file) {
  std::ifstream in(file.string() + "-wal", std::ios::binary);
  unsigned char header[16] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
  return (std::uint32_t{header[12]} << 24) | (std::uint32_t{header[13]} << 16) |
         (std::uint32_t{header[14]} << 8) | std::uint32_t{header[15]};
}

// The clock publishes its remaining time from its window thread on the ticks
// of every other second and reads the store on every tick: none of that may
// wait for the disk, and the log must still start over instead of growing
// for as long as the clock runs.
TEST(SqliteStore, TheWritingThreadNeverSyncsAndTheLogStillStartsOver) {
  registry_test::SyncCountingVfs vfs;
  ASSERT_TRUE(vfs.installed());
  TempDir dir;
  const auto file = dir.path() / "registry.db";
  auto clock = open(file);
  ASSERT_TRUE(clock);
  // As the clock program sets its store.
  clock->set_durability(platform::system::Durability::run_time);
  ASSERT_EQ(clock->create_key(reg::kCurrentUser, "Velmora"), 0);
  const auto here = std::this_thread::get_id();
  const int syncs_at_open = vfs.syncs_on(here);
  constexpr int kCommits = 1500;  // more than a log's worth each round
  std::optional<std::uint32_t> generation = log_generation(file);
  std::uintmax_t longest_log = 0;
  std::string last;
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < kCommits; ++i) {
      last = std::to_string(round * 100000 + i);
      ASSERT_EQ(clock->set_value(reg::kCurrentUser, "Velmora", "time", reg::kRegSz, last), 0);
      Value read;
      ASSERT_EQ(clock->query_value(reg::kCurrentUser, "Velmora", "time", read), 0);
      ASSERT_EQ(read, Value(last));
    }
    longest_log = std::max(longest_log, std::filesystem::file_size(file.string() + "-wal"));
    // The quiet between two published seconds: the log starts over now.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (log_generation(file) == generation && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(log_generation(file), generation) << "the log never started over in round " << round;
    generation = log_generation(file);
  }
  EXPECT_EQ(vfs.syncs_on(here) - syncs_at_open, 0);
  EXPECT_GT(vfs.syncs_elsewhere(here), 0);
  EXPECT_LT(longest_log, std::uintmax_t{2} * kCommits * (4096 + 24));
  auto other = open(file);
  ASSERT_TRUE(other);
  EXPECT_EQ(other->shell_read("HKCU\\Velmora\\time"), Value(last));
}

// What a person saves (a settings page, the registry editor) is on the disk
// when the call returns: each change of a durable store, on either path,
// syncs the log on the thread that made it, and that sync takes the
// run-time commits of other connections before it along. A store switched
// to run-time values stops syncing, and a switch back syncs again.
TEST(SqliteStore, ADurableChangeSyncsTheLogBeforeItReturns) {
  registry_test::SyncCountingVfs vfs;
  ASSERT_TRUE(vfs.installed());
  TempDir dir;
  const auto file = dir.path() / "registry.db";
  auto settings = open(file);
  ASSERT_TRUE(settings);
  const auto here = std::this_thread::get_id();
  struct Change {
    const char* what;
    std::function<bool(reg::Registry&)> make;
  };
  const std::vector<Change> changes = {
      {"create_key", [](reg::Registry& r) { return r.create_key(reg::kCurrentUser, "Velmora\\sub") == 0; }},
      {"set_value", [](reg::Registry& r) { return r.set_value(reg::kCurrentUser, "Velmora", "a", reg::kRegSz, "1") == 0; }},
      {"set_values",
       [](reg::Registry& r) {
         return r.set_values(reg::kCurrentUser, "Velmora", {{"b", reg::kRegDword, 2}, {"c", reg::kRegSz, "3"}}) == 0;
       }},
      {"shell_write", [](reg::Registry& r) { return r.shell_write("HKCU\\Velmora\\d", "4", "REG_SZ"); }},
      {"shell_delete", [](reg::Registry& r) { return r.shell_delete("HKCU\\Velmora\\d"); }},
      {"delete_value", [](reg::Registry& r) { return r.delete_value(reg::kCurrentUser, "Velmora", "a") == 0; }},
      {"delete_key", [](reg::Registry& r) { return r.delete_key(reg::kCurrentUser, "Velmora\\sub") == 0; }},
  };
  for (const auto durability : {platform::system::Durability::durable, platform::system::Durability::run_time,
                                platform::system::Durability::durable}) {
    settings->set_durability(durability);
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(change.what) +
                   (durability == platform::system::Durability::durable ? " (durable)" : " (run time)"));
      const int before = vfs.syncs_on(here);
      ASSERT_TRUE(change.make(*settings));
      if (durability == platform::system::Durability::durable) {
        EXPECT_GT(vfs.syncs_on(here), before);
      } else {
        EXPECT_EQ(vfs.syncs_on(here), before);
      }
    }
  }
}

// A store as the first release wrote it: schema version 0, the subkey
// listing served by an index on (root, parent) alone.
void write_version_0_store(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  const char* sql = R"sql(
PRAGMA journal_mode=WAL;
CREATE TABLE keys(root INTEGER NOT NULL, path TEXT NOT NULL, parent TEXT NOT NULL, name TEXT NOT NULL,
                  PRIMARY KEY(root, path)) WITHOUT ROWID;
CREATE INDEX keys_by_parent ON keys(root, parent);
CREATE TABLE vals(root INTEGER NOT NULL, key TEXT NOT NULL, fold TEXT NOT NULL, name TEXT NOT NULL,
                  type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(root, key, fold)) WITHOUT ROWID;
INSERT INTO keys VALUES(2147483648, '', '', ''), (2147483649, '', '', ''), (2147483650, '', '', ''),
  (2147483649, 'velmora', '', 'Velmora'), (2147483649, 'velmora\sub', 'velmora', 'Sub'),
  (2147483649, 'velmora\a', 'velmora', 'a');
INSERT INTO vals VALUES(2147483649, 'velmora', 'pptname', 'pptName', 1, CAST('演示' AS BLOB)),
  (2147483649, 'velmora', 'handmode', 'handmode', 4, x'01000000'),
  (2147483649, 'velmora\sub', 'odd', 'Odd', 3, x'00ff');
)sql";
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// user_version and the names of the indexes of table keys.
std::pair<int, std::vector<std::string>> schema_of(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  std::pair<int, std::vector<std::string>> out{-1, {}};
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW) {
      out.first = sqlite3_column_int(q, 0);
    }
    sqlite3_finalize(q);
    if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='keys' AND sql IS NOT NULL ORDER BY name",
                           -1, &q, nullptr) == SQLITE_OK) {
      while (sqlite3_step(q) == SQLITE_ROW) out.second.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)));
    }
    sqlite3_finalize(q);
  }
  sqlite3_close(db);
  return out;
}

TEST(SqliteStore, AConditionalChangeSeesWhatAnotherConnectionWroteSinceItsRead) {
  TempDir dir;
  const auto file = dir.path() / "registry.db";
  auto a = open(file);
  auto b = open(file);
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->create_key(reg::kCurrentUser, "Velmora"), 0);
  ASSERT_EQ(a->set_value(reg::kCurrentUser, "Velmora", "handname", reg::kRegSz, std::string("1")), 0);
  // a reads (and its cache keeps what it read), then b writes a begin.
  reg::RawValue seen;
  ASSERT_EQ(a->query_raw_value(reg::kCurrentUser, "Velmora", "handname", seen), 0);
  ASSERT_EQ(b->set_value(reg::kCurrentUser, "Velmora", "handname", reg::kRegSz, std::string("deck.pptx")), 0);
  ASSERT_EQ(b->set_value(reg::kCurrentUser, "Velmora", "pptname", reg::kRegSz, std::string("deck.pptx")), 0);
  EXPECT_EQ(a->change_values_if(reg::kCurrentUser, "Velmora", {{"handname", seen}},
                                {{"handname", reg::kRegSz, std::string("1")}}, {"pptname"}),
            reg::kValueChanged);
  EXPECT_EQ(b->shell_read("HKCU\\Velmora\\pptname"), Value(std::string("deck.pptx")));
  EXPECT_EQ(a->shell_read("HKCU\\Velmora\\handname"), Value(std::string("deck.pptx")));
  // Read again, the change goes through and b sees it at once.
  ASSERT_EQ(a->query_raw_value(reg::kCurrentUser, "Velmora", "handname", seen), 0);
  EXPECT_EQ(a->change_values_if(reg::kCurrentUser, "Velmora", {{"handname", seen}},
                                {{"handname", reg::kRegSz, std::string("1")}}, {"pptname"}),
            reg::kSuccess);
  EXPECT_EQ(b->shell_read("HKCU\\Velmora\\pptname"), std::nullopt);
  EXPECT_EQ(b->shell_read("HKCU\\Velmora\\handname"), Value(std::string("1")));
}

TEST(SqliteStore, AStoreOfTheFirstSchemaGetsTheParentIndexAndKeepsEveryValue) {
  TempDir dir;
  const auto file = dir.path() / "registry.db";
  write_version_0_store(file);
  ASSERT_EQ(schema_of(file), (std::pair<int, std::vector<std::string>>{0, {"keys_by_parent"}}));

  for (int opening = 0; opening < 2; ++opening) {  // the second opening finds nothing to do
    SCOPED_TRACE(opening);
    auto r = open(file);
    ASSERT_TRUE(r);
    EXPECT_EQ(schema_of(file), (std::pair<int, std::vector<std::string>>{1, {"keys_children"}}));
    EXPECT_EQ(r->shell_read("HKCU\\Velmora\\PPTNAME"), Value(std::string("演示")));
    EXPECT_EQ(r->shell_read("HKCU\\Velmora\\handmode"), Value(1));
    reg::RawValue odd;
    ASSERT_EQ(r->query_raw_value(reg::kCurrentUser, "Velmora\\Sub", "odd", odd), 0);
    EXPECT_EQ(odd, (reg::RawValue{"Odd", 3, std::string("\0\xff", 2)}));
    std::vector<std::string> subkeys;
    ASSERT_EQ(r->enum_subkeys(reg::kCurrentUser, "Velmora", subkeys), 0);
    EXPECT_EQ(subkeys, (std::vector<std::string>{"a", "Sub"}));
    std::string name;
    EXPECT_EQ(r->enum_subkey(reg::kCurrentUser, "", 0, name), 0);
    EXPECT_EQ(name, "Velmora");
    EXPECT_EQ(r->enum_subkey(reg::kCurrentUser, "", 1, name), reg::kNoMoreItems);
    EXPECT_EQ(r->delete_key(reg::kCurrentUser, "Velmora"), reg::kAccessDenied);
    // Writes go on as before.
    ASSERT_TRUE(r->shell_write("HKLM\\New\\n", opening, "REG_DWORD"));
    EXPECT_EQ(r->shell_read("HKLM\\New\\n"), Value(opening));
  }
}

TEST(SqliteStore, AFileThatIsNoStoreOrAnImpossiblePlaceIsReported) {
  TempDir dir;
  const auto junk = dir.path() / "junk.db";
  std::ofstream(junk) << std::string(4096, 'j');
  std::string error;
  EXPECT_EQ(reg::make_native_registry(junk, &error), nullptr);
  EXPECT_NE(error.find("junk.db"), std::string::npos) << error;

  error.clear();
  EXPECT_EQ(reg::make_native_registry(junk / "sub" / "registry.db", &error), nullptr);
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(reg::make_native_registry(dir.path(), nullptr), nullptr);  // a folder
}

TEST(SqliteStore, DefaultPlaceFollowsTheEnvironment) {
  using registry_test::EnvGuard;
  struct Case {
    const char* zorvia_registry;
    const char* xdg_config_home;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/data/reg.db", "/xdg", "/home/u", "/data/reg.db"},
      {nullptr, "/xdg", "/home/u", "/xdg/zorvia/registry.db"},
      {"", "/xdg", "/home/u", "/xdg/zorvia/registry.db"},
      {nullptr, nullptr, "/home/u", "/home/u/.config/zorvia/registry.db"},
      {nullptr, "", "/home/u", "/home/u/.config/zorvia/registry.db"},
      {nullptr, "relative/cfg", "/home/u", "/home/u/.config/zorvia/registry.db"},
  };
  for (const Case& c : cases) {
    EnvGuard a("ZORVIA_REGISTRY", c.zorvia_registry);
    EnvGuard b("XDG_CONFIG_HOME", c.xdg_config_home);
    EnvGuard h("HOME", c.home);
    EXPECT_EQ(reg::default_store_path(), std::filesystem::path(c.expected)) << c.expected;
    // Another process's environment names its store by the same rule.
    platform::system::FakeEnvironment env;
    if (c.zorvia_registry) env.set("ZORVIA_REGISTRY", c.zorvia_registry);
    if (c.xdg_config_home) env.set("XDG_CONFIG_HOME", c.xdg_config_home);
    if (c.home) env.set("HOME", c.home);
    EXPECT_EQ(reg::store_path(env), std::filesystem::path(c.expected)) << c.expected;
  }
}

// Another process: the command-line editor on the same store file.
class SqliteStoreProcesses : public ::testing::Test {
 protected:
  registry_test::ProcessResult tool(std::vector<std::string> args) {
    args.insert(args.begin(), ZORVIA_REG_TOOL);
    return run_process(args, {{"ZORVIA_REGISTRY", file_.string()}});
  }
  TempDir dir_;
  std::filesystem::path file_ = dir_.path() / "registry.db";
};

TEST_F(SqliteStoreProcesses, TwoProcessesSeeEachOthersWritesAtOnce) {
  auto r = open(file_);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->create_key(reg::kCurrentUser, "Velmora"), 0);
  for (int round = 0; round < 3; ++round) {
    const std::string text = "演示 " + std::to_string(round);
    // This process writes, the other reads.
    ASSERT_EQ(r->set_value(reg::kCurrentUser, "Velmora", "pptname", reg::kRegSz, text), 0);
    auto out = tool({"query", "HKCU\\Velmora", "/v", "pptname"});
    ASSERT_EQ(out.exit_code, 0) << out.err;
    EXPECT_EQ(out.out, "HKEY_CURRENT_USER\\Velmora\n    pptname    REG_SZ    " + text + "\n");

    // The other process writes, this one reads on the connection it kept open.
    const std::string page = std::to_string(round + 10);
    out = tool({"add", "HKCU\\Velmora", "/v", "currentpage", "/t", "REG_DWORD", "/d", page, "/f"});
    ASSERT_EQ(out.exit_code, 0) << out.err;
    Value v;
    EXPECT_EQ(r->query_value(reg::kCurrentUser, "Velmora", "currentpage", v), 0);
    EXPECT_EQ(v, Value(round + 10));
    EXPECT_EQ(r->shell_read("HKCU\\Velmora\\currentpage"), Value(round + 10));

    out = tool({"delete", "HKCU\\Velmora", "/v", "pptname", "/f"});
    ASSERT_EQ(out.exit_code, 0) << out.err;
    EXPECT_EQ(r->shell_read("HKCU\\Velmora\\pptname"), std::nullopt);
  }
}

TEST_F(SqliteStoreProcesses, ConcurrentWritersLoseNothing) {
  auto r = open(file_);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->create_key(reg::kCurrentUser, "Velmora"), 0);
  // Children start together and write while this process writes too.
  std::vector<std::string> argv_base = {ZORVIA_REG_TOOL, "add", "HKCU\\Velmora\\Child", "/v"};
  std::vector<std::thread> children;
  std::vector<int> codes(6, -1);
  for (int i = 0; i < 6; ++i) {
    children.emplace_back([&, i] {
      auto args = argv_base;
      args.insert(args.end(), {numbered("c", i), "/t", "REG_DWORD", "/d", std::to_string(i), "/f"});
      codes[static_cast<std::size_t>(i)] = run_process(args, {{"ZORVIA_REGISTRY", file_.string()}}).exit_code;
    });
  }
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(r->set_value(reg::kCurrentUser, "Velmora", numbered("p", i % 20), reg::kRegDword, i), 0);
  }
  for (auto& t : children) t.join();
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(codes[static_cast<std::size_t>(i)], 0) << i;
    EXPECT_EQ(r->shell_read(numbered("HKCU\\Velmora\\Child\\c", i)), Value(i)) << i;
  }
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(r->shell_read(numbered("HKCU\\Velmora\\p", i)), Value(180 + i)) << i;
  }
}

}  // namespace
