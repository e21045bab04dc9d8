// The cache above the SQLite store: a read that nothing changed costs no
// store transaction, and a write by anyone is seen by the very next read.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/registry/storage.h"
#include "tests/platform/registry/counting_store.h"
#include "tests/platform/registry/test_support.h"

namespace reg = platform::registry;
namespace detail = platform::registry::detail;
using reg::RawValue;
using reg::Registry;
using reg::Value;
using registry_test::counted_registry;
using registry_test::open_plain;
using registry_test::StoreCalls;
using registry_test::TempDir;

namespace {

std::string dword(std::int32_t n) {
  const auto u = static_cast<std::uint32_t>(n);
  return {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF), static_cast<char>((u >> 16) & 0xFF),
          static_cast<char>((u >> 24) & 0xFF)};
}

// HKCU\Velmora: Mode = "first", Count = 1; HKCU\Velmora\Sub: Deep = "down".
void plant(Registry& r) {
  ASSERT_EQ(r.create_key(reg::kCurrentUser, "Velmora\\Sub"), 0);
  ASSERT_EQ(r.set_value(reg::kCurrentUser, "Velmora", "Mode", reg::kRegSz, std::string("first")), 0);
  ASSERT_EQ(r.set_value(reg::kCurrentUser, "Velmora", "Count", reg::kRegDword, 1), 0);
  ASSERT_EQ(r.set_value(reg::kCurrentUser, "Velmora\\Sub", "Deep", reg::kRegSz, std::string("down")), 0);
}

// What one read gives: its status and, on success, the stored value.
struct Reading {
  Reading() = default;
  Reading(std::int32_t s, RawValue v) : status(s), value(std::move(v)) {}
  std::int32_t status = -1;
  RawValue value;
  friend bool operator==(const Reading&, const Reading&) = default;
};
std::ostream& operator<<(std::ostream& out, const Reading& r) {
  return out << "status " << r.status << " " << r.value.name << "/" << r.value.type << "/" << r.value.data;
}

// A value read with query_raw_value, or with an empty name the key opened.
struct Target {
  const char* key;
  const char* name;
};
Reading read(Registry& r, const Target& t) {
  Reading out;
  out.status = *t.name ? r.query_raw_value(reg::kCurrentUser, t.key, t.name, out.value)
                       : r.open_key(reg::kCurrentUser, t.key);
  return out;
}

struct ChangeCase {
  const char* what;
  Target target;  // spelt in other letter cases than the planted names
  std::function<void(Registry&)> change;
  std::vector<std::string> tool;  // the same change by zorvia-reg; empty when it has no such command
  Reading before;
  Reading after;
};

const Reading kMissing{reg::kNotFound, {}};

std::vector<ChangeCase> change_cases() {
  const auto hkcu = reg::kCurrentUser;
  return {
      {"text rewritten", {"VELMORA", "mode"},
       [&](Registry& r) { ASSERT_EQ(r.set_value(hkcu, "velmora", "MODE", reg::kRegSz, std::string("second")), 0); },
       {"add", "HKCU\\Velmora", "/v", "mode", "/t", "REG_SZ", "/d", "second", "/f"},
       {0, {"Mode", reg::kRegSz, "first"}}, {0, {"Mode", reg::kRegSz, "second"}}},
      {"type changed", {"velmora", "MODE"},
       [&](Registry& r) { ASSERT_EQ(r.set_value(hkcu, "Velmora", "mode", reg::kRegDword, 7), 0); },
       {"add", "HKCU\\Velmora", "/v", "Mode", "/t", "REG_DWORD", "/d", "7", "/f"},
       {0, {"Mode", reg::kRegSz, "first"}}, {0, {"Mode", reg::kRegDword, dword(7)}}},
      {"value deleted", {"Velmora", "count"},
       [&](Registry& r) { ASSERT_EQ(r.delete_value(hkcu, "Velmora", "Count"), 0); },
       {"delete", "HKCU\\Velmora", "/v", "Count", "/f"},
       {0, {"Count", reg::kRegDword, dword(1)}}, kMissing},
      {"key deleted under its value", {"velmora\\SUB", "deep"},
       [&](Registry& r) { ASSERT_EQ(r.delete_key(hkcu, "Velmora\\Sub"), 0); },
       {},
       {0, {"Deep", reg::kRegSz, "down"}}, kMissing},
      {"key deleted under its opener", {"Velmora\\sub", ""},
       [&](Registry& r) { ASSERT_EQ(r.delete_key(hkcu, "Velmora\\Sub"), 0); },
       {},
       {0, {}}, kMissing},
      {"missing value written", {"Velmora", "LATER"},
       [&](Registry& r) { ASSERT_EQ(r.set_value(hkcu, "Velmora", "Later", reg::kRegSz, std::string("now")), 0); },
       {"add", "HKCU\\Velmora", "/v", "Later", "/d", "now", "/f"},
       kMissing, {0, {"Later", reg::kRegSz, "now"}}},
      {"missing key made with its value", {"Velmora\\New", "x"},
       [&](Registry& r) { ASSERT_TRUE(r.shell_write("HKCU\\Velmora\\New\\X", std::string("made"), "REG_SZ")); },
       {"add", "HKCU\\Velmora\\New", "/v", "X", "/d", "made", "/f"},
       kMissing, {0, {"X", reg::kRegSz, "made"}}},
      {"text rewritten in a batch", {"VELMORA", "mode"},
       [&](Registry& r) {
         ASSERT_EQ(r.set_values(hkcu, "velmora", {{"Count", reg::kRegDword, 2}, {"MODE", reg::kRegSz, std::string("third")}}), 0);
       },
       {},
       {0, {"Mode", reg::kRegSz, "first"}}, {0, {"Mode", reg::kRegSz, "third"}}},
      {"missing key made by a batch", {"Velmora\\Batch", "y"},
       [&](Registry& r) { ASSERT_TRUE(r.shell_write_values("HKCU\\Velmora\\Batch", {{"Y", reg::kRegSz, std::string("set")}})); },
       {},
       kMissing, {0, {"Y", reg::kRegSz, "set"}}},
      {"missing key made", {"velmora\\new", ""},
       [&](Registry& r) { ASSERT_EQ(r.create_key(hkcu, "Velmora\\New"), 0); },
       {"add", "HKCU\\Velmora\\New"},
       kMissing, {0, {}}},
  };
}

// Who changes the store: another connection in this process, another
// process, or the caching reader itself.
enum class Writer { other_connection, other_process, reader };
void PrintTo(Writer w, std::ostream* out) {
  *out << (w == Writer::other_connection ? "another connection" : w == Writer::other_process ? "another process" : "the reader");
}

class CachingStore : public ::testing::TestWithParam<Writer> {
 protected:
  registry_test::ProcessResult tool(std::vector<std::string> args) {
    args.insert(args.begin(), ZORVIA_REG_TOOL);
    return registry_test::run_process(args, {{"ZORVIA_REGISTRY", file_.string()}});
  }
  std::filesystem::path file_;  // the store of the case under way
};

TEST_P(CachingStore, TheVeryNextReadSeesAChangeAndAnUnchangedReadStaysInMemory) {
  for (const ChangeCase& c : change_cases()) {
    if (GetParam() == Writer::other_process && c.tool.empty()) continue;
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto file = dir.path() / "registry.db";
    file_ = file;
    auto other = open_plain(file);
    ASSERT_TRUE(other);
    plant(*other);
    StoreCalls calls;
    auto reader = counted_registry(file, calls);
    ASSERT_TRUE(reader);

    EXPECT_EQ(read(*reader, c.target), c.before);
    const int after_first = calls.total();
    EXPECT_GT(after_first, 0);
    EXPECT_EQ(read(*reader, c.target), c.before);
    EXPECT_EQ(calls.total(), after_first) << "an unchanged read went to the store";
    const int reads_before = calls.reads;

    switch (GetParam()) {
      case Writer::other_connection: c.change(*other); break;
      case Writer::reader: c.change(*reader); break;
      case Writer::other_process: {
        const auto out = tool(c.tool);
        ASSERT_EQ(out.exit_code, 0) << out.err;
        break;
      }
    }
    EXPECT_EQ(read(*reader, c.target), c.after);
    EXPECT_GT(calls.reads, reads_before) << "the changed value came from memory";
    // Holding the new reading costs nothing again.
    const int settled = calls.total();
    EXPECT_EQ(read(*reader, c.target), c.after);
    EXPECT_EQ(calls.total(), settled);
    // And it is what a fresh connection reads.
    auto fresh = open_plain(file);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(read(*fresh, c.target), c.after);
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, CachingStore,
                         ::testing::Values(Writer::other_connection, Writer::other_process, Writer::reader),
                         [](const auto& param_info) {
                           switch (param_info.param) {
                             case Writer::other_connection: return std::string("OtherConnection");
                             case Writer::other_process: return std::string("OtherProcess");
                             case Writer::reader: return std::string("Reader");
                           }
                           return std::string();
                         });

// A planted store, written by another connection, and a counted reader.
class CachingStoreReads : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(other_);
    plant(*other_);
  }
  // `named` is the path the reader opens the store by, `watched` where its
  // watch looks for it.
  std::unique_ptr<Registry> open_reader(std::filesystem::path named = {}, std::filesystem::path watched = {}) {
    if (named.empty()) named = file_;
    return counted_registry(named, calls_, watched.empty() ? named : watched);
  }
  TempDir dir_;
  std::filesystem::path folder_ = dir_.path() / "zorvia";
  std::filesystem::path file_ = folder_ / "registry.db";
  std::unique_ptr<Registry> other_ = open_plain(file_);
  StoreCalls calls_;
};

TEST_F(CachingStoreReads, EveryReadPathIsServedFromMemoryWhileNothingChanges) {
  auto reader = open_reader();
  ASSERT_TRUE(reader);
  auto read_all = [&] {
    Value v;
    EXPECT_EQ(reader->query_value(reg::kCurrentUser, "Velmora", "Count", v), 0);
    EXPECT_EQ(v, Value(1));
    EXPECT_EQ(reader->shell_read("HKEY_CURRENT_USER\\VELMORA\\mode"), Value(std::string("first")));
    EXPECT_EQ(reader->shell_read("HKCU\\Velmora\\Absent"), std::nullopt);
    EXPECT_EQ(reader->shell_read("HKCU\\Nowhere\\Absent"), std::nullopt);
    EXPECT_EQ(reader->open_key(reg::kCurrentUser, "velmora\\sub"), 0);
    EXPECT_EQ(reader->open_key(reg::kCurrentUser, "Nowhere"), reg::kNotFound);
  };
  read_all();
  const int warm = calls_.total();
  for (int i = 0; i < 50; ++i) read_all();
  EXPECT_EQ(calls_.total(), warm);
}

TEST_F(CachingStoreReads, AnOwnWriteLeavesTheOtherValuesInMemory) {
  auto reader = open_reader();
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->shell_read("HKCU\\Velmora\\Count"), Value(1));
  for (int tick = 2; tick < 6; ++tick) {
    // The clock's tick: one write, then reads of the values it did not write.
    ASSERT_EQ(reader->set_value(reg::kCurrentUser, "Velmora", "Mode", reg::kRegSz, std::to_string(tick)), 0);
    const int reads = calls_.reads;
    EXPECT_EQ(reader->shell_read("HKCU\\Velmora\\Count"), Value(1));
    EXPECT_EQ(calls_.reads, reads) << "the own write dropped an unrelated value";
    EXPECT_EQ(reader->shell_read("HKCU\\Velmora\\Mode"), Value(std::to_string(tick)));
  }
}

// The counting clock deletes the add-in's show request at its looks and
// nearly always finds none: a value the cache knows to be missing is not
// deleted in the store again, while one written since, by another
// connection or by this one, still is.
TEST_F(CachingStoreReads, ADeleteOfAValueKnownMissingStaysInMemory) {
  auto reader = open_reader();
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->shell_read("HKCU\\Velmora\\Request"), std::nullopt);
  EXPECT_EQ(reader->shell_read("HKCU\\Nowhere\\Request"), std::nullopt);
  const int deletes = calls_.deletes;
  for (int look = 0; look < 5; ++look) {
    EXPECT_FALSE(reader->shell_delete("HKCU\\Velmora\\Request"));
    EXPECT_EQ(reader->delete_value(reg::kCurrentUser, "Velmora", "Request"), 0);  // a value gone is deleted
    EXPECT_EQ(reader->delete_value(reg::kCurrentUser, "Nowhere", "Request"), reg::kNotFound);
  }
  EXPECT_EQ(calls_.deletes, deletes);

  ASSERT_TRUE(other_->shell_write("HKCU\\Velmora\\Request", std::string("True"), "REG_SZ"));
  EXPECT_TRUE(reader->shell_delete("HKCU\\Velmora\\Request"));
  EXPECT_EQ(other_->shell_read("HKCU\\Velmora\\Request"), std::nullopt);
  ASSERT_TRUE(reader->shell_write("HKCU\\Velmora\\Request", std::string("True"), "REG_SZ"));
  EXPECT_TRUE(reader->shell_delete("HKCU\\Velmora\\Request"));
  EXPECT_EQ(other_->shell_read("HKCU\\Velmora\\Request"), std::nullopt);
  EXPECT_EQ(reader->shell_read("HKCU\\Velmora\\Request"), std::nullopt);
}

// Each read of Count goes to the store (`every_read`) or only the first of
// two, and sees what the other connection wrote just before.
void expect_reads_of_count(Registry& reader, Registry& other, const StoreCalls& calls, bool every_read) {
  for (int i = 1; i < 4; ++i) {
    const int before = calls.reads;
    EXPECT_EQ(reader.shell_read("HKCU\\Velmora\\Count"), Value(i));
    EXPECT_EQ(reader.shell_read("HKCU\\Velmora\\Count"), Value(i));
    EXPECT_EQ(calls.reads, before + (every_read ? 2 : 1));
    ASSERT_TRUE(other.shell_write("HKCU\\Velmora\\Count", i + 1, "REG_DWORD"));
  }
}

TEST_F(CachingStoreReads, WithoutAWatchEveryReadGoesToTheStore) {
  // The watch looks into a folder that does not exist: it cannot be set up.
  auto reader = open_reader(file_, dir_.path() / "gone" / "registry.db");
  ASSERT_TRUE(reader);
  expect_reads_of_count(*reader, *other_, calls_, true);
}

TEST_F(CachingStoreReads, AWatchLostWithItsFolderTurnsTheCacheOff) {
  auto reader = open_reader();
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->shell_read("HKCU\\Velmora\\Count"), Value(1));
  // The folder moves away: the connections keep their files, the watch its
  // names no longer.
  std::filesystem::rename(folder_, dir_.path() / "moved");
  expect_reads_of_count(*reader, *other_, calls_, true);
}

TEST_F(CachingStoreReads, AStoreNamedByALinkIsWatchedWhereItLies) {
  const auto link = dir_.path() / "link.db";
  std::filesystem::create_symlink(file_, link);
  auto reader = open_reader(link);
  ASSERT_TRUE(reader);
  // Only the log beside the real file changes.
  expect_reads_of_count(*reader, *other_, calls_, false);
}

TEST(StoreWatch, SeesCommitsOfOthersAndReportsAMissingFolderAsBroken) {
  TempDir dir;
  const auto file = dir.path() / "registry.db";
  auto writer = open_plain(file);
  ASSERT_TRUE(writer);
  auto watch = detail::make_store_watch(file);
  using Poll = detail::ChangeWatch::Poll;
  EXPECT_EQ(watch->poll(), Poll::unchanged);
  ASSERT_EQ(writer->create_key(reg::kCurrentUser, "Velmora"), 0);
  EXPECT_EQ(watch->poll(), Poll::changed);
  EXPECT_EQ(watch->poll(), Poll::unchanged);
  // Other files of the folder are none of its business.
  { std::ofstream(dir.path() / "other.ini") << "[a]\n"; }
  EXPECT_EQ(watch->poll(), Poll::unchanged);

  EXPECT_EQ(detail::make_store_watch(dir.path() / "none" / "registry.db")->poll(), Poll::broken);
}

}  // namespace
