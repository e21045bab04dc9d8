// A power cut while TimeData.db is being rewritten: an ext4 file system in
// an image file, loop-mounted, is copied while the clock's run-time writes
// and a settings program's durable writes go on. What the copy holds is what
// the disk held at that moment, as a power cut would leave it; checked and
// repaired as at the next start (e2fsck), its TimeData.db must be one of the
// versions written, never an empty or partial file.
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
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/profile/profile.h"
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
    // The journal commits every second (five by default), so what a commit
    // makes durable shows within the few seconds the test writes.
    if (run("mount -o loop,commit=1 " + quoted(image_) + " " + quoted(mount_point_)) != 0) {
      GTEST_SKIP() << "the image cannot be loop-mounted here:\n" << slurp(log_);
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_ && run("umount " + quoted(mount_point_)) != 0) (void)run("umount -l " + quoted(mount_point_));
  }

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

  // TimeData.db as a copy holds it once e2fsck has repaired the copy.
  std::string stored_file(const fs::path& copy) {
    // 0: clean, 1: errors mended; anything above leaves it unmended.
    const int fsck = run("e2fsck -fy " + quoted(copy));
    EXPECT_LE(fsck, 1) << slurp(log_);
    const fs::path out = copy.string() + ".TimeData.db";
    const int status = std::system(("debugfs -R 'cat /TimeData.db' " + quoted(copy) + " >" + quoted(out) +
                                    " 2>>" + quoted(log_))
                                       .c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << slurp(log_);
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

}  // namespace
