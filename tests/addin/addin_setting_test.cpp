// The add-in's settings copy (registry, INI copy, defaults), the version
// check, and the small shared procedures.

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "addin/addin_setting.h"
#include "addin_fixture.h"

namespace addin_test {
namespace {

// The fixture's constructor creates this key, so without further setup it exists but holds none of
// the settings.
constexpr const char* kCopy = "Software\\RIRorividez";

// The check value has exactly 20 characters here, the shortest length these tests show to be
// accepted. The expected fields stand in the order in which the values are set, and "00:10:00"
// becomes 600 seconds.
TEST_F(AddinTest, TheRegistryCopyIsTakenWhenItsCheckvalueHasTwentyCharacters) {
  set("Time_all", std::string("00:10:00"), kCopy);
  set("Time_three", 30, kCopy);
  set("checkvalue", std::string("10101010101010101010"), kCopy);
  set("EndEvent", 2, kCopy);
  set("tellShowtittle", std::string("结束"), kCopy);
  set("tellShowtext", std::string("请结束发言"), kCopy);
  set("lastpage", 7, kCopy);
  // A decoy: the expected 30 shows that a valid registry copy is not mixed with values from the
  // INI copy.
  write_ini("RIRorividez", "Time_three", "99");
  quorin::load_addin_setting(*m);
  const quorin::AddinSettings expected{600, 30, "10101010101010101010", 2, "结束", quorin::pad_text("请结束发言"), 7};
  EXPECT_EQ(m->settings, expected);
}

// One character fewer than in the test above. The registry's ten minutes are readable, yet the
// expected 300 seconds come from the INI copy, so the check value decides for the whole record and
// not field by field.
TEST_F(AddinTest, AShortCheckvalueSendsEveryFieldToTheIniCopy) {
  set("Time_all", std::string("00:10:00"), kCopy);
  set("checkvalue", std::string("1010101010101010101"), kCopy);  // 19
  // The blanks around the time must not spoil its reading as 300 seconds.
  write_ini("RIRorividez", "Time_all", " 00:05:00 ");
  write_ini("RIRorividez", "Time_three", "20");
  write_ini("RIRorividez", "checkvalue", "11111111111111111111111111");
  write_ini("RIRorividez", "EndEvent", "3");
  write_ini("RIRorividez", "tellShowtittle", "标题");
  write_ini("RIRorividez", "tellShowtext", "时间已到达了啊");
  write_ini("RIRorividez", "lastpage", "2");
  quorin::load_addin_setting(*m);
  const quorin::AddinSettings expected{300, 20, "11111111111111111111111111", 3, "标题", quorin::pad_text("时间已到达了啊"), 2};
  EXPECT_EQ(m->settings, expected);
}

// Loading and resetting do not give the same record: loading yields an EndEvent of 1 and the
// padded text, resetting yields 0 and the bare text.
TEST_F(AddinTest, WithoutRegistryCopyOrIniTheDefaultsHold) {
  quorin::load_addin_setting(*m);
  const quorin::AddinSettings expected{155, 5, "11110000011011101111111110", 1, "Zorvia", "  \r    时间到!      ", 0};
  EXPECT_EQ(m->settings, expected);
  quorin::reset_addin_setting(*m);
  const quorin::AddinSettings reset{155, 5, "11110000011011101111111110", 0, "Zorvia", "时间到!", 0};
  EXPECT_EQ(m->settings, reset);
}

// Up to five characters get four blanks before and six after, while six characters get two and
// four. The length counts characters and not bytes: the first text has 4 characters but takes 10
// bytes in UTF-8, and still gets the wide padding.
TEST(PadText, WrapsShortTextsInBlanks) {
  EXPECT_EQ(quorin::pad_text("时间到!"), "  \r    时间到!      ");
  EXPECT_EQ(quorin::pad_text("12345"), "  \r    12345      ");
  EXPECT_EQ(quorin::pad_text("123456"), "  \r  123456    ");
}

// The test writes no program file, so the lock alone turns the answer to true.
TEST_F(AddinTest, TheClockCountsAsRunningWhileItHoldsItsLock) {
  const auto clock = s.install_folder() / "tavrel";
  EXPECT_FALSE(quorin::file_inuse(*m, clock));
  s.fake_locks().set_running("tavrel", true);
  EXPECT_TRUE(quorin::file_inuse(*m, clock));
}

// Two sessions of the user, each with its own registry store, may run one
// clock file: only a clock process on this session's store is this
// session's, however the two spell the store's place.
TEST_F(AddinTest, OnlyAClockProcessOnThisSessionsStoreCounts) {
  using Env = std::map<std::string, std::string>;
  const std::string I = s.install_folder().string();
  const std::string own = I + "/cfg/zorvia/registry.db";
  ASSERT_TRUE(s.files().make_folders(I + "/cfg/zorvia"));
  // The file must exist so that link.db leads to a real store.
  ASSERT_TRUE(s.files().write_file(own, "store"));
  std::filesystem::create_symlink(own, I + "/link.db");
  s.fake_environment().set("ZORVIA_REGISTRY", own);
  // The program file has to be there before its path is resolved below.
  add_program("tavrel");
  const auto clock = s.install_file("tavrel");
  // The fake process list is keyed by the resolved path, so the cases enter their processes under
  // this one.
  const auto real = s.files().resolve(clock);
  ASSERT_TRUE(real);
  struct Case {
    const char* what;
    // An empty list means no process at all, while one empty Env is a process started without any
    // of the variables.
    std::vector<Env> processes;  // the start environment of each clock process
    bool counted;
  };
  // With XDG_CONFIG_HOME at I/cfg, the store is I/cfg/zorvia/registry.db, the same file as own,
  // and HOME plays no part. The last case shows that one matching process is enough, even when
  // another session's process is listed first.
  const Case cases[] = {
      {"no clock", {}, false},
      {"the same store", {{{"ZORVIA_REGISTRY", own}}}, true},
      {"another session's store", {{{"ZORVIA_REGISTRY", I + "/two/registry.db"}}}, false},
      {"the same store by its config folder", {{{"XDG_CONFIG_HOME", I + "/cfg"}, {"HOME", "/nowhere"}}}, true},
      {"another config folder", {{{"XDG_CONFIG_HOME", I + "/other"}}}, false},
      {"the same store through a link", {{{"ZORVIA_REGISTRY", I + "/link.db"}}}, true},
      {"the same store spelt longer", {{{"ZORVIA_REGISTRY", I + "/cfg/./zorvia//registry.db"}}}, true},
      {"the user's default store", {Env{}}, false},
      {"another session's and this one's", {{{"ZORVIA_REGISTRY", I + "/two/registry.db"}}, {{"ZORVIA_REGISTRY", own}}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto& processes = s.fake_processes();
    // The cases share one set of fake services, so the processes of the case before must go first.
    processes.executables.clear();
    processes.environments.clear();
    std::int64_t pid = 4242;
    for (const Env& env : c.processes) {
      processes.executables[*real].push_back(pid);
      // Each process gets its own number, 4242 and then 4243, which ties its environment to its
      // entry in the executable list.
      processes.environments[pid++] = env;
    }
    EXPECT_EQ(quorin::program_process_runs(*m, clock), c.counted);
    EXPECT_EQ(quorin::clock_program_runs(*m, clock), c.counted);
  }
}

// The value counts whether it is stored as a number or as text: the number 1 gives 1, and the text
// "0" that replaces it gives 0.
TEST_F(AddinTest, EmergencyModeIsReadAsANumberAndAbsentMeansOff) {
  EXPECT_EQ(quorin::is_handmode(*m), 0);
  set("handmode", 1);
  EXPECT_EQ(quorin::is_handmode(*m), 1);
  set("handmode", std::string("0"));
  EXPECT_EQ(quorin::is_handmode(*m), 0);
}

TEST_F(AddinTest, ClearRunflagsDeletesTheThreeShowFlags) {
  // meetname is the control: it is set like the others but must survive.
  for (auto name : {"exitpptpd", "exitpagepd", "pptname", "meetname"}) set(name, std::string("1"));
  quorin::clear_runflags(*m);
  EXPECT_FALSE(text("exitpptpd"));
  EXPECT_FALSE(text("exitpagepd"));
  EXPECT_FALSE(text("pptname"));
  EXPECT_EQ(text("meetname"), "1");
}

// One row: the version stored beforehand, the expected answer, the version stored afterwards, and
// whether one message box appears.
struct VersionCase {
  const char* stored;  // nullptr: absent
  bool result;
  const char* after;
  bool message;
};

class Version : public AddinTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(Version, ComparesTheStoredSettingsVersion) {
  const auto& c = GetParam();
  if (c.stored) set("pptvision", std::string(c.stored));
  set("Time_all", std::string("00:01:00"));
  EXPECT_EQ(quorin::check_version(*m), c.result);
  EXPECT_EQ(text("pptvision"), c.after);
  EXPECT_EQ(s.fake_message_boxes().calls().size(), c.message ? 1u : 0u);
  EXPECT_EQ(text("Time_all"), "00:01:00");  // the add-in never deletes settings
}

// The add-in's own version is 9.4. An absent or older version is replaced without a message, while
// a newer one is refused with a message and stays stored.
INSTANTIATE_TEST_SUITE_P(Cases, Version,
                         ::testing::Values(VersionCase{nullptr, true, "9.4", false},
                                           VersionCase{"9.3", true, "9.4", false},
                                           VersionCase{"9.4", true, "9.4", false},
                                           VersionCase{"9.5", false, "9.5", true},
                                           // A comma was never ours: read as 9, older.
                                           VersionCase{"9,4", true, "9.4", false}));

// In a locale with a decimal comma the add-in still writes and reads "9.4".
TEST_F(AddinTest, VersionTextIgnoresADecimalCommaLocale) {
#ifndef ZORVIA_TEST_LOCALES
  GTEST_SKIP() << "no test locales were built";
#else
  ::setenv("LOCPATH", ZORVIA_TEST_LOCALES, 1);
  // Copied into a string, because a later setlocale call may overwrite the text that the returned
  // pointer refers to.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%.1f", 9.4);
  EXPECT_STREQ(buf, "9,4");  // the locale is really in force
  EXPECT_EQ(quorin::addin_version_text(), "9.4");
  // Nothing is stored yet, so this call also writes the version, which must come out with a point.
  EXPECT_TRUE(quorin::check_version(*m));
  EXPECT_EQ(text("pptvision"), "9.4");
  s.registry().set_value(reg::kCurrentUser, "Velmora", "pptvision", reg::kRegSz, std::string("9.5"));
  // Here the reading is tested: a parse that expected a comma would stop at the point, take "9.5"
  // as 9 and accept it as older.
  EXPECT_FALSE(quorin::check_version(*m));
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_ALL, before.c_str());
#endif
}

}  // namespace
}  // namespace addin_test
