#include "platform/profile/profile.h"

#include "platform/profile/ini_document.h"
#include "platform/profile/ini_text.h"
#include "platform/profile/text_encoding.h"
#include "platform/system/replace_file.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <tuple>
#include <random>
#include <sstream>
#include <string>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include "tests/support/temp_dir.h"

namespace platform::profile {
namespace {

namespace fs = std::filesystem;

using zorvia::test::TempDir;

void put(const fs::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string get(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// prefix followed by the number i ("k7").
std::string numbered(std::string_view prefix, std::size_t i) {
  std::string name(prefix);
  name += std::to_string(i);
  return name;
}

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  fs::path file(const char* name = "TimeData.db") const { return dir_.path() / name; }

  TempDir dir_;
  Profile profile_;
};

TEST_F(ProfileTest, ReadFollowsPrivateProfileRules) {
  put(file(), std::string(
                  "loose=before any section\n"
                  "[clocksite]\n"
                  "empty=\n"
                  "blanks=   \n"
                  "padded =   00:15:00   \n"
                  "quoted=\"  inner blanks kept  \"\n"
                  "single='x'\n"
                  "twice=\"\"x\"\"\n"
                  "odd=\"abc'\n"
                  "lone=\"\n"
                  "empty_quotes=\"\"\n"
                  "eq=a=b=c\n"
                  "dup=first\n"
                  "DUP=second\n"
                  "; commented=1\n"
                  "just a line without equals\n"
                  "[broken header\n"
                  "after_broken=still here\n"
                  " spaced key  =  v \n"
                  ) + std::string("nul=ab\0cd\n", 10) + std::string(
                  "[Other] ; a note after the header\n"
                  "k=other\n"
                  "[CLOCKSITE]\n"
                  "only_in_second=x\n"
                  "dup=from second section\n"
                  "[Configs]\n"
                  "超时隐藏=TRUE\n"
                  "副屏字号增大 = 12.5\n"));
  struct Case {
    const char* section;
    const char* key;
    const char* fallback;
    std::string expected;
  };
  const Case cases[] = {
      {"clocksite", "empty", "dflt", "dflt"},         // empty value reads as the default
      {"clocksite", "blanks", "dflt", "dflt"},
      {"clocksite", "missing", "dflt", "dflt"},
      {"nosection", "padded", "dflt", "dflt"},
      {"clocksite", "padded", "", "00:15:00"},
      {"clocksite", "quoted", "", "  inner blanks kept  "},
      {"clocksite", "single", "", "x"},
      {"clocksite", "twice", "", "\"x\""},            // one pair only
      {"clocksite", "odd", "", "\"abc'"},
      {"clocksite", "lone", "", "\""},
      {"clocksite", "empty_quotes", "dflt", "dflt"},
      {"clocksite", "eq", "", "a=b=c"},
      {"CLOCKSITE", "PADDED", "", "00:15:00"},        // names fold ASCII case
      {"clocksite", "dup", "", "first"},              // first key wins
      {"clocksite", "only_in_second", "dflt", "dflt"},  // first section wins
      {"clocksite", "; commented", "dflt", "dflt"},
      {"clocksite", "after_broken", "", "still here"},
      {"clocksite", "spaced key", "", "v"},
      {" clocksite ", " spaced key ", "", "v"},
      {"clocksite", "nul", "", "ab"},
      {"other", "k", "", "other"},
      {"", "loose", "dflt", "dflt"},                  // lines before any section belong to none
      {"Configs", "超时隐藏", "False", "TRUE"},
      {"configs", "副屏字号增大", "0", "12.5"},
      {"Configs", "超时变红", "False", "False"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " / " + c.key);
    EXPECT_EQ(profile_.read(file(), c.section, c.key, c.fallback), c.expected);
  }
}

TEST_F(ProfileTest, MissingFileReadsAsDefaultAndEmptySection) {
  EXPECT_EQ(profile_.read(file("nope.ini"), "a", "b", "dflt"), "dflt");
  EXPECT_EQ(profile_.read(file("nope.ini"), "a", "b"), "");
  EXPECT_TRUE(profile_.read_section(file("nope.ini"), "a").empty());
  // A folder where the file should be reads like a missing file.
  fs::create_directory(file("folder.ini"));
  EXPECT_EQ(profile_.read(file("folder.ini"), "a", "b", "dflt"), "dflt");
}

TEST_F(ProfileTest, ValuesAreCutAt9999Characters) {
  const std::string latin(12000, 'x');
  std::string chinese;
  for (int i = 0; i < 10001; ++i) chinese += "时";
  put(file(), "[s]\nlatin=" + latin + "\nchinese=" + chinese + "\nexact=" + std::string(9999, 'y') + "\n");
  EXPECT_EQ(profile_.read(file(), "s", "latin"), std::string(9999, 'x'));
  std::string expected;
  for (int i = 0; i < 9999; ++i) expected += "时";
  EXPECT_EQ(profile_.read(file(), "s", "chinese"), expected);  // whole characters, never a split one
  EXPECT_EQ(profile_.read(file(), "s", "exact"), std::string(9999, 'y'));
}

TEST_F(ProfileTest, SectionReadGivesKeyValueEntriesInFileOrder) {
  put(file(), "[list]\n"
              "a=1\n"
              "; comment\n"
              "no equals here\n"
              "B = 2 \n"
              "=nameless\n"
              "q=\"quoted\"\n"
              "empty=\n"
              "[next]\n"
              "c=3\n"
              "[LIST]\n"
              "later=9\n"
              "[blank]\n");
  const std::vector<Entry> expected = {{"a", "1"}, {"B", "2"}, {"q", "\"quoted\""}, {"empty", ""}};
  EXPECT_EQ(profile_.read_section(file(), "List"), expected);
  EXPECT_TRUE(profile_.read_section(file(), "blank").empty());
  EXPECT_TRUE(profile_.read_section(file(), "missing").empty());
}

TEST_F(ProfileTest, WriteCreatesFileSectionAndKey) {
  ASSERT_TRUE(profile_.write(file(), "clocksite", "use_time", "00:00:02"));
  EXPECT_EQ(get(file()), "[clocksite]\nuse_time=00:00:02\n");
  ASSERT_TRUE(profile_.write(file(), "clocksite", "out_time", "00:00:00"));
  ASSERT_TRUE(profile_.write(file(), "time", "time", "12345"));
  ASSERT_TRUE(profile_.write(file(), "CLOCKSITE", "USE_TIME", "00:01:00"));
  EXPECT_EQ(get(file()), "[clocksite]\nuse_time=00:01:00\nout_time=00:00:00\n[time]\ntime=12345\n");
  EXPECT_EQ(profile_.read(file(), "clocksite", "use_time"), "00:01:00");
  ASSERT_TRUE(profile_.write(file(), "Configs", "超时隐藏", "True"));
  EXPECT_EQ(profile_.read(file(), "configs", "超时隐藏"), "True");
}

TEST_F(ProfileTest, WriteTouchesOnlyTheLineItMeans) {
  const std::string before =
      "; written by hand\n"
      "  stray text\n"
      "[a]\n"
      "x = 1   \n"
      "; note about a\n"
      "\n"
      "[b]\n"
      "[broken\n"
      "\ty=2\n";
  put(file(), before);
  ASSERT_TRUE(profile_.write(file(), "a", "z", "3"));      // after the section's last non-blank line
  ASSERT_TRUE(profile_.write(file(), "A", "X", "one"));    // keeps the file's spelling of the key
  ASSERT_TRUE(profile_.write(file(), "b", "w", "4"));      // "[broken" is no section of its own
  EXPECT_EQ(get(file()),
            "; written by hand\n"
            "  stray text\n"
            "[a]\n"
            "x=one\n"
            "; note about a\n"
            "z=3\n"
            "\n"
            "[b]\n"
            "[broken\n"
            "\ty=2\n"
            "w=4\n");
}

TEST_F(ProfileTest, WriteKeepsLineEnds) {
  struct Case {
    std::string before;
    std::string after;
  };
  const Case cases[] = {
      {"[a]\r\nx=1\r\n", "[a]\r\nx=1\r\ny=2\r\n[c]\r\nk=v\r\n"},
      {"[a]\nx=1\n", "[a]\nx=1\ny=2\n[c]\nk=v\n"},
      {"[a]\r\nx=1", "[a]\r\nx=1\r\ny=2\r\n[c]\r\nk=v\r\n"},  // last line without an end
      {"[a]\nx=1\r\n", "[a]\nx=1\r\ny=2\n[c]\nk=v\n"},        // the first line end sets the style
      {"[a]", "[a]\ny=2\n[c]\nk=v\n"},
      {"", "[a]\ny=2\n[c]\nk=v\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    put(file(), c.before);
    ASSERT_TRUE(profile_.write(file(), "a", "y", "2"));
    ASSERT_TRUE(profile_.write(file(), "c", "k", "v"));
    EXPECT_EQ(get(file()), c.after);
  }
}

TEST_F(ProfileTest, DeleteKeyAndSection) {
  const std::string before =
      "[timer]\ntimershow=True\nother=1\nTIMERSHOW=again\n"
      "[time]\ntime=500\n"
      "[timer]\ntimershow=hidden copy\n";
  put(file(), before);
  ASSERT_TRUE(profile_.delete_key(file(), "Timer", "timershow"));
  EXPECT_EQ(get(file()), "[timer]\nother=1\n[time]\ntime=500\n[timer]\ntimershow=hidden copy\n");
  EXPECT_EQ(profile_.read(file(), "timer", "timershow", "False"), "False");

  // Missing key, section or file: nothing changes, nothing is created.
  ASSERT_TRUE(profile_.delete_key(file(), "timer", "nothere"));
  ASSERT_TRUE(profile_.delete_key(file(), "nothere", "x"));
  ASSERT_TRUE(profile_.delete_section(file(), "nothere"));
  EXPECT_EQ(get(file()), "[timer]\nother=1\n[time]\ntime=500\n[timer]\ntimershow=hidden copy\n");
  EXPECT_TRUE(profile_.delete_key(file("absent.ini"), "a", "b"));
  EXPECT_TRUE(profile_.delete_section(file("absent.ini"), "a"));
  EXPECT_FALSE(fs::exists(file("absent.ini")));

  // Deleting a section removes every copy, so no hidden copy surfaces.
  ASSERT_TRUE(profile_.delete_section(file(), "TIMER"));
  EXPECT_EQ(get(file()), "[time]\ntime=500\n");
  EXPECT_EQ(profile_.read(file(), "timer", "timershow", "False"), "False");
  EXPECT_EQ(profile_.read(file(), "timer", "other", "dflt"), "dflt");
}

TEST_F(ProfileTest, TakeReadsTheValueAndRemovesTheSectionInOneChange) {
  put(file(), "[timer]\ntimershow=\"True\"\n[time]\ntime=500\n[TIMER]\ntimershow=hidden copy\n");
  EXPECT_EQ(profile_.take(file(), "Timer", "timershow", "False"), "True");
  EXPECT_EQ(get(file()), "[time]\ntime=500\n");

  // Without the section the file is read and left alone, not replaced.
  struct stat before {};
  ASSERT_EQ(::stat(file().c_str(), &before), 0);
  EXPECT_EQ(profile_.take(file(), "timer", "timershow", "False"), "False");
  struct stat after {};
  ASSERT_EQ(::stat(file().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(get(file()), "[time]\ntime=500\n");

  // An empty value reads as the default but its section still goes.
  put(file(), "[timer]\ntimershow=\n[time]\ntime=500\n");
  EXPECT_EQ(profile_.take(file(), "timer", "timershow", "False"), "False");
  EXPECT_EQ(get(file()), "[time]\ntime=500\n");

  // A GB18030 file is taken from as well, its other lines kept byte for byte.
  put(file(), "[a]\nk=\xB3\xAC\n[timer]\ntimershow=True\n");
  EXPECT_EQ(profile_.take(file(), "timer", "timershow", "False"), "True");
  EXPECT_EQ(get(file()), "[a]\nk=\xB3\xAC\n");

  EXPECT_EQ(profile_.take(file("absent.ini"), "timer", "timershow", "False"), "False");
  EXPECT_FALSE(fs::exists(file("absent.ini")));
}

// A take that may not wait leaves a file whose lock another writer holds
// (another descriptor of this process too) as it is, value included, and
// takes the value once the lock is free.
TEST_F(ProfileTest, TakeWithoutWaitingLeavesTheValueWhileTheLockIsHeld) {
  put(file(), "[timer]\ntimershow=True\n[time]\ntime=500\n");
  const int lock = ::open((file().string() + ".lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);
  EXPECT_EQ(profile_.take(file(), "timer", "timershow", "False", /*wait_for_lock=*/false), "False");
  EXPECT_EQ(get(file()), "[timer]\ntimershow=True\n[time]\ntime=500\n");
  ::close(lock);
  EXPECT_EQ(profile_.take(file(), "timer", "timershow", "False", /*wait_for_lock=*/false), "True");
  EXPECT_EQ(get(file()), "[time]\ntime=500\n");
}

TEST_F(ProfileTest, ByteOrderMarkIsSkippedOnReadAndKeptOnWrite) {
  put(file(), "\xEF\xBB\xBF[Configs]\n常用时钟热键=alt\n");
  EXPECT_EQ(profile_.read(file(), "Configs", "常用时钟热键", "ctrl"), "alt");
  ASSERT_TRUE(profile_.write(file(), "Configs", "演示英文状态", "true"));
  EXPECT_EQ(get(file()), "\xEF\xBB\xBF[Configs]\n常用时钟热键=alt\n演示英文状态=true\n");
}

TEST_F(ProfileTest, Gb18030FileIsReadAndWrittenInItsEncoding) {
  // [Configs] 超时隐藏=TRUE, then a section named "乚a", whose GB18030 bytes
  // 81 5D hold a "]" inside the character.
  const std::string gb =
      "[Configs]\r\n"
      "\xB3\xAC\xCA\xB1\xD2\xFE\xB2\xD8=TRUE\r\n"
      "[\x81\x5D" "a]\r\n"
      "k=v\r\n";
  put(file("Config.ini"), gb);
  EXPECT_EQ(profile_.read(file("Config.ini"), "Configs", "超时隐藏", "False"), "TRUE");
  EXPECT_EQ(profile_.read(file("Config.ini"), "乚a", "k"), "v");
  const std::vector<Entry> expected = {{"超时隐藏", "TRUE"}};
  EXPECT_EQ(profile_.read_section(file("Config.ini"), "configs"), expected);

  // A new line goes in as GB18030; the old lines keep their bytes.
  ASSERT_TRUE(profile_.write(file("Config.ini"), "Configs", "超时变红", "时间到"));
  EXPECT_EQ(get(file("Config.ini")),
            "[Configs]\r\n"
            "\xB3\xAC\xCA\xB1\xD2\xFE\xB2\xD8=TRUE\r\n"
            "\xB3\xAC\xCA\xB1\xB1\xE4\xBA\xEC=\xCA\xB1\xBC\xE4\xB5\xBD\r\n"
            "[\x81\x5D" "a]\r\n"
            "k=v\r\n");
  EXPECT_EQ(profile_.read(file("Config.ini"), "Configs", "超时变红"), "时间到");
}

// A GB18030 file whose only line UTF-8 cannot hold is the first key: the
// value "陆路" of [clocksite] is C2 BD C2 B7 in GB18030, bytes that are also
// valid UTF-8 (for "½·").
const std::string kGbFile =
    "[Configs]\r\n"
    "\xB3\xAC\xCA\xB1\xD2\xFE\xB2\xD8=TRUE\r\n"  // 超时隐藏=TRUE
    "[clocksite]\r\n"
    "filename=\xC2\xBD\xC2\xB7\r\n"  // 陆路
    "clockleft=3000\r\n";

TEST_F(ProfileTest, Gb18030FileReadsBackWhatWasWrittenAfterAnyChange) {
  using Change = std::function<bool(const Profile&, const fs::path&)>;
  struct Case {
    const char* name;
    Change change;
    std::vector<std::tuple<std::string, std::string, std::string>> expected;  // section, key, value
  };
  const Case cases[] = {
      {"delete the last line UTF-8 cannot hold",
       [](const Profile& p, const fs::path& f) { return p.delete_key(f, "Configs", "超时隐藏"); },
       {{"clocksite", "filename", "陆路"}, {"Configs", "超时隐藏", ""}, {"clocksite", "clockleft", "3000"}}},
      {"delete its section",
       [](const Profile& p, const fs::path& f) { return p.delete_section(f, "Configs"); },
       {{"clocksite", "filename", "陆路"}, {"Configs", "超时隐藏", ""}}},
      {"overwrite it with a value UTF-8 can hold",
       [](const Profile& p, const fs::path& f) { return p.write(f, "Configs", "超时隐藏", "FALSE"); },
       {{"clocksite", "filename", "陆路"}, {"Configs", "超时隐藏", "FALSE"}}},
      {"overwrite the ambiguous value",
       [](const Profile& p, const fs::path& f) { return p.write(f, "clocksite", "filename", "年度报告"); },
       {{"clocksite", "filename", "年度报告"}, {"Configs", "超时隐藏", "TRUE"}}},
      {"add a Chinese key",
       [](const Profile& p, const fs::path& f) { return p.write(f, "clocksite", "演示", "时间到"); },
       {{"clocksite", "filename", "陆路"}, {"clocksite", "演示", "时间到"}, {"Configs", "超时隐藏", "TRUE"}}},
      {"delete an ASCII key",
       [](const Profile& p, const fs::path& f) { return p.delete_key(f, "clocksite", "clockleft"); },
       {{"clocksite", "filename", "陆路"}, {"clocksite", "clockleft", ""}, {"Configs", "超时隐藏", "TRUE"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path ini = file("Config.ini");
    put(ini, kGbFile);
    ASSERT_EQ(profile_.read(ini, "clocksite", "filename"), "陆路");
    ASSERT_TRUE(c.change(profile_, ini));
    for (const auto& [section, key, value] : c.expected) EXPECT_EQ(profile_.read(ini, section, key), value) << key;
    // And after every later change.
    ASSERT_TRUE(profile_.write(ini, "clocksite", "clocktop", "1200"));
    ASSERT_TRUE(profile_.delete_key(ini, "Configs", "超时隐藏"));
    ASSERT_TRUE(profile_.delete_section(ini, "Configs"));
    for (const auto& [section, key, value] : c.expected) {
      if (section == "clocksite") {
        EXPECT_EQ(profile_.read(ini, section, key), value) << key << " later";
      }
    }
    EXPECT_EQ(profile_.read(ini, "clocksite", "clocktop"), "1200");
  }
}

TEST_F(ProfileTest, RefusedWritesLeaveTheFileAsItWas) {
  const std::string before = "[a]\nx=1\n";
  put(file(), before);
  struct Case {
    std::string section;
    std::string key;
    std::string value;
  };
  const Case cases[] = {
      {"a", "x", "line\nbreak"},
      {"a", "x", "carriage\rreturn"},
      {"a", "x", std::string("nul\0byte", 8)},
      {"a", "x", "\xB3\xAC"},  // not UTF-8: would turn the whole file into GB18030
      {"a", "x=y", "1"},
      {"a", "", "1"},
      {"a", "   ", "1"},
      {"a", "[x", "1"},
      {"a", ";x", "1"},
      {"a", "x\n[b]", "1"},
      {"a]", "x", "1"},
      {"", "x", "1"},
      {"a\nb", "x", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section + " / " + c.key + " / " + c.value);
    EXPECT_FALSE(profile_.write(file(), c.section, c.key, c.value));
    EXPECT_EQ(get(file()), before);
  }
  EXPECT_FALSE(profile_.delete_key(file(), "a", "x=1"));
  EXPECT_FALSE(profile_.delete_section(file(), "a]"));
  EXPECT_EQ(get(file()), before);
}

TEST_F(ProfileTest, WriteThatCannotBeDoneReportsFailure) {
  EXPECT_FALSE(profile_.write(dir_.path() / "no-such-folder" / "TimeData.db", "a", "b", "c"));
  EXPECT_FALSE(fs::exists(dir_.path() / "no-such-folder"));

  // The lock cannot be taken: the file stays as it was.
  const std::string before = "[a]\nx=1\n";
  put(file(), before);
  fs::create_directory(file().string() + ".lock");
  EXPECT_FALSE(profile_.write(file(), "a", "x", "2"));
  EXPECT_FALSE(profile_.delete_key(file(), "a", "x"));
  EXPECT_EQ(get(file()), before);

  // A folder in the file's place is not replaced.
  fs::create_directory(file("folder.ini"));
  EXPECT_FALSE(profile_.write(file("folder.ini"), "a", "b", "c"));
  EXPECT_TRUE(fs::is_directory(file("folder.ini")));
}

// Sets the process umask for one scope.
class Umask {
 public:
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

fs::perms mode_of(const fs::path& file) { return fs::status(file).permissions() & fs::perms::all; }

// A file its owner made read-only is left alone by every kind of change,
// also when the folder is writable and the writer is root (the tests may run
// as root, for whom access() says yes).
TEST_F(ProfileTest, AReadOnlyFileIsNotReplaced) {
  const std::string before = "[a]\nx=1\n";
  const std::vector<Edit> batch = {Edit::set("a", "x", "3"), Edit::set("b", "y", "4")};
  struct Case {
    const char* what;
    std::function<bool()> change;
  };
  const Case cases[] = {
      {"write", [&] { return profile_.write(file(), "a", "x", "2"); }},
      {"same value", [&] { return profile_.write(file(), "a", "x", "1"); }},
      {"run-time write", [&] { return profile_.write(file(), "a", "x", "2", Durability::run_time); }},
      {"batch", [&] { return profile_.apply(file(), batch); }},
      {"delete key", [&] { return profile_.delete_key(file(), "a", "x"); }},
      {"delete section", [&] { return profile_.delete_section(file(), "a"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put(file(), before);
    // Written once first, so a remembered copy of the file cannot hide the
    // change of mode.
    ASSERT_TRUE(profile_.write(file(), "a", "z", "0"));
    fs::permissions(file(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    struct stat st_before {};
    ASSERT_EQ(::stat(file().c_str(), &st_before), 0);
    EXPECT_FALSE(c.change());
    struct stat st_after {};
    ASSERT_EQ(::stat(file().c_str(), &st_after), 0);
    EXPECT_EQ(st_after.st_ino, st_before.st_ino);
    EXPECT_EQ(get(file()), before + "z=0\n");
    EXPECT_EQ(mode_of(file()), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(file(), fs::perms::owner_read | fs::perms::owner_write);
  }
}

TEST_F(ProfileTest, NewFileIsReadableByItsOwnerOnly) {
  const auto owner_only = fs::perms::owner_read | fs::perms::owner_write;
  for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
    SCOPED_TRACE(mask);
    Umask umask(mask);
    const fs::path ini = file(numbered("new", mask).c_str());
    ASSERT_TRUE(profile_.write(ini, "clocksite", "clockleft", "3000"));
    EXPECT_EQ(mode_of(ini), owner_only);
    // The next change keeps it so.
    ASSERT_TRUE(profile_.write(ini, "clocksite", "clocktop", "1200"));
    EXPECT_EQ(mode_of(ini), owner_only);
  }
}

TEST_F(ProfileTest, ReplaceKeepsTheFileMode) {
  using fs::perms;
  for (perms mode : {perms::owner_read | perms::owner_write,
                     perms::owner_read | perms::owner_write | perms::group_read | perms::others_read,
                     perms::owner_read | perms::owner_write | perms::group_read | perms::group_write}) {
    SCOPED_TRACE(static_cast<int>(mode));
    put(file(), "[a]\nx=1\n");
    fs::permissions(file(), mode);
    ASSERT_TRUE(profile_.write(file(), "a", "x", "2"));
    EXPECT_EQ(mode_of(file()), mode);
    ASSERT_TRUE(profile_.delete_key(file(), "a", "x"));
    EXPECT_EQ(mode_of(file()), mode);
  }
}

// A user's file written back by a program run as root stays the user's: the
// replacing file takes the old one's owner and group along with its mode,
// by every kind of change.
TEST_F(ProfileTest, ReplaceKeepsTheFileOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  constexpr uid_t kUser = 1234;
  constexpr gid_t kGroup = 2345;
  const struct {
    const char* name;
    std::function<bool(const fs::path&)> change;
  } cases[] = {
      {"durable write", [&](const fs::path& f) { return profile_.write(f, "a", "x", "2"); }},
      {"run-time write", [&](const fs::path& f) { return profile_.write(f, "a", "x", "3", Durability::run_time); }},
      {"key removed", [&](const fs::path& f) { return profile_.delete_key(f, "a", "x"); }},
  };
  const fs::path ini = file();
  put(ini, "[a]\nx=1\n");
  ASSERT_EQ(::chown(ini.c_str(), kUser, kGroup), 0);
  ASSERT_EQ(::chmod(ini.c_str(), 0644), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.change(ini));
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kUser);
    EXPECT_EQ(st.st_gid, kGroup);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // The lock beside it too, or the user's programs could not take it.
    ASSERT_EQ(::stat((ini.string() + ".lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kUser);
  }
  EXPECT_EQ(get(ini), "[a]\n");
}

// A child process running fn; it leaves with _exit, so no test machinery of
// the parent runs twice. A child still running when the test ends (a failed
// assertion) is killed, so it cannot write into the next test's files.
class Child {
 public:
  template <typename Fn>
  explicit Child(Fn fn) : pid_(::fork()) {
    if (pid_ == 0) ::_exit(fn() ? 0 : 1);
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }

  // Waits for the end (or only looks, when wait is false); the exit code, -2
  // while still running, -1 when the child did not exit normally.
  int finish(bool wait = true) {
    if (pid_ <= 0) return -1;
    int status = 0;
    const pid_t rc = ::waitpid(pid_, &status, wait ? 0 : WNOHANG);
    if (rc == 0) return -2;
    pid_ = -1;
    if (rc < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

 private:
  pid_t pid_;
};

// Names in a folder, sorted.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(ProfileTest, WriteRemovesTheTemporaryFilesCrashedWritesLeft) {
  put(file(), "[a]\nx=1\n");
  put(file("outside.txt"), "not ours");
  // What writers killed in the middle of a change leave: a temporary file of
  // the same name form as every change makes.
  const char* stale[] = {"TimeData.db.tmp-AbC123", "TimeData.db.tmp-zz0000", "TimeData.db.tmp-999999"};
  for (const char* name : stale) put(file(name), std::string(4096, 'q'));
  // Files that are not temporary files of TimeData.db stay, whatever they hold.
  const std::vector<std::string> kept = {
      "Config.ini.tmp-Q1w2E3",      // another file's
      "TimeData.db",
      "TimeData.db.lock",
      "TimeData.db.tmp-abc",        // too short
      "TimeData.db.tmp-abcdefg",    // too long
      "TimeData.db.tmp-ab.def",     // not a name the writer makes
      "TimeData.db.tmp-dir123",     // a folder
      "TimeData.db.tmp-link12",     // a link
      "TimeData.db.tmp-link12.txt",
      "XTimeData.db.tmp-abcdef",
      "outside.txt",
  };
  put(file("Config.ini.tmp-Q1w2E3"), "[b]\ny=2\n");
  put(file("TimeData.db.tmp-abc"), "x");
  put(file("TimeData.db.tmp-abcdefg"), "x");
  put(file("TimeData.db.tmp-ab.def"), "x");
  fs::create_directory(file("TimeData.db.tmp-dir123"));
  put(file("TimeData.db.tmp-dir123") / "inside", "x");
  fs::create_symlink(file("outside.txt"), file("TimeData.db.tmp-link12"));
  put(file("TimeData.db.tmp-link12.txt"), "x");
  put(file("XTimeData.db.tmp-abcdef"), "x");

  ASSERT_TRUE(profile_.write(file(), "a", "x", "2"));
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(dir_.path()), expected);
  EXPECT_EQ(get(file("outside.txt")), "not ours");
  EXPECT_EQ(profile_.read(file(), "a", "x"), "2");

  // A change that changes nothing does not touch the folder, and a process
  // looks once per file: what a crash leaves later stays until the next
  // process changes the file (a forked one included; a delete is a change
  // too).
  put(file("TimeData.db.tmp-AbC123"), "x");
  EXPECT_TRUE(profile_.write(file(), "a", "x", "2"));
  ASSERT_TRUE(profile_.write(file(), "a", "x", "3"));
  EXPECT_TRUE(fs::exists(file("TimeData.db.tmp-AbC123")));
  const fs::path ini = file();
  Child next([ini] { return Profile().delete_key(ini, "a", "x"); });
  ASSERT_TRUE(next.started());
  EXPECT_EQ(next.finish(), 0);
  EXPECT_EQ(names_in(dir_.path()), expected);
  EXPECT_EQ(profile_.read(file(), "a", "x", "gone"), "gone");
}

// An INI file named by a symbolic link (the install folder's TimeData.db
// kept elsewhere) is changed through the link by every kind of change: the
// file it leads to takes the change, with its temporary file and lock in
// its own folder, and the link stays. A read-only file behind a link is
// refused like the file itself; a link that leads nowhere is refused
// without making a file where it points, and says so.
TEST_F(ProfileTest, ChangesGoThroughSymbolicLinks) {
  const fs::path real = dir_.path() / "real";
  const fs::path install = dir_.path() / "install";
  fs::create_directories(real);
  fs::create_directories(install);
  const fs::path target = real / "TimeData.db";
  const fs::path link = install / "TimeData.db";
  const fs::path chain = install / "Config.ini";
  fs::create_symlink("../real/TimeData.db", link);
  fs::create_symlink(link, chain);
  const std::vector<Edit> batch = {Edit::set("a", "x", "3"), Edit::set("b", "y", "4")};
  const struct {
    const char* what;
    fs::path name;
    std::function<bool(const fs::path&)> change;
    std::string after;
  } cases[] = {
      {"write", link, [&](const fs::path& f) { return profile_.write(f, "a", "x", "2"); }, "[a]\nx=2\n"},
      {"run-time write", link,
       [&](const fs::path& f) { return profile_.write(f, "a", "x", "2", Durability::run_time); }, "[a]\nx=2\n"},
      {"batch", link, [&](const fs::path& f) { return profile_.apply(f, batch); }, "[a]\nx=3\n[b]\ny=4\n"},
      {"delete key", link, [&](const fs::path& f) { return profile_.delete_key(f, "a", "x"); }, "[a]\n"},
      {"delete section", link, [&](const fs::path& f) { return profile_.delete_section(f, "a"); }, ""},
      {"take", link, [&](const fs::path& f) { return profile_.take(f, "a", "x") == "1"; }, ""},
      {"through two links", chain, [&](const fs::path& f) { return profile_.write(f, "a", "x", "5"); },
       "[a]\nx=5\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new file each time: one rewritten in place within a timestamp's
    // tick could pass for the one last written.
    fs::remove(target);
    put(target, "[a]\nx=1\n");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(c.change(c.name));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_symlink(chain));
    EXPECT_EQ(get(target), c.after);
    EXPECT_EQ(profile_.read(c.name, "b", "y", "none"), c.after.find("y=4") != std::string::npos ? "4" : "none");
    EXPECT_EQ(mode_of(target), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(names_in(install), (std::vector<std::string>{"Config.ini", "TimeData.db"}));
    EXPECT_EQ(names_in(real), (std::vector<std::string>{"TimeData.db", "TimeData.db.lock"}));
  }

  // A link whose file is not there yet makes no file either: the link
  // leads nowhere, and a change that only removes has nothing to remove.
  fs::remove(target);
  errno = 0;
  EXPECT_FALSE(profile_.write(link, "a", "x", "6"));
  const int error = errno;
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(profile_.write(chain, "a", "x", "6", Durability::run_time));
  EXPECT_TRUE(profile_.delete_key(link, "a", "x"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(names_in(install), (std::vector<std::string>{"Config.ini", "TimeData.db"}));
  EXPECT_EQ(Profile::failure_cause(link, error), "the link leads nowhere (No such file or directory)");
  EXPECT_EQ(Profile::failure_cause(dir_.path() / "no-folder" / "TimeData.db", ENOENT), "No such file or directory");
  EXPECT_EQ(Profile::failure_cause(link, 0), "refused");

  // A read-only file behind the link stays as it is.
  put(target, "[a]\nx=1\n");
  fs::permissions(target, fs::perms::owner_read);
  EXPECT_FALSE(profile_.write(link, "a", "x", "7"));
  EXPECT_EQ(errno, EACCES);
  EXPECT_EQ(get(target), "[a]\nx=1\n");
  EXPECT_TRUE(fs::is_symlink(link));
}

TEST_F(ProfileTest, NastyFilesNeitherBreakReadingNorGetLost) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"NUL bytes", std::string("[a\0b]\n\0\0=\0\n[s]\nk\0ey=1\n", 23)},
      {"long line", "[x]\n" + std::string(1 << 20, 'q') + "\n"},
      {"long line without end", std::string(1 << 20, '[')},
      {"lone bracket", "[\n]\n[\n"},
      {"equals only", "=\n==\n[s]\n=\n"},
      {"bom only", "\xEF\xBB\xBF"},
      {"bom and bad bytes", "\xEF\xBB\xBF\xFF\xFE[s]\n\x80\x81\n"},
      {"cut GB18030 character", "[s]\nv=\xB3"},
      {"lone carriage returns", "[s]\rk=1\r\r\n\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(file(), c.bytes);
    EXPECT_EQ(profile_.read(file(), "zz", "k", "dflt"), "dflt");
    EXPECT_TRUE(profile_.read_section(file(), "zz").empty());
    ASSERT_TRUE(profile_.write(file(), "zz", "k", "v"));
    EXPECT_EQ(profile_.read(file(), "zz", "k"), "v");
    // What was there before is still there, byte for byte.
    EXPECT_EQ(get(file()).substr(0, c.bytes.size()), c.bytes);
  }
}

TEST_F(ProfileTest, RandomBytesNeverBreakWriteThenRead) {
  std::mt19937 rng(20240611);
  const std::string alphabet = std::string("[]=;\"' \t\r\n\0abcK", 16) + "\xB3\xAC\xE6\x97\xB6\xFF\x81\x5D";
  for (int round = 0; round < 300; ++round) {
    std::string bytes(std::uniform_int_distribution<std::size_t>(0, 400)(rng), ' ');
    for (char& c : bytes) c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
    SCOPED_TRACE(round);
    put(file(), bytes);
    (void)profile_.read(file(), "a", "K");
    (void)profile_.read_section(file(), "a");
    ASSERT_TRUE(profile_.write(file(), "fz", "key", "value"));
    EXPECT_EQ(profile_.read(file(), "fz", "key"), "value");
    ASSERT_TRUE(profile_.delete_key(file(), "fz", "key"));
    EXPECT_EQ(profile_.read(file(), "fz", "key", "gone"), "gone");
    ASSERT_TRUE(profile_.delete_section(file(), "a"));
    EXPECT_TRUE(profile_.read_section(file(), "a").empty());
  }
}

TEST_F(ProfileTest, TwoWriterProcessesLoseNoKey) {
  constexpr std::size_t kKeys = 500;
  const fs::path ini = file();
  auto writer = [&ini](const std::string& prefix) {
    return [ini, prefix] {
      const Profile profile;
      for (std::size_t i = 0; i < kKeys; ++i) {
        if (!profile.write(ini, "s", numbered(prefix, i), std::to_string(i))) return false;
      }
      return true;
    };
  };
  Child first(writer("p"));
  Child second(writer("q"));
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(second.started());
  EXPECT_EQ(first.finish(), 0);
  EXPECT_EQ(second.finish(), 0);

  const std::vector<Entry> entries = profile_.read_section(ini, "s");
  EXPECT_EQ(entries.size(), 2u * kKeys);
  for (const char* prefix : {"p", "q"}) {
    for (std::size_t i = 0; i < kKeys; ++i) {
      ASSERT_EQ(profile_.read(ini, "s", numbered(prefix, i), "lost"), std::to_string(i))
          << prefix << i;
    }
  }
}

TEST_F(ProfileTest, ReaderNeverSeesAPartialFile) {
  constexpr std::size_t kKeys = 300;
  const fs::path ini = file();
  const std::string tail = "[z]\nend=1\n";
  put(ini, "[s]\n" + tail);
  Child writer([ini] {
    const Profile profile;
    for (std::size_t i = 0; i < kKeys; ++i) {
      if (!profile.write(ini, "s", numbered("k", i), std::string(40, 'v'))) return false;
    }
    return true;
  });
  ASSERT_TRUE(writer.started());

  int reads = 0;
  std::size_t last_count = 0;
  bool writer_done = false;
  while (!writer_done) {
    const int code = writer.finish(false);
    writer_done = code != -2;
    if (writer_done) {
      EXPECT_EQ(code, 0);
    }
    const std::string bytes = get(ini);
    ++reads;
    // Every version of the file is whole: the last section is there and the
    // keys written so far are all there, in order.
    ASSERT_GE(bytes.size(), tail.size());
    ASSERT_EQ(bytes.substr(bytes.size() - tail.size()), tail) << "after " << reads << " reads";
    const std::vector<Entry> entries = profile_.read_section(ini, "s");
    ASSERT_GE(entries.size(), last_count);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      ASSERT_EQ(entries[i].key, numbered("k", i));
    }
    last_count = entries.size();
  }
  EXPECT_EQ(last_count, kKeys);
}

TEST_F(ProfileTest, WritersKilledMidChangeLeaveNothingBehindTheNextWriterProcess) {
  const fs::path ini = file();
  const std::string big(200000, 'v');  // a change long enough to be cut
  ASSERT_TRUE(profile_.write(ini, "s", "big", big));
  std::mt19937 rng(7);
  for (int kill = 0; kill < 40; ++kill) {
    Child writer([ini, &big] {
      const Profile profile;
      for (int i = 0;; ++i) {
        if (!profile.write(ini, "s", "big", big + std::to_string(i % 2))) return false;
      }
    });
    ASSERT_TRUE(writer.started());
    ::usleep(std::uniform_int_distribution<useconds_t>(1000, 60000)(rng));
    // ~Child kills it wherever it is.
  }
  // This process swept the folder at its first change already; the next
  // process to change the file clears what the killed ones left.
  ASSERT_TRUE(profile_.write(ini, "s", "after", "1"));
  Child next([ini] { return Profile().write(ini, "s", "after", "2"); });
  ASSERT_TRUE(next.started());
  EXPECT_EQ(next.finish(), 0);
  EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"TimeData.db", "TimeData.db.lock"}));
  // The file is whole: one of the values written, and the new key.
  const std::vector<Entry> entries = profile_.read_section(ini, "s");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].value.substr(0, big.size()), big);
  EXPECT_LE(entries[0].value.size(), big.size() + 1);
  EXPECT_EQ(entries[1], (Entry{"after", "2"}));
}

// The file's identity and last change, to tell a replacement from none.
struct FileStamp {
  ino_t inode = 0;
  std::int64_t mtime_ns = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

FileStamp stamp(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return {};
  return {st.st_ino, st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec};
}

TEST_F(ProfileTest, EqualValueLeavesTheFileUntouched) {
  const fs::path ini = file();
  put(ini, "; kept\n[time]\ntime=12345\n[other]\nx=1\n");
  const FileStamp before = stamp(ini);
  const std::uint64_t synced = Profile::synced_replacements();
  for (Durability d : {Durability::durable, Durability::run_time}) {
    EXPECT_TRUE(profile_.write(ini, "time", "time", "12345", d));
    EXPECT_TRUE(profile_.write(ini, "TIME", " time ", "12345", d));  // names fold and trim
    EXPECT_TRUE(profile_.apply(ini, std::vector<Edit>{Edit::set("other", "x", "1"), Edit::remove_key("none", "k"),
                                                        Edit::remove_section("none")},
                               d));
  }
  EXPECT_EQ(stamp(ini), before);
  EXPECT_EQ(Profile::synced_replacements(), synced);
  EXPECT_EQ(get(ini), "; kept\n[time]\ntime=12345\n[other]\nx=1\n");
}

// A writer remembers what it wrote last and does not read the file again
// while it is unchanged; every change made by anyone else in between is
// still found and kept.
TEST_F(ProfileTest, ChangesByOthersBetweenTwoWritesAreKept) {
  using fs::perms;
  const perms own = perms::owner_read | perms::owner_write;
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
    std::string other;  // [other] b afterwards
    perms mode = own;
    bool utf8 = true;  // the file stays UTF-8
  };
  const auto later = [](const fs::path& ini) {
    // An editor saving a few seconds after the writer.
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 5, st.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, ini.c_str(), times, 0), 0);
  };
  const std::vector<Case> cases = {
      {"replaced by another writer",
       [](const fs::path& ini) {
         const fs::path fresh = ini.string() + ".new";
         put(fresh, "[time]\ntime=1\n[other]\nb=22\n");
         fs::permissions(fresh, perms::owner_read | perms::owner_write);
         fs::rename(fresh, ini);
       },
       "22"},
      {"rewritten in place, longer", [](const fs::path& ini) { put(ini, "[time]\ntime=1\n[other]\nb=22\n"); }, "22"},
      {"rewritten in place to the same size, later",
       [&](const fs::path& ini) {
         put(ini, "[time]\ntime=1\n[other]\nb=2\n");
         later(ini);
       },
       "2"},
      {"made readable by the group",
       [](const fs::path& ini) { fs::permissions(ini, perms::group_read, fs::perm_options::add); }, "1",
       own | perms::group_read},
      {"rewritten in GB18030",
       [](const fs::path& ini) { put(ini, "[time]\ntime=1\n[other]\nb=\xCA\xB1\xBC\xE4\n"); }, "时间",
       own, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path ini = file();
    fs::remove(ini);
    ASSERT_TRUE(profile_.write(ini, "other", "b", "1"));
    ASSERT_TRUE(profile_.write(ini, "time", "time", "1", Durability::run_time));
    c.change(ini);
    ASSERT_TRUE(profile_.write(ini, "time", "time", "2", Durability::run_time));
    EXPECT_EQ(profile_.read(ini, "other", "b"), c.other);
    EXPECT_EQ(profile_.read(ini, "time", "time"), "2");
    EXPECT_EQ(mode_of(ini), c.mode);
    EXPECT_EQ(detail::is_valid_utf8(get(ini)), c.utf8);
    // And the next change starts from this one.
    ASSERT_TRUE(profile_.write(ini, "time", "time", "3", Durability::run_time));
    EXPECT_EQ(profile_.read(ini, "other", "b"), c.other);
    EXPECT_EQ(profile_.read(ini, "time", "time"), "3");
  }
}

TEST_F(ProfileTest, RunTimeWriteIsReadByOthersAndOnlyDurableWritesSync) {
  const fs::path ini = file();
  // A file made by a run-time write replaces nothing whose rename would
  // order its data: it is synced, or a power cut could leave it empty.
  std::uint64_t synced = Profile::synced_replacements();
  ASSERT_TRUE(profile_.write(ini, "time", "time", "1", Durability::run_time));
  EXPECT_EQ(Profile::synced_replacements(), synced + 1);
  ASSERT_TRUE(profile_.write(ini, "clocksite", "use_time", "00:01:00"));
  synced = Profile::synced_replacements();

  // Replacing it is not synced where the rename writes the data out first
  // (ext4 with a journal in its ordered data mode), and synced elsewhere.
  const int folder = ::open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  const bool ordered = platform::system::rename_orders_data(folder);
  ::close(folder);
  ASSERT_TRUE(profile_.write(ini, "time", "time", "599900", Durability::run_time));
  EXPECT_EQ(Profile::synced_replacements(), synced + (ordered ? 0 : 1));
  synced = Profile::synced_replacements();
  EXPECT_EQ(Profile().read(ini, "time", "time"), "599900");
  EXPECT_EQ(Profile().read(ini, "clocksite", "use_time"), "00:01:00");

  // Another process sees the value at once.
  Child reader([ini] { return Profile().read(ini, "time", "time") == "599900"; });
  ASSERT_TRUE(reader.started());
  EXPECT_EQ(reader.finish(), 0);

  ASSERT_TRUE(profile_.write(ini, "clocksite", "use_time", "00:02:00"));
  EXPECT_EQ(Profile::synced_replacements(), synced + 1);
  ASSERT_TRUE(profile_.delete_key(ini, "clocksite", "use_time"));
  EXPECT_EQ(Profile::synced_replacements(), synced + 2);

  // No temporary file is left beside it.
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) ADD_FAILURE() << entry.path();
    ++files;
  }
  EXPECT_EQ(files, 2u);  // the file and its lock
}

// Which ext4 file systems order a replaced file's data before its rename,
// by the options in force as /proc/fs/ext4/<device>/options lists them.
TEST(RenameOrder, OnlyTheOrderedOrJournalledDataModeWithDelayedAllocationOrders) {
  struct Case {
    const char* options;
    bool orders;
  };
  const Case cases[] = {
      {"rw\nbsddf\ndelalloc\nauto_da_alloc\ndata=ordered\ncommit=5\n", true},
      {"rw\ndata=journal\n", true},
      {"rw,data=ordered,auto_da_alloc", true},
      // A file system without a journal names no data mode.
      {"rw\nbsddf\ndelalloc\nauto_da_alloc\ncommit=5\n", false},
      // Set as the file system's default by tune2fs: absent from the mount
      // table, listed here.
      {"rw\ndelalloc\ndata=writeback\n", false},
      {"rw\nnoauto_da_alloc\ndata=ordered\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::system::replace_detail::ext4_options_order_renames(c.options), c.orders) << c.options;
  }
}

TEST_F(ProfileTest, BatchReplacesTheFileOnceAndKeepsOtherLines) {
  const fs::path ini = file();
  const std::string head = "\xEF\xBB\xBF; comment\r\n[keep]\r\na=1\r\n";
  put(ini, head + "[copy]\r\nold=1\r\nTime_all=00:01:00\r\n[time]\r\ntime=5\r\n[pagetime]\r\np=1\r\n");
  const std::uint64_t synced = Profile::synced_replacements();
  ASSERT_TRUE(profile_.apply(ini, std::vector<Edit>{
                                      Edit::remove_section("copy"),
                                      Edit::set("copy", "Time_all", "00:20:00"),
                                      Edit::set("copy", "EndEvent", "1"),
                                      Edit::remove_section("time"),
                                      Edit::remove_key("pagetime", "p"),
                                      Edit::set("copy", "EndEvent", "2"),  // later edits win
                                  }));
  EXPECT_EQ(Profile::synced_replacements(), synced + 1);
  EXPECT_EQ(get(ini), head + "[pagetime]\r\n[copy]\r\nTime_all=00:20:00\r\nEndEvent=2\r\n");

  // One refused edit refuses the batch: nothing of it is written.
  const std::string before = get(ini);
  const FileStamp before_stamp = stamp(ini);
  struct Refused {
    const char* why;
    Edit edit;
  };
  const Refused refused[] = {
      {"line break in value", Edit::set("copy", "tellShowtext", "a\nb")},
      {"empty key", Edit::set("copy", "", "1")},
      {"bracket in section", Edit::remove_section("a]b")},
      {"not UTF-8", Edit::set("copy", "k", "\xff")},
      {"equals in key", Edit::remove_key("copy", "a=b")},
  };
  for (const Refused& r : refused) {
    EXPECT_FALSE(profile_.apply(ini, std::vector<Edit>{Edit::remove_section("copy"), Edit::set("keep", "a", "2"),
                                                         r.edit}))
        << r.why;
    EXPECT_EQ(get(ini), before) << r.why;
    EXPECT_EQ(stamp(ini), before_stamp) << r.why;
  }

  // Deletions alone create no file.
  const fs::path missing = file("Config.ini");
  EXPECT_TRUE(profile_.apply(missing, std::vector<Edit>{Edit::remove_section("time"), Edit::remove_key("a", "b")}));
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_TRUE(profile_.apply(missing, std::vector<Edit>{Edit::remove_section("time"), Edit::set("a", "b", "c")}));
  EXPECT_EQ(get(missing), "[a]\nb=c\n");
}

TEST_F(ProfileTest, ReaderSeesARunTimeBatchWholeOrNotAtAll) {
  constexpr int kBatches = 300;
  const fs::path ini = file();
  const std::string tail = "[z]\nend=1\n";
  put(ini, "[a]\nn=0\n[b]\nn=0\n" + tail);
  Child writer([ini] {
    const Profile profile;
    for (int i = 1; i <= kBatches; ++i) {
      const std::string n = std::to_string(i);
      const std::vector<Edit> edits{Edit::set("a", "n", n), Edit::set("b", "n", n),
                                    Edit::set("a", "pad", std::string(static_cast<std::size_t>(i % 97), 'v'))};
      if (!profile.apply(ini, edits, Durability::run_time)) return false;
    }
    return true;
  });
  ASSERT_TRUE(writer.started());

  int last = 0;
  bool writer_done = false;
  while (!writer_done) {
    const int code = writer.finish(false);
    writer_done = code != -2;
    if (writer_done) {
      EXPECT_EQ(code, 0);
    }
    const std::string bytes = get(ini);
    ASSERT_GE(bytes.size(), tail.size());
    ASSERT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
    // One look at one version of the file: both sections carry one batch.
    auto value_after = [&bytes](std::string_view head) {
      const auto at = bytes.find(head);
      if (at == std::string::npos) return std::string("missing");
      const auto begin = at + head.size();
      return bytes.substr(begin, bytes.find('\n', begin) - begin);
    };
    const std::string a = value_after("[a]\nn=");
    ASSERT_EQ(value_after("[b]\nn="), a);
    const int n = std::stoi(a);
    ASSERT_GE(n, last);
    last = n;
  }
  EXPECT_EQ(last, kBatches);
}

// A change made on the bytes of a UTF-8 file (the path of a tick's writes and
// deletions) must write exactly what the parsed document writes, and a lookup
// on the bytes must read what the document reads, on every shape of file.
TEST(IniTextTest, ChangesAndLookupsOnTheBytesAgreeWithTheDocument) {
  const std::string files[] = {
      "",
      "\xEF\xBB\xBF",
      "\xEF\xBB\xBF[time]\ntime=1\n",
      "[time]",
      "[time]\r\ntime=1",
      "[a]\r\nx=1\r\n[time]\r\n\r\n",
      "  [ TIME ]  ; note\n Time = 7 \n",
      "[a]\nv=[time]\n  x [time]\n[time\ntime=2\n",   // no header among them
      "[records]\nr1=1\n\n\n[b]\nk=1\n",
      "[time]\n\n; c\n\n[time]\ntime=9\n",          // the first section of a name wins
      "[time]\nother\n=x\ntime=1\ntime=2\n",
      "[time]\ntime=\"quoted\"\n",
      "[time]\r\ntime=1\r",                          // a lone CR at the end
      "[配置]\n超时=是\n[time]\ntime= 3\t\n",
      "\n\n[time]\n\ttime\t=\t4\n\n[next]\n",
  };
  struct SetCase {
    const char* section;
    const char* key;
    const char* value;
  };
  const SetCase sets[] = {{"time", "time", "599900"}, {" TIME ", "time", "3"}, {"time", "new", ""},
                          {"配置", "超时", "否"},        {"fresh", "k", "v=w"},  {"time", "TIME", "[x]"}};
  for (const std::string& file : files) {
    for (const SetCase& c : sets) {
      SCOPED_TRACE(file + " <- [" + c.section + "] " + c.key + "=" + c.value);
      detail::IniDocument doc = detail::IniDocument::parse(file);
      std::optional<detail::IniText> text = detail::IniText::of(file);
      ASSERT_TRUE(text);
      const auto doc_found = doc.find(c.section, c.key);
      const auto text_found = text->find(c.section, c.key);
      ASSERT_EQ(doc_found.has_value(), text_found.has_value());
      if (doc_found) {
        EXPECT_EQ(*doc_found, *text_found);
      }

      const auto doc_changed = doc.set(c.section, c.key, c.value);
      std::string bytes = file;
      ASSERT_TRUE(doc_changed);
      EXPECT_EQ(text->set(bytes, c.section, c.key, c.value), *doc_changed);
      EXPECT_EQ(bytes, doc.bytes());
      // The text follows its bytes: a second change lands as well.
      ASSERT_TRUE(doc.set("tail", "k", "1"));
      text->set(bytes, "tail", "k", "1");
      EXPECT_EQ(bytes, doc.bytes());
    }
  }
  // Removals: every copy of a key in the first section of the name, every
  // section of the name.
  struct RemoveCase {
    const char* section;
    const char* key;  // nullptr: the whole section
  };
  const RemoveCase removals[] = {{"time", "time"}, {" TIME", "TIME "}, {"time", "missing"}, {"time", nullptr},
                                 {"Time", nullptr},  {"配置", "超时"},    {"none", nullptr}, {"records", "r1"}};
  for (const std::string& file : files) {
    for (const RemoveCase& c : removals) {
      SCOPED_TRACE(file + " - [" + c.section + "] " + (c.key ? c.key : "(section)"));
      detail::IniDocument doc = detail::IniDocument::parse(file);
      std::optional<detail::IniText> text = detail::IniText::of(file);
      ASSERT_TRUE(text);
      std::string bytes = file;
      if (c.key) {
        EXPECT_EQ(text->remove_key(bytes, c.section, c.key), doc.remove_key(c.section, c.key));
      } else {
        EXPECT_EQ(text->remove_section(bytes, c.section), doc.remove_section(c.section));
      }
      EXPECT_EQ(bytes, doc.bytes());
    }
  }
  // GB18030 files are left to the document.
  EXPECT_FALSE(detail::IniText::of("[a]\nk=\xC4\xE3\n"));
}

}  // namespace
}  // namespace platform::profile
