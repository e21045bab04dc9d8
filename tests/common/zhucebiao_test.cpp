/*
 * Exercises the registry helpers against an in-memory registry. A group of reads and writes is a
 * callback run first through the shell path; if a step in it fails, the whole callback runs again
 * through the API path, and the group fails only when that run fails too. The tests pin where the
 * two paths differ, on missing keys, missing values and conversions, by switching the fake's shell
 * off or its writes off. Later ones cover changes made only while a value is still as it was read,
 * and the log lines for writes that fail.
 */
#include "common/zhucebiao.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/fun_ml.h"
#include "platform/services/fake_services.h"

namespace common {
namespace {

namespace reg = platform::registry;

struct RegistryRuleTest : testing::Test {
  std::unique_ptr<Registry> r = reg::make_fake_registry();
  // Each test gets its own fixture, so nothing stored leaks between tests. The key is created up
  // front because an API write does not create a missing one.
  void SetUp() override { r->create_key(kHkcu, kVelmora); }
};

// A failed read does not end the callback: "dllname" is still pushed in the first run, which gives
// the order of four. A group must therefore bear being run twice, as its side effects happen
// again.
TEST_F(RegistryRuleTest, MissingValueSendsWholeGroupThroughApiPathInOrder) {
  ASSERT_TRUE(r->shell_write("HKCU\\Velmora\\handmode", std::int32_t{1}, "REG_DWORD"));
  // Both targets start at 7, a value stored nowhere, so the 1 and the 0 at the end can only come
  // from the reads.
  std::int32_t handmode = 7;
  std::int32_t dllname = 7;
  std::vector<std::string> order;
  int attempts = 0;
  const bool ok = regfallback(*r, [&](RegOps& ops) {
    ++attempts;
    ops.read_int(kVelmora, "handmode", handmode);
    order.push_back("handmode");
    ops.read_int(kVelmora, "dllname", dllname);  // missing: the shell path fails
    order.push_back("dllname");
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(order, (std::vector<std::string>{"handmode", "dllname", "handmode", "dllname"}));
  EXPECT_EQ(handmode, 1);
  EXPECT_EQ(dllname, 0);  // the API path reads a missing value as empty, 0 as a number
}

TEST_F(RegistryRuleTest, GroupWithoutFailureRunsOnce) {
  ASSERT_TRUE(r->shell_write("HKCU\\Velmora\\pptname", std::string("讲稿.pptx"), "REG_SZ"));
  int attempts = 0;
  std::string name;
  EXPECT_TRUE(regfallback(*r, [&](RegOps& ops) {
    ++attempts;
    ops.read_text(kVelmora, "pptname", name);
  }));
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(name, "讲稿.pptx");
}

TEST_F(RegistryRuleTest, WriteUnderMissingKeyIsCreatedByShellPathOnly) {
  reg_fallback_write(*r, "Software\\RIRorividez", "currentppt", std::string("a.pptx"), REG_SZ);
  EXPECT_EQ(reg_read(*r, kHkcu, "Software\\RIRorividez", "currentppt"), Value(std::string("a.pptx")));

  // A fresh registry is needed, since the shell write above has already created the key in the
  // fixture's one.
  auto api_only = reg::make_fake_registry();
  api_only->set_shell_failing(true);
  reg_fallback_write(*api_only, "Software\\RIRorividez", "currentppt", std::string("a.pptx"), REG_SZ);
  EXPECT_EQ(api_only->open_key(kHkcu, "Software\\RIRorividez"), reg::kNotFound);
}

TEST_F(RegistryRuleTest, ShellUnavailableRunsEveryGroupOnApiPath) {
  r->set_shell_failing(true);
  reg_fallback_write(*r, kVelmora, "clockopen", std::string("1"), REG_SZ);
  // A negative number shows that the sign survives storage as a 32-bit DWORD.
  reg_fallback_write(*r, kVelmora, "clockmode", std::int32_t{-5}, REG_DWORD);
  std::string open;
  std::int32_t mode = 0;
  bool flag = false;
  EXPECT_TRUE(regfallback(*r, [&](RegOps& ops) {
    ops.read_text(kVelmora, "clockopen", open);
    ops.read_int(kVelmora, "clockmode", mode);
    ops.read_flag(kVelmora, "clockopen", flag);
  }));
  EXPECT_EQ(open, "1");
  EXPECT_EQ(mode, -5);
  EXPECT_TRUE(flag);
}

TEST_F(RegistryRuleTest, TruthValueWrittenAsTextIsTrueInBothPaths) {
  reg_fallback_write(*r, kVelmora, "EndEventclose", true, REG_SZ);
  EXPECT_EQ(r->shell_read("HKCU\\Velmora\\EndEventclose"), std::optional<Value>(std::string("True")));
  r->set_shell_failing(true);
  reg_fallback_write(*r, kVelmora, "other", true, REG_SZ);
  EXPECT_EQ(reg_read(*r, kHkcu, kVelmora, "other"), Value(std::string("True")));
}

// The flag starts as true so that an overwrite with false would show. Unlike a missing number,
// which the API path turns into 0, a text that is no truth value leaves the target alone.
TEST_F(RegistryRuleTest, FlagThatNeitherPathConvertsKeepsTargetAndReportsFailure) {
  ASSERT_TRUE(r->shell_write("HKCU\\Velmora\\flag", std::string("yes"), "REG_SZ"));
  bool flag = true;
  EXPECT_FALSE(regfallback(*r, [&](RegOps& ops) { ops.read_flag(kVelmora, "flag", flag); }));
  EXPECT_TRUE(flag);
}

TEST_F(RegistryRuleTest, ApiPathTakesLeadingNumberShellPathWholeNumber) {
  ASSERT_TRUE(r->shell_write("HKCU\\Velmora\\n", std::string("12abc"), "REG_SZ"));
  std::int32_t shell_target = 99;
  // The paths are run singly here because the fallback would hide the shell path's failure behind
  // the API path's 12.
  EXPECT_FALSE(run_shell_path(*r, [&](RegOps& ops) { ops.read_int(kVelmora, "n", shell_target); }));
  EXPECT_EQ(shell_target, 99);
  std::int32_t api_target = 99;
  EXPECT_TRUE(run_api_path(*r, [&](RegOps& ops) { ops.read_int(kVelmora, "n", api_target); }));
  EXPECT_EQ(api_target, 12);
  std::int16_t small = 5;
  // 40000 is above 32767, the largest 16-bit value, so both paths refuse it and the target keeps
  // its 5 instead of a wrapped number.
  ASSERT_TRUE(r->shell_write("HKCU\\Velmora\\big", std::int32_t{40000}, "REG_DWORD"));
  EXPECT_FALSE(regfallback(*r, [&](RegOps& ops) { ops.read_int16(kVelmora, "big", small); }));
  EXPECT_EQ(small, 5);
}

TEST_F(RegistryRuleTest, DeleteThroughBothPathsAndMissingDeleteIsQuiet) {
  reg_fallback_write(*r, kVelmora, "pptname", std::string("x"), REG_SZ);
  reg_delete_both(*r, kVelmora, "pptname");
  EXPECT_FALSE(r->shell_read("HKCU\\Velmora\\pptname").has_value());
  // The value is already gone here, and on the next line even the key is missing; neither call may
  // throw.
  reg_delete_both(*r, kVelmora, "pptname");
  reg_delete(*r, kHkcu, "NoSuchKey", "x");
  EXPECT_EQ(reg_read(*r, kHkcu, "NoSuchKey", "x"), Value());
}

TEST_F(RegistryRuleTest, ApiWriteOfUnconvertibleDwordFailsTheGroup) {
  r->set_shell_failing(true);
  EXPECT_FALSE(regfallback(*r, [&](RegOps& ops) { ops.write(kVelmora, "n", std::string("abc"), REG_DWORD); }));
  EXPECT_EQ(reg_read(*r, kHkcu, kVelmora, "n"), Value());
  // A result of 0 does not prove that something was stored: with type 2 the call returns 0, yet
  // the read after it still finds nothing.
  EXPECT_EQ(reg_write(*r, kHkcu, kVelmora, "n", std::string("x"), 2), 0);
  EXPECT_EQ(reg_read(*r, kHkcu, kVelmora, "n"), Value());
}

// A write that neither path could store leaves a line naming the value, the
// store and the cause; the group's reads that find nothing do not. A value
// that keeps failing is told once, until a write of it succeeds again.
// A value is deleted only while it still holds what its reader saw; the
// text compared is the one a read gives (a line end cut, a number in decimal).
TEST_F(RegistryRuleTest, DeleteIfSeenTakesOnlyTheValueItsReaderSaw) {
  struct Case {
    const char* what;
    Value stored;  // nothing: missing
    std::int32_t type;
    const char* seen;
    bool deleted;
  };
  const Case cases[] = {
      {"the name seen", std::string("deck.pptx"), REG_SZ, "deck.pptx", true},
      {"a name written since", std::string("next.pptx"), REG_SZ, "deck.pptx", false},
      {"a name written where none was seen", std::string("next.pptx"), REG_SZ, "", false},
      {"a text with its line end", std::string("deck.pptx\r\n"), REG_SZ, "deck.pptx", true},
      {"a number", std::int32_t{1}, REG_DWORD, "1", true},
      {"nothing there", Value{}, REG_SZ, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous row left, so that a row without a stored value really starts with
    // none.
    reg_delete(*r, kHkcu, kVelmora, "pptname");
    if (!std::holds_alternative<std::monostate>(c.stored)) {
      ASSERT_EQ(reg_write(*r, kHkcu, kVelmora, "pptname", c.stored, c.type), 0);
    }
    reg_delete_if_seen(*r, kVelmora, "pptname", c.seen);
    reg::RawValue raw;
    const bool there = r->query_raw_value(kHkcu, kVelmora, "pptname", raw) == reg::kSuccess;
    // The last row needs the second condition: nothing is deleted there, yet nothing may be found
    // either.
    EXPECT_EQ(there, !c.deleted && !std::holds_alternative<std::monostate>(c.stored));
  }
}

// The decision is made again on what is there now when another program
// changed a value between the read and the change.
TEST_F(RegistryRuleTest, ChangeAsReadDecidesAgainOnAValueChangedMeanwhile) {
  ASSERT_EQ(reg_write(*r, kHkcu, kVelmora, "handname", std::string("1"), REG_SZ), 0);
  ASSERT_EQ(reg_write(*r, kHkcu, kVelmora, "pptname", std::string("deck.pptx"), REG_SZ), 0);
  std::vector<std::string> handnames;
  const bool ok = reg_change_as_read(*r, kVelmora, {"handname"}, [&](const SeenValues& seen) {
    handnames.push_back(seen_text(seen, "handname"));
    // The first decision is overtaken by another program's begin.
    if (handnames.size() == 1) {
      // This write lands after the values were read and before the decision is applied, which
      // forces a second call.
      EXPECT_EQ(reg_write(*r, kHkcu, kVelmora, "handname", std::string("next.pptx"), REG_SZ), 0);
    }
    RegChanges changes;
    // "1" has length 1, so the first decision asks for the delete; "next.pptx" has length 9, so
    // the second does not. The list is built anew in each call, and the dropped first decision
    // must leave "pptname" in place.
    if (text_length(seen_text(seen, "handname")) <= 3) changes.deletes.push_back("pptname");
    return changes;
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(handnames, (std::vector<std::string>{"1", "next.pptx"}));
  EXPECT_EQ(value_text(reg_read(*r, kHkcu, kVelmora, "pptname")), "deck.pptx");
}

TEST(RegistryLog, WritesThatDoNotTakeAreLoggedOncePerValue) {
  platform::FakeServices s(false);
  s.registry().create_key(kHkcu, kVelmora);
  s.registry().set_writes_failing(true);
  std::string missing;
  // Each round fails once per path, so 50 rounds make 100 failures of "handmode": one logged at
  // once, 99 counted for the later line.
  for (int i = 0; i < 50; ++i) {
    regfallback(s, [&](RegOps& ops) {
      ops.read_text(kVelmora, "nothing_here", missing);
      ops.write(kVelmora, "pptname", std::string("deck.pptx"), REG_SZ);
    });
    reg_fallback_write(s, kVelmora, "handmode", std::int32_t{1}, REG_DWORD);
  }
  const auto lines = s.fake_log().lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, platform::log::Level::warning);
  EXPECT_EQ(lines[0].text,
            "registry write failed: HKEY_CURRENT_USER\\Velmora\\pptname in registry in memory: writes are switched off");
  EXPECT_EQ(lines[1].text,
            "registry write failed: HKEY_CURRENT_USER\\Velmora\\handmode in registry in memory: writes are switched off");

  // A write that takes again tells how often that value failed since its
  // line, and re-arms the line for that value only.
  s.registry().set_writes_failing(false);
  reg_fallback_write(s, kVelmora, "handmode", std::int32_t{1}, REG_DWORD);
  regfallback(s, [&](RegOps& ops) { ops.read_text(kVelmora, "nothing_here", missing); });
  ASSERT_EQ(s.fake_log().lines().size(), 3u);
  EXPECT_EQ(s.fake_log().lines()[2].text,
            "registry write of value HKEY_CURRENT_USER\\velmora\\handmode failed 99 more times after its first "
            "line: writes are switched off");
  s.registry().set_writes_failing(true);
  reg_fallback_write(s, kVelmora, "handmode", std::int32_t{2}, REG_DWORD);
  // "pptname" has had no successful write since its first line, so this failure stays silent and
  // the fourth line belongs to "handmode".
  reg_fallback_write(s, kVelmora, "pptname", std::string("x"), REG_SZ);
  ASSERT_EQ(s.fake_log().lines().size(), 4u);
  EXPECT_THAT(s.fake_log().lines()[3].text, ::testing::HasSubstr("Velmora\\handmode"));
}

TEST(TrimLineEnd, CutsAtFirstLineEndOrNul) {
  struct Case {
    std::string in, out;
  };
  // Texts holding a NUL are given with their length, as a plain literal would end at the NUL.
  const Case cases[] = {
      {"abc\r\ndef", "abc"}, {"plain", "plain"}, {"", ""}, {std::string("\0abc", 4), ""},
      {"a\nb", "a"},         {std::string("ab\0\r", 4), "ab"},
  };
  for (const auto& c : cases) {
    // The helper cuts its argument in place and also returns the result, so it gets a copy and
    // both are checked.
    std::string text = c.in;
    EXPECT_EQ(trim_line_end(text), c.out);
    EXPECT_EQ(text, c.out);
  }
}

}  // namespace
}  // namespace common
