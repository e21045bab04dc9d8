/*
 * Checks the log at two levels: the file log, against real files in a scratch folder, and the
 * reporting of repeated failures, against a log kept in memory. The file tests write through one
 * or more logs, some in forked processes, and then read the file and its older ".1" neighbour back
 * as plain text. The failure tests depend on order: a place and cause get a full line the first
 * time, later failures are only counted, and write_repeats() turns the counts into lines. Tests
 * that look for a place's line number work it out from __LINE__ next to the failing call.
 */
#include "platform/log/log.h"

#include <QString>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/system/fake.h"

namespace platform::log {
namespace {

namespace fs = std::filesystem;

// Gives each test a scratch folder of its own. The log's folder lies two levels below it and is
// not made here, so the log has to create both levels itself.
class LogFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp() replaces the X's in place, so it needs a writable string, and the name is taken
    // from that string afterwards.
    std::string tmpl = (fs::temp_directory_path() / "zorvia-log-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    base_ = tmpl;
    folder_ = base_ / "state" / "zorvia";
  }
  void TearDown() override { fs::remove_all(base_); }

  // Each call makes a separate log on the same file, as a newly started program would. Nothing
  // goes to stderr, which keeps the test output readable.
  std::unique_ptr<Log> file_log(std::uintmax_t max_bytes = 1024 * 1024) {
    FileLogOptions options;
    options.folder = folder_;
    options.program = "tavrel";
    options.max_bytes = max_bytes;
    options.to_stderr = false;
    return make_file_log(std::move(options));
  }

  // Reads bytes unchanged, so sizes and line breaks compare exactly. A file that is not there
  // reads as an empty string.
  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  fs::path base_;
  fs::path folder_;
};

TEST_F(LogFolder, LinesNameProgramProcessAndLevelAndKeepOneLineEach) {
  auto log = file_log();
  log->warning("a record could not be written:\nthe disk is full");
  log->error("second");
  const std::string text = read(log_file(folder_, "tavrel"));
  const std::string pid = "tavrel[" + std::to_string(::getpid()) + "] ";
  EXPECT_NE(text.find(pid + "warning: a record could not be written:\\nthe disk is full\n"), std::string::npos) << text;
  EXPECT_NE(text.find(pid + "error: second\n"), std::string::npos) << text;
  // The line break inside the first message is written as a backslash and an n, so two messages
  // leave exactly two real line breaks.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

TEST_F(LogFolder, MadeReadableByTheUserOnly) {
  // The state folder's parent is there; "state" and "zorvia" are made here.
  file_log()->info("x");
  struct stat st {};
  ASSERT_EQ(::stat(log_file(folder_, "tavrel").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  for (const fs::path& made : {folder_, folder_.parent_path()}) {
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << made;
  }
  // A folder that was there keeps its mode.
  ASSERT_EQ(::stat(base_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);  // as mkdtemp made it
  fs::permissions(base_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  // With these folders gone the next log must make them again, next to a parent whose mode is now
  // 0750; setting modes on the whole path would turn that back to 0700.
  fs::remove_all(base_ / "state");
  file_log()->info("y");
  ASSERT_EQ(::stat(base_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
}

// A program run as root with a user's state folder (sudo from the user's
// session) makes the log's folders and file the user's, so the user's own
// programs go on writing their lines there.
TEST_F(LogFolder, MadeByRootInAUsersFolderItIsTheUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root makes what another user is to own";
  constexpr uid_t kUser = 12345;
  constexpr gid_t kGroup = 23456;
  // Only the scratch folder gets the user's ids; what root's log makes below it must take them
  // over from there.
  ASSERT_EQ(::chown(base_.c_str(), kUser, kGroup), 0);
  file_log()->info("root's line");
  for (const fs::path& made : {folder_.parent_path(), folder_, log_file(folder_, "tavrel")}) {
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
    EXPECT_EQ(st.st_uid, kUser) << made;
    EXPECT_EQ(st.st_gid, kGroup) << made;
  }
  // The user's program writes its line after root's.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The order matters: once setuid() has given up root, the process may no longer change its
    // groups. Exit code 2 tells this failure from a written line.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kGroup) != 0 || ::setuid(kUser) != 0) std::_Exit(2);
    file_log()->info("the user's line");
    // _Exit() leaves without running the fixture's TearDown in the child, which would delete the
    // folder that the parent still has to read.
    std::_Exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string text = read(log_file(folder_, "tavrel"));
  EXPECT_NE(text.find("root's line"), std::string::npos) << text;
  EXPECT_NE(text.find("the user's line"), std::string::npos) << text;
}

TEST_F(LogFolder, LinesBelowTheLevelAreLeftOut) {
  FileLogOptions options{folder_, "Mernoc", 4096, false, Level::warning};
  auto log = make_file_log(options);
  log->info("quiet");
  log->write(Level::debug, "quieter");
  log->error("loud");
  const std::string text = read(log_file(folder_, "Mernoc"));
  // "quieter" contains "quiet", so this one search covers both the info and the debug line.
  EXPECT_EQ(text.find("quiet"), std::string::npos);
  EXPECT_NE(text.find("loud"), std::string::npos);
}

TEST_F(LogFolder, FileIsCappedKeepingTheNewestLinesAndOneOlderFile) {
  auto log = file_log(1000);
  for (int i = 0; i < 100; ++i) log->info("line " + std::to_string(i) + std::string(40, '.'));
  const fs::path current = log_file(folder_, "tavrel");
  fs::path older = current;
  older += ".1";
  EXPECT_LE(fs::file_size(current), 1000u);
  EXPECT_LE(fs::file_size(older), 1000u);
  EXPECT_NE(read(current).find("line 99."), std::string::npos);
  // The two files hold at most 2000 bytes together, so the first line must be gone from both.
  EXPECT_EQ(read(current).find("line 0."), std::string::npos);
  EXPECT_EQ(read(older).find("line 0."), std::string::npos);
}

// A long value keeps the log within its cap: its line shows the start of
// the value, cut where a character begins, and the value's length.
TEST_F(LogFolder, ALongTextIsCutToOneLineThatTellsItsLength) {
  struct Case {
    const char* what;
    std::string text;
    std::string start;  // what the line keeps of it
  };
  // Larger than the whole 1 MiB cap by itself, so writing it uncut could not keep the file within
  // its limit.
  const std::string command = "\"/opt/zorvia/Prandel\" /uninstall " + std::string(3 * 1024 * 1024, 'x');
  std::string chinese;
  while (chinese.size() < 10000) chinese += "卸载";
  // The last text alone is as long as a full line may be, so the line's prefix and line break push
  // it over the limit.
  const Case cases[] = {
      {"a command of 3 MiB", command, "\"/opt/zorvia/Prandel\" /uninstall xxxx"},
      {"three-byte characters", chinese, "卸载卸载"},
      {"line breaks", std::string(5000, '\n'), "\\n\\n\\n"},
      {"one byte over", std::string(kMaxLineBytes, 'y'), "yyyy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_);
    auto log = file_log(1024 * 1024);
    log->warning(c.text);
    log->warning(c.text);
    const std::string text = read(log_file(folder_, "tavrel"));
    // Two cut lines fit easily under the cap, so the file must not have been replaced.
    EXPECT_FALSE(fs::exists(fs::path(log_file(folder_, "tavrel").string() + ".1")));
    std::istringstream lines(text);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
      ++count;
      // getline() drops the line break, which counts towards the limit, hence the added one.
      EXPECT_LE(line.size() + 1, kMaxLineBytes);
      EXPECT_NE(line.find("warning: " + c.start), std::string::npos) << line.substr(0, 200);
      // The length told is that of the text as it was passed in: 5000 for the line breaks, though
      // each of them is written as two characters.
      EXPECT_NE(line.find(std::to_string(c.text.size()) + " bytes"), std::string::npos) << line.substr(line.size() - 100);
      // The cut leaves whole characters only.
      EXPECT_TRUE(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())).toUtf8().toStdString() == line);
    }
    EXPECT_EQ(count, 2);
  }
  // A text that fits is kept whole.
  fs::remove_all(folder_);
  const std::string fits(3000, 'z');
  file_log()->info(fits);
  // The line break straight after the text shows that no length note was added.
  EXPECT_NE(read(log_file(folder_, "tavrel")).find("info: " + fits + "\n"), std::string::npos);
}

TEST_F(LogFolder, WritersInSeveralProcessesTearNoLine) {
  constexpr int kWriters = 4;
  constexpr int kLines = 300;
  struct Case {
    std::uintmax_t cap;
    bool all_kept;  // the cap holds every line: none may be lost
  };
  // The 1200 lines have at least 25 bytes each, some 30,000 in all. They fit under the first cap,
  // while the second makes the file be replaced while other processes are writing to it.
  for (const Case c : {Case{1024 * 1024, true}, Case{20000, false}}) {
    fs::remove_all(folder_);
    for (int w = 0; w < kWriters; ++w) {
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        // Opened after the fork, so each writer has its own log and shares nothing but the file.
        auto log = file_log(c.cap);
        for (int i = 0; i < kLines; ++i) log->info("w" + std::to_string(w) + " " + std::to_string(i) + " end");
        // _Exit() runs no destructors, so each line must have reached the file by the time info()
        // returns; one still held in memory would be missing from the count.
        std::_Exit(0);
      }
    }
    for (int w = 0; w < kWriters; ++w) {
      int status = 0;
      ASSERT_GT(::wait(&status), 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const fs::path current = log_file(folder_, "tavrel");
    fs::path older = current;
    older += ".1";
    EXPECT_LE(fs::file_size(current), c.cap);
    // The older file comes first to keep the lines in order; when there is none it adds nothing.
    std::istringstream lines(read(older) + read(current));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
      ++count;
      EXPECT_NE(line.find("] info: w"), std::string::npos) << line;
      // With the check on the line's start, this finds a line that was cut short or had another
      // writer's text put after it.
      EXPECT_EQ(line.substr(line.size() - 4), " end") << line;
    }
    if (c.all_kept) {
      EXPECT_EQ(count, kWriters * kLines);
      EXPECT_FALSE(fs::exists(older));
    } else {
      EXPECT_LE(fs::file_size(older), c.cap);
      EXPECT_GT(count, 0);
    }
  }
}

TEST_F(LogFolder, AFolderThatCannotBeMadeLosesTheFileNotTheProgram) {
  // A plain file stands where a folder is needed, which makes creating the folder fail even for
  // root, whom permissions would not stop.
  std::ofstream(base_ / "file") << "x";
  FileLogOptions options{base_ / "file" / "zorvia", "Drosk", 4096, false, Level::info};
  auto log = make_file_log(options);
  log->error("still runs");
  EXPECT_FALSE(fs::exists(base_ / "file" / "zorvia"));
}

TEST(LogFolderOfUser, FollowsTheStateHomeThenHome) {
  struct Case {
    const char* state;
    const char* home;
    const char* expected;
  };
  // An empty or relative state home is passed over in favour of the home folder; with neither
  // variable set the result is an empty path.
  const Case cases[] = {
      {"/s", "/h", "/s/zorvia"},
      {"", "/h", "/h/.local/state/zorvia"},
      {"relative", "/h", "/h/.local/state/zorvia"},
      {nullptr, "/h", "/h/.local/state/zorvia"},
      {nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    system::FakeEnvironment env;
    // A null leaves the variable unset, which is a different case from setting it to an empty
    // string.
    if (c.state) env.set("XDG_STATE_HOME", c.state);
    if (c.home) env.set("HOME", c.home);
    EXPECT_EQ(default_log_folder(env), fs::path(c.expected)) << (c.state ? c.state : "(unset)");
  }
}

TEST(Guarded, SkipsAFailedStatementAndTellsEachPlaceAndCauseOnceThenItsCount) {
  MemoryLog log;
  int after = 0;
  int failing_line = 0;
  for (int i = 0; i < 3; ++i) {
    // Must stay directly above the guarded call, since the log names the line on which that call
    // stands.
    failing_line = __LINE__ + 1;
    guarded(log, [] { throw std::runtime_error("the slide show has ended"); });
    ++after;
  }
  const int other_line = __LINE__ + 1;
  guarded(log, [] { throw std::invalid_argument("no control"); });
  guarded(log, [&] { ++after; });
  // Three passes of the loop went on after their failure, and the last guarded statement ran
  // normally.
  EXPECT_EQ(after, 4);
  const std::string place = "a statement at log/log_test.cpp:";
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, Level::warning);
  EXPECT_EQ(lines[0].text,
            place + std::to_string(failing_line) + " failed and was skipped: the slide show has ended");
  EXPECT_EQ(lines[1].text, place + std::to_string(other_line) + " failed and was skipped: no control");
  // The count of the repeats, once; nothing more until the place fails again.
  log.write_repeats();
  // The first call has used up the count, so this one must add nothing.
  log.write_repeats();
  lines = log.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2].text, place + std::to_string(failing_line) +
                               " failed 2 more times after its first line: the slide show has ended");
}

TEST(Guarded, TellsEachPlaceAndCauseApart) {
  // Places in files of one name in two folders, and one place with two
  // causes: each pair has its own line.
  struct Case {
    SourcePlace where;
    const char* cause;
    bool told;
  };
  // The rows share one log, so their order matters: a row expects no line only because an earlier
  // row had the same place and cause. Numbers are ignored when causes are compared, so index 70 of
  // 3 and index 8 of 4 repeat index 7 of 3, while the text without its second number is a new
  // cause.
  const Case cases[] = {
      {{"/src/common/fun_ml.cpp", 84}, "the store is full", true},
      {{"/src/addin/fun_ml.cpp", 84}, "the store is full", true},
      {{"/src/common/fun_ml.cpp", 84}, "the store is read-only", true},
      {{"/src/common/fun_ml.cpp", 84}, "the store is full", false},
      {{"/src/common/fun_ml.cpp", 85}, "the store is full", true},
      // A loop over indexes fails once for each: one cause, its numbers aside.
      {{"/src/addin/cbEvents.cpp", 20}, "index 7 is beyond the 3 items", true},
      {{"/src/addin/cbEvents.cpp", 20}, "index 70 is beyond the 3 items", false},
      {{"/src/addin/cbEvents.cpp", 20}, "index 8 is beyond the 4 items", false},
      {{"/src/addin/cbEvents.cpp", 20}, "index 9 is beyond the items", true},
  };
  MemoryLog log;
  for (const auto& c : cases) {
    const std::size_t before = log.lines().size();
    report_swallowed(log, c.where, c.cause);
    const auto lines = log.lines();
    EXPECT_EQ(lines.size(), before + (c.told ? 1 : 0)) << c.where.file << ":" << c.where.line << " " << c.cause;
    if (c.told && lines.size() == before + 1) {
      EXPECT_EQ(lines.back().text, "a statement at " + place_text(c.where) + " failed and was skipped: " + c.cause);
    }
  }
  // Only the last folder is kept with the file name, enough to tell the two files of the same name
  // apart.
  EXPECT_EQ(place_text({"/src/addin/fun_ml.cpp", 84}), "addin/fun_ml.cpp:84");
  // The count of a cause told once names the cause as its first line did.
  const std::size_t before = log.lines().size();
  log.write_repeats();
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), before + 2);  // the loop's count and the full store's
  EXPECT_EQ(lines[before].text,
            "a statement at addin/cbEvents.cpp:20 failed 2 more times after its first line: "
            "index 7 is beyond the 3 items");
}

// A repeated failure that lost values: its count's line tells each of them,
// at the end of what they belong to or once they would fill a line; a
// place that works again tells its next failure afresh.
TEST(Once, ARepeatTellsWhatItLostWithItsCount) {
  MemoryLog log;
  const std::string place = "records of deck";
  for (int i = 1; i <= 3; ++i) {
    // The last argument is the lost value. The first failure's own line already names record 1, so
    // only r2 and r3 are left for the count.
    log.once(Level::error, place, "disk I/O error", "record " + std::to_string(i) + " not kept", "r" + std::to_string(i));
  }
  log.once(Level::error, "another place", "disk I/O error", "another record not kept", "x1");
  log.once(Level::error, "another place", "disk I/O error", "another record not kept", "x2");
  // Writes the count of this place alone: two first lines and one count make three lines.
  log.write_repeats(place, /*cleared=*/true);
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "record 1 not kept");
  EXPECT_EQ(lines[2].level, Level::error);
  EXPECT_EQ(lines[2].text, place + " failed 2 more times after its first line: disk I/O error; they lost: r2; r3");
  // Cleared: its next failure has a first line again; the other place's
  // count waits for the program's end.
  log.once(Level::error, place, "disk I/O error", "record 4 not kept", "r4");
  // The cleared place has failed only once since, so it has no count, and the single new line is
  // the other place's.
  log.write_repeats();
  lines = log.lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[3].text, "record 4 not kept");
  EXPECT_EQ(lines[4].text, "another place failed 1 more time after its first line: disk I/O error; they lost: x2");

  // Values that would fill a line are told at once, none left out.
  MemoryLog full;
  const std::string value(100, 'v');
  // The first call writes the line "first"; the other 99 carry 9900 bytes of values, too many for
  // one line.
  for (int i = 0; i < 100; ++i) full.once(Level::error, place, "disk full", "first", value);
  full.write_repeats();
  std::size_t told_values = 0;
  for (const auto& line : full.lines()) {
    EXPECT_LE(line.text.size(), kMaxLineBytes) << line.text.substr(0, 80);
    // Stepping on by a whole value counts each one once; stepping by one character could count
    // overlapping matches.
    for (std::size_t at = 0; (at = line.text.find(value, at)) != std::string::npos; at += value.size()) ++told_values;
  }
  // More than two lines means that the values were spread over several count lines.
  EXPECT_GT(full.lines().size(), 2u);
  EXPECT_EQ(told_values, 99u);
}

TEST(MemoryLogTest, FindsAFragmentAtOrAboveALevel) {
  MemoryLog log;
  log.info("the page texts were not written");
  EXPECT_TRUE(log.contains("page texts"));
  EXPECT_FALSE(log.contains("page texts", Level::warning));
  log.error("page texts again");
  // The level is a minimum, so the error line is found when asking for warnings.
  EXPECT_TRUE(log.contains("page texts", Level::warning));
  log.clear();
  EXPECT_FALSE(log.contains("page"));
}

}  // namespace
}  // namespace platform::log
