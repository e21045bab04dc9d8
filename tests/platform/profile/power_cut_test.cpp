// Power cuts on an ext4 file system in an image file, loop-mounted: a copy
// of the image holds what the disk held at that moment, as a power cut
// would leave it, and is checked and repaired as at the next start (e2fsck).
//  - While TimeData.db is being rewritten by the clock's run-time writes and
//    a settings program's durable writes, it must be one of the versions
//    written, never an empty or partial file.
//  - What a person saved (a settings page, the registry editor, a durable
//    INI change) and the run record the clock writes at a run's end must be
//    in a copy taken a few seconds after the save returned, while another
//    program holds the registry store open.
//
// Needs root, a loop device and the ext4 tools; skipped with the reason
// where the image cannot be mounted.

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/ClockRunState.h"
#include "common/Mod_clock_record.h"
#include "common/zhucebiao.h"
#include "platform/database/database.h"
#include "platform/profile/profile.h"
#include "platform/registry/registry.h"
#include "platform/services/fake_services.h"
#include "settings/mod_Setting.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::profile::Durability;
using platform::profile::Profile;
using zorvia::test::TempDir;

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

class PowerCutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system image needs root";
    for (const char* tool : {"mkfs.ext4", "e2fsck", "debugfs", "mount", "umount"}) {
      if (run(std::string("command -v ") + tool) != 0) GTEST_SKIP() << "no " << tool;
    }
    fs::create_directory(mount_point_);
    if (run("truncate -s 64M " + quoted(image_)) != 0 || run("mkfs.ext4 -q -F " + quoted(image_)) != 0) {
      FAIL() << "cannot make the file system image:\n" << slurp(log_);
    }
    if (run("mount -o loop,commit=" + std::to_string(journal_commit_seconds()) + " " + quoted(image_) + " " +
            quoted(mount_point_)) != 0) {
      GTEST_SKIP() << "the image cannot be loop-mounted here:\n" << slurp(log_);
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_ && run("umount " + quoted(mount_point_)) != 0) (void)run("umount -l " + quoted(mount_point_));
  }

  // How often the journal commits on its own (every five seconds by
  // default): every second, what a commit makes durable shows within the
  // few seconds a test writes.
  virtual int journal_commit_seconds() const { return 1; }

  // Runs a shell command, its output kept in the log; its exit status.
  int run(const std::string& command) {
    const int status = std::system((command + " >>" + quoted(log_) + " 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // A copy of the image as the disk holds it now.
  fs::path copy_image(int n) {
    const fs::path copy = dir_.path() / ("cut-" + std::to_string(n) + ".img");
    EXPECT_EQ(run("cp " + quoted(image_) + " " + quoted(copy)), 0) << slurp(log_);
    return copy;
  }

  // Checks and repairs a copy as the next start would.
  void repair(const fs::path& copy) {
    // 0: clean, 1: errors mended; anything above leaves it unmended.
    const int fsck = run("e2fsck -fy " + quoted(copy));
    EXPECT_LE(fsck, 1) << slurp(log_);
  }

  // The file at `path` (from the file system's root) as the repaired copy
  // holds it, taken out to `out`; an empty file when the copy has none.
  void take_out(const fs::path& copy, const std::string& path, const fs::path& out) {
    const int status = std::system(("debugfs -R 'cat /" + path + "' " + quoted(copy) + " >" + quoted(out) +
                                    " 2>>" + quoted(log_))
                                       .c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(log_);
  }

  // TimeData.db as a copy holds it once e2fsck has repaired the copy.
  std::string stored_file(const fs::path& copy) {
    repair(copy);
    const fs::path out = copy.string() + ".TimeData.db";
    take_out(copy, "TimeData.db", out);
    return slurp(out);
  }

  TempDir dir_;
  fs::path image_ = dir_.path() / "disk.img";
  fs::path mount_point_ = dir_.path() / "mnt";
  fs::path log_ = dir_.path() / "commands.log";
  bool mounted_ = false;
};

TEST_F(PowerCutTest, TimeDataHoldsTheOldOrTheNewFileAtAnyMoment) {
  const fs::path ini = mount_point_ / "TimeData.db";
  const Profile profile;
  std::mutex mutex;
  std::condition_variable written_cv;
  std::set<std::string> versions;  // every content the file had
  int writes = 0;
  const auto keep_version = [&] {
    const std::lock_guard lock(mutex);
    versions.insert(slurp(ini));
    ++writes;
    written_cv.notify_all();
  };

  // What the user set, written durably and on the disk.
  ASSERT_TRUE(profile.write(ini, "Serial", "Hotkey", "F9"));
  for (int i = 1; i <= 5; ++i) {
    ASSERT_TRUE(profile.write(ini, "hudongset1", "time" + std::to_string(i), std::to_string(i * 60)));
  }
  ASSERT_TRUE(profile.write(ini, "pagetime", "3", "00:02:00"));
  ASSERT_EQ(run("sync -f " + quoted(mount_point_)), 0) << slurp(log_);
  keep_version();

  // The clock's run-time value a few times a second, and now and then a
  // setting saved durably in between, as while a show runs.
  constexpr int kWrites = 30;
  std::atomic<bool> failed{false};
  std::thread writer([&] {
    for (int n = 1; n <= kWrites && !failed; ++n) {
      const bool ok = n % 7 == 0 ? profile.write(ini, "Serial", "Hotkey", "F" + std::to_string(n))
                                 : profile.write(ini, "time", "time", std::to_string(n * 1000), Durability::run_time);
      if (!ok) failed = true;
      keep_version();
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    const std::lock_guard lock(mutex);
    writes = kWrites + 1;  // wakes a copy still waiting after a failure
    written_cv.notify_all();
  });

  // Copies at spread moments while the writes go on: a power cut there.
  std::vector<fs::path> copies;
  for (const int after : {3, 9, 15, 21, 27}) {
    {
      std::unique_lock lock(mutex);
      written_cv.wait(lock, [&] { return writes > after; });
    }
    copies.push_back(copy_image(after));
  }
  writer.join();
  ASSERT_FALSE(failed) << "a write through the profile failed";

  for (const fs::path& copy : copies) {
    SCOPED_TRACE(copy.filename().string());
    const std::string stored = stored_file(copy);
    EXPECT_FALSE(stored.empty()) << "TimeData.db is empty after the power cut";
    EXPECT_TRUE(versions.contains(stored)) << "TimeData.db is no version written:\n" << stored;
    EXPECT_NE(stored.find("Hotkey=F"), std::string::npos) << stored;
    EXPECT_NE(stored.find("time5=300"), std::string::npos) << stored;
  }
}

// The programs' services on a folder of the image: the install folder with
// TimeData.db and testData.db, and the registry store beside them.
class ServicesOn : public platform::FakeServices {
 public:
  explicit ServicesOn(const fs::path& folder) : FakeServices(false) {
    std::error_code ec;
    fs::remove_all(install_folder_, ec);
    install_folder_ = folder;
    fake_environment().set("ZORVIA_HOME", folder.string());
    registry_ = platform::registry::make_native_registry(store());
    (void)open_database(connection_text(), /*create_if_missing=*/true);
  }
  ~ServicesOn() { registry_.reset(); }
  ServicesOn(const ServicesOn&) = delete;
  ServicesOn& operator=(const ServicesOn&) = delete;
  fs::path store() const { return install_folder() / "registry.db"; }
};

class DurableSaveTest : public PowerCutTest {
 protected:
  // Far longer than the wait before a copy: what reaches the disk within it
  // is what was synced, not what the journal or the writeback took along.
  int journal_commit_seconds() const override { return 60; }

  // A copy of the image three seconds after a save returned, repaired, with
  // the files of `names` (in the folder `folder` of the image) taken out to
  // a folder of their own, which it returns.
  fs::path copy_after_save(int n, const std::vector<std::string>& names, const std::string& folder = "home") {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const fs::path copy = copy_image(n);
    repair(copy);
    last_copy_ = copy;
    const fs::path out = dir_.path() / ("files-" + std::to_string(n));
    fs::create_directory(out);
    for (const std::string& name : names) take_out(copy, folder + "/" + name, out / name);
    return out;
  }

  // What debugfs says of `path` (from the file system's root) in the last
  // copy taken.
  std::string described(const std::string& path) {
    const fs::path out = dir_.path() / "stat.txt";
    const int status = std::system(("debugfs -R 'stat /" + path + "' " + quoted(last_copy_) + " >" + quoted(out) +
                                    " 2>>" + quoted(log_))
                                       .c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(log_);
    return slurp(out);
  }

  fs::path last_copy_;

  // A value of the registry store in a folder taken out of a copy.
  std::optional<platform::registry::Value> stored_value(const fs::path& files, const std::string& path) {
    auto store = platform::registry::make_native_registry(files / "registry.db");
    if (!store) {
      ADD_FAILURE() << "the store of the copy does not open";
      return std::nullopt;
    }
    return store->shell_read(path);
  }
};

TEST_F(DurableSaveTest, WhatWasSavedIsOnTheDiskWhenTheSaveReturns) {
  const fs::path home = mount_point_ / "home";
  fs::create_directory(home);
  ServicesOn s(home);
  ASSERT_TRUE(s.registry().shell_write("HKCU\\Velmora\\Time_Record", 1, "REG_DWORD"));
  ASSERT_TRUE(s.profile().write(s.install_file("TimeData.db"), "Serial", "Hotkey", "F9"));
  // Another program holds the store open all along, as the clock does: the
  // log stays, no last close checkpoints it.
  auto other = platform::registry::make_native_registry(s.store());
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->shell_read("HKCU\\Velmora\\Time_Record"));
  ASSERT_EQ(run("sync -f " + quoted(mount_point_)), 0) << slurp(log_);
  const std::vector<std::string> store_files = {"registry.db", "registry.db-wal"};

  // A settings page's 应用 stores the settings record.
  settings::ClockSettings record = settings::load_defaults();
  record.tellShowtext = "断电前保存";
  ASSERT_TRUE(settings::save_all_settings(s, record));
  fs::path files = copy_after_save(1, store_files);
  EXPECT_EQ(stored_value(files, "HKCU\\Velmora\\tellShowtext"), platform::registry::Value(std::string("断电前保存")))
      << "the settings page's save is not on the disk";

  // The registry editor adds a value.
  ASSERT_EQ(run("ZORVIA_REGISTRY=" + quoted(s.store()) + " " + quoted(ZORVIA_REG_TOOL) +
                " add 'HKCU\\Velmora\\Editor' /v added /d by-hand /f"),
            0)
      << slurp(log_);
  files = copy_after_save(2, store_files);
  EXPECT_EQ(stored_value(files, "HKCU\\Velmora\\Editor\\added"), platform::registry::Value(std::string("by-hand")))
      << "the registry editor's value is not on the disk";

  // A durable change of an INI file.
  ASSERT_TRUE(s.profile().write(s.install_file("TimeData.db"), "Serial", "Hotkey", "F7"));
  files = copy_after_save(3, {"TimeData.db"});
  EXPECT_EQ(Profile().read(files / "TimeData.db", "Serial", "Hotkey"), "F7")
      << "the INI change is not on the disk";

  // The same change through a link: an install folder's TimeData.db kept
  // in a folder of its own. The file the link leads to holds it, and the
  // link is still a link.
  const fs::path kept = mount_point_ / "kept";
  const fs::path linked = mount_point_ / "linked";
  fs::create_directory(kept);
  fs::create_directory(linked);
  ASSERT_TRUE(s.profile().write(kept / "TimeData.db", "Serial", "Hotkey", "F9"));
  fs::create_symlink("../kept/TimeData.db", linked / "TimeData.db");
  ASSERT_EQ(run("sync -f " + quoted(mount_point_)), 0) << slurp(log_);
  ASSERT_TRUE(s.profile().write(linked / "TimeData.db", "Serial", "Hotkey", "F5"));
  files = copy_after_save(5, {"TimeData.db"}, "kept");
  EXPECT_EQ(Profile().read(files / "TimeData.db", "Serial", "Hotkey"), "F5")
      << "the INI change through the link is not on the disk";
  EXPECT_NE(described("linked/TimeData.db").find("Type: symlink"), std::string::npos)
      << described("linked/TimeData.db");

  // The run record at a run's end.
  common::ClockRunState finished;
  finished.run_set_time = "0:15:00";
  finished.count_base_ms = 900000;
  finished.run_file = "deck.pptx";
  finished.run_id = 7;
  common::save_run_record(s, finished, 100, 200, "end.wav");
  ASSERT_FALSE(finished.pending_record) << "the run record was not written";
  files = copy_after_save(4, {"testData.db", "testData.db-wal"});
  auto db = platform::database::Connection::open_file(files / "testData.db");
  ASSERT_TRUE(db) << db.message();
  const auto rows = db->query("select use_time from timesum where filename = ?", {"deck.pptx"});
  ASSERT_TRUE(rows) << rows.message();
  ASSERT_EQ(rows->size(), 1u) << "the run record is not on the disk";
  EXPECT_EQ((*rows)[0][0].text(), "00:15:00");
}

}  // namespace
