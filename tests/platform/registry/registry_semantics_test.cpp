// The registry semantics, run alike on the SQLite store and the in-memory fake.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "platform/registry/registry.h"
#include "platform/registry/storage.h"
#include "tests/platform/registry/test_support.h"

namespace reg = platform::registry;
using reg::Value;

namespace {

// Holds no state, so each make gives a registry that shares nothing with an earlier one through
// this struct.
struct FakeBackend {
  std::unique_ptr<reg::Registry> make() { return reg::make_fake_registry(); }
};

// Keeps the temporary directory as a member, so the directory lasts as long as the backend object
// and the store file inside it has a place while the registry is open.
struct SqliteBackend {
  registry_test::TempDir dir;
  std::unique_ptr<reg::Registry> make() {
    std::string error;
    auto r = reg::make_native_registry(dir.path() / "registry.db", &error);
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed open is
    // recorded here with its error text and the null pointer goes on to SetUp, which stops the
    // test.
    EXPECT_TRUE(r) << error;
    return r;
  }
};

// googletest builds a new fixture object for each test, so every test starts from a new registry
// holding just the one key that SetUp makes. Tests in this suite reach the members through this->,
// because the base class depends on the backend type.
template <typename Backend>
class RegistrySemantics : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the bodies may use r() without
  // checking the pointer.
  void SetUp() override {
    r_ = backend_.make();
    ASSERT_TRUE(r_);
    // The API path writes under existing keys only, so this key has to be there before a test
    // calls set_value on it.
    ASSERT_EQ(r_->create_key(reg::kCurrentUser, "Velmora"), reg::kSuccess);
  }

  reg::Registry& r() { return *r_; }

  // The API read as the wrappers use it: status, value starting from `start`.
  std::pair<std::int32_t, Value> api_read(std::string_view path, std::string_view name,
                                          Value start = Value{}) {
    // The caller's start value goes in as the output argument. On a failed read it comes back
    // unchanged, which lets a test tell "left alone" from "cleared" by passing something
    // recognisable.
    Value v = std::move(start);
    const std::int32_t s = r().query_value(reg::kCurrentUser, path, name, v);
    return {s, v};
  }

  // Asks for the raw value rather than the converted one, so a value whose type query_value
  // refuses still counts as existing.
  bool value_exists(reg::Root root, std::string_view path, std::string_view name) {
    reg::RawValue raw;
    return r().query_raw_value(root, path, name, raw) == reg::kSuccess;
  }

  // Declared before r_ so that it is destroyed after it: members go in reverse order, and the
  // registry has to let go of its store file before the backend's directory object ends.
  Backend backend_;
  std::unique_ptr<reg::Registry> r_;
};

using Backends = ::testing::Types<FakeBackend, SqliteBackend>;
// Gives the two type parameters readable names in the test output in place of their index. Any
// type other than FakeBackend is called "Sqlite", so a third backend needs its own branch here.
class BackendNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    return std::is_same_v<T, FakeBackend> ? "Fake" : "Sqlite";
  }
};
TYPED_TEST_SUITE(RegistrySemantics, Backends, BackendNames);

// The texts are picked for what a store might alter: multi-byte UTF-8, the empty text, backslashes
// with quotes and a closing space, a word that could be taken for a boolean, and 5000 characters.
TYPED_TEST(RegistrySemantics, TextsRoundTripExactlyThroughBothPaths) {
  const std::vector<std::string> texts = {"计时结束，请停止演讲", "", "a\\b \"quoted\" ", "True",
                                          std::string(5000, 'x')};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    // Written through the API path.
    ASSERT_EQ(this->r().set_value(reg::kCurrentUser, "Velmora", "tellShowtext", reg::kRegSz, text),
              reg::kSuccess);
    EXPECT_EQ(this->api_read("Velmora", "tellShowtext"), std::make_pair(reg::kSuccess, Value(text)));
    // The shell path takes one string: the root, then the key, with the last segment as the value
    // name. Here the key is Velmora and the value is tellShowtext.
    EXPECT_EQ(this->r().shell_read("HKEY_CURRENT_USER\\Velmora\\tellShowtext"), Value(text));
    // Stored without a terminating NUL or anything else.
    reg::RawValue raw;
    ASSERT_EQ(this->r().query_raw_value(reg::kCurrentUser, "Velmora", "tellShowtext", raw), 0);
    // Compares the stored bytes themselves, so a NUL added on writing would show up here even
    // though a normal read stops at the first NUL and would hide it.
    EXPECT_EQ(raw.data, text);
    EXPECT_EQ(raw.type, reg::kRegSz);

    // Written through the shell path.
    ASSERT_TRUE(this->r().shell_write("HKCU\\Software\\RIRorividez\\currentppt", text, "REG_SZ"));
    // On the first pass this key did not exist; the shell write above made it along with its
    // parent. Later passes overwrite the same value.
    EXPECT_EQ(this->api_read("Software\\RIRorividez", "currentppt"),
              std::make_pair(reg::kSuccess, Value(text)));
    EXPECT_EQ(this->r().shell_read("HKCU\\Software\\RIRorividez\\currentppt"), Value(text));
  }
}

TYPED_TEST(RegistrySemantics, DwordsAreSigned32BitWithTheTopBitReadingNegative) {
  struct Case {
    std::int32_t written;
    std::string bytes;  // little-endian as stored
  };
  // Texts that contain NUL bytes are built with an explicit length, since a plain literal would
  // end at its first NUL. As a worked row, -100 is 0xFFFFFF9C, stored lowest byte first as 9C FF
  // FF FF.
  const std::vector<Case> cases = {
      {0, std::string("\0\0\0\0", 4)},
      {1, std::string("\1\0\0\0", 4)},
      {-1, "\xff\xff\xff\xff"},
      {INT32_MIN, std::string("\0\0\0\x80", 4)},
      {INT32_MAX, "\xff\xff\xff\x7f"},
      {-100, "\x9c\xff\xff\xff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    ASSERT_EQ(this->r().set_value(reg::kCurrentUser, "Velmora", "clockleft", reg::kRegDword, c.written),
              reg::kSuccess);
    reg::RawValue raw;
    ASSERT_EQ(this->r().query_raw_value(reg::kCurrentUser, "Velmora", "clockleft", raw), 0);
    EXPECT_EQ(raw.type, reg::kRegDword);
    // Fixes the byte order as well as the number: INT32_MIN, 0x80000000, has to be stored with its
    // 0x80 in the last byte.
    EXPECT_EQ(raw.data, c.bytes);
    EXPECT_EQ(this->api_read("Velmora", "clockleft"), std::make_pair(reg::kSuccess, Value(c.written)));
    EXPECT_EQ(this->r().shell_read("HKCU\\Velmora\\clockleft"), Value(c.written));

    // A value with the top bit set planted by another writer reads the same way.
    ASSERT_EQ(this->r().set_raw_value(reg::kCurrentUser, "Velmora", "planted", reg::kRegDword, c.bytes), 0);
    // This value came in as raw bytes, without conversion from a number, so the check covers the
    // reading side on its own.
    EXPECT_EQ(this->api_read("Velmora", "planted"), std::make_pair(reg::kSuccess, Value(c.written)));
    EXPECT_EQ(this->r().shell_read("HKCU\\Velmora\\planted"), Value(c.written));
  }
}

TYPED_TEST(RegistrySemantics, MissingValuesFailInTheShellPathAndLeaveTheApiTargetUntouched) {
  ASSERT_EQ(this->r().set_value(reg::kCurrentUser, "Velmora", "handmode", reg::kRegDword, 1), 0);
  struct Case {
    const char* key;
    const char* name;
  };
  // The three ways to miss: no such value under an existing key, no such key, and no such key
  // below an existing one. The name handmode does exist under Velmora, so the last two also show
  // that a lookup does not fall back to another key.
  for (const Case c : {Case{"Velmora", "dllname"}, Case{"Nowhere", "handmode"},
                       Case{"Velmora\\Deeper", "handmode"}}) {
    SCOPED_TRACE(std::string(c.key) + "\\" + c.name);
    EXPECT_EQ(this->r().shell_read(std::string("HKEY_CURRENT_USER\\") + c.key + "\\" + c.name),
              std::nullopt);
    // Starting from a text shows that a failed read does not clear the target; the next check
    // starts from an empty Value and shows that it does not fill it either.
    EXPECT_EQ(this->api_read(c.key, c.name, Value(std::string("before"))),
              std::make_pair(reg::kNotFound, Value(std::string("before"))));
    EXPECT_EQ(this->api_read(c.key, c.name), std::make_pair(reg::kNotFound, Value{}));
  }
  // The present value of the same group still reads on both paths.
  EXPECT_EQ(this->r().shell_read("HKEY_CURRENT_USER\\Velmora\\handmode"), Value(1));
  EXPECT_EQ(this->api_read("Velmora", "handmode"), std::make_pair(reg::kSuccess, Value(1)));
}

TYPED_TEST(RegistrySemantics, ApiPathNeverCreatesKeysButTheShellPathDoes) {
  auto& r = this->r();
  // The parent Velmora exists here but the key itself does not, and that is enough to refuse the
  // write. In the next line the parent is missing too.
  EXPECT_NE(r.set_value(reg::kCurrentUser, "Velmora\\New", "x", reg::kRegSz, std::string("v")), 0);
  EXPECT_NE(r.set_value(reg::kCurrentUser, "Software\\RIRorividez", "x", reg::kRegDword, 3), 0);
  // Raw writes keep to the same rule, whatever the type code.
  EXPECT_NE(r.set_raw_value(reg::kCurrentUser, "Velmora\\New", "x", 3, "\x01"), 0);
  EXPECT_EQ(r.open_key(reg::kCurrentUser, "Velmora\\New"), reg::kNotFound);
  // A refused write leaves no parent keys behind either.
  EXPECT_EQ(r.open_key(reg::kCurrentUser, "Software"), reg::kNotFound);
  // Filled beforehand so that the empty result below proves a successful listing replaces the
  // vector's contents instead of adding to them.
  std::vector<std::string> subkeys{"stale"};
  ASSERT_EQ(r.enum_subkeys(reg::kCurrentUser, "Velmora", subkeys), 0);
  EXPECT_TRUE(subkeys.empty());

  // One shell write makes both missing levels, Software and then RIRorividez, before it stores the
  // value.
  ASSERT_TRUE(r.shell_write("HKEY_CURRENT_USER\\Software\\RIRorividez\\currentpage", 7, "REG_DWORD"));
  EXPECT_EQ(r.open_key(reg::kCurrentUser, "Software"), 0);
  EXPECT_EQ(r.open_key(reg::kCurrentUser, "Software\\RIRorividez"), 0);
  EXPECT_EQ(this->api_read("Software\\RIRorividez", "currentpage"), std::make_pair(0, Value(7)));
  // Now the API path can write there.
  EXPECT_EQ(r.set_value(reg::kCurrentUser, "Software\\RIRorividez", "x", reg::kRegDword, 3), 0);
}

// A batch is stored whole or not at all, on either path: one value that
// cannot be stored leaves every other value of the batch as it was.
TYPED_TEST(RegistrySemantics, ABatchWriteStoresEveryValueOrNone) {
  auto& r = this->r();
  ASSERT_EQ(r.set_value(reg::kCurrentUser, "Velmora", "Time_all", reg::kRegSz, std::string("old")), 0);
  // Builds three values of which the last can be made unfit. With the bad one at the end, a store
  // that wrote one by one would already have changed the first two. The first is spelled time_ALL
  // so that it has to replace the existing Time_all.
  const auto batch = [](Value pichigh, std::int32_t type = reg::kRegDword) {
    return std::vector<reg::ValueWrite>{{"time_ALL", reg::kRegSz, std::string("new")},
                                        {"meeting", reg::kRegDword, 1},
                                        {"pichigh", type, std::move(pichigh)}};
  };
  struct Refused {
    const char* what;
    std::vector<reg::ValueWrite> values;
    bool writes_failing;
  };
  // The second row differs from set_value, which accepts a type code such as 7, writes nothing and
  // reports success; a batch refuses it. The third row holds good values, so the write switch
  // alone makes it fail.
  const Refused refused[] = {
      {"a text that is no number", batch(std::string("high")), false},
      {"a type of its own", batch(3, 7), false},
      {"a store that refuses writes", batch(3), true},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.what);
    r.set_writes_failing(c.writes_failing);
    EXPECT_NE(r.set_values(reg::kCurrentUser, "Velmora", c.values), reg::kSuccess);
    EXPECT_FALSE(r.shell_write_values("HKCU\\Velmora", c.values));
    // Switched back before the next row, which has to fail for its own reason.
    r.set_writes_failing(false);
    EXPECT_EQ(this->api_read("Velmora", "Time_all"), std::make_pair(reg::kSuccess, Value(std::string("old"))));
    // This value is valid in every row and was not stored before, so finding it would mean that
    // part of a refused batch had been kept.
    EXPECT_FALSE(this->value_exists(reg::kCurrentUser, "Velmora", "meeting"));
  }

  // The text "3" is converted to the DWORD 3 on the way in, as the read of pichigh below shows, so
  // a batch converts its values as a single write does.
  EXPECT_EQ(r.set_values(reg::kCurrentUser, "Velmora", batch(std::string("3"))), reg::kSuccess);
  EXPECT_EQ(this->api_read("Velmora", "Time_all"), std::make_pair(reg::kSuccess, Value(std::string("new"))));
  reg::RawValue raw;
  ASSERT_EQ(r.query_raw_value(reg::kCurrentUser, "Velmora", "Time_all", raw), 0);
  EXPECT_EQ(raw.name, "Time_all") << "a replaced value keeps its first spelling";
  EXPECT_EQ(this->api_read("Velmora", "pichigh"), std::make_pair(reg::kSuccess, Value(3)));

  // The API path writes under an existing key only; the shell path makes it.
  EXPECT_EQ(r.set_values(reg::kCurrentUser, "Velmora\\New", batch(4)), reg::kNotFound);
  // The refused batch did not leave an empty key behind, so the shell write that follows really
  // has to make it.
  EXPECT_EQ(r.open_key(reg::kCurrentUser, "Velmora\\New"), reg::kNotFound);
  ASSERT_TRUE(r.shell_write_values("HKEY_CURRENT_USER\\Velmora\\New", batch(4)));
  EXPECT_EQ(this->api_read("Velmora\\New", "meeting"), std::make_pair(reg::kSuccess, Value(1)));
  EXPECT_EQ(this->api_read("Velmora\\New", "pichigh"), std::make_pair(reg::kSuccess, Value(4)));
  // The shell switch covers batch writes too. pichigh was 3 and the refused batch carried 5, so
  // reading 3 at the end shows that nothing got through.
  r.set_shell_failing(true);
  EXPECT_FALSE(r.shell_write_values("HKCU\\Velmora", batch(5)));
  r.set_shell_failing(false);
  EXPECT_EQ(this->api_read("Velmora", "pichigh"), std::make_pair(reg::kSuccess, Value(3)));
}

TYPED_TEST(RegistrySemantics, AConditionalChangeHappensOnlyOverTheValuesItSaw) {
  auto& r = this->r();
  // Builds a stored value with an empty name, because the name to look for stands in the seen
  // entry and not in the value it is compared with.
  const auto text = [](std::string t) { return reg::RawValue{"", reg::kRegSz, std::move(t)}; };
  const auto dword_one = reg::RawValue{"", reg::kRegDword, std::string("\x01\0\0\0", 4)};
  // One round: what the caller believes is stored, what really is stored when the change is asked
  // for, and the status that should follow from comparing the two.
  struct Case {
    const char* what;
    std::optional<std::string> handname_seen;  // nullopt: seen missing
    std::optional<std::string> handname_now;   // what another program left
    bool exitpptpd_now;                        // its DWORD 1 is stored, as seen
    std::int32_t status;
  };
  // The status is kSuccess just where both values match what was seen, missing ones included. The
  // last row is picked out by its text in the loop below, so that text has to stay the same in
  // both places.
  const Case cases[] = {
      {"everything as seen", std::string("1"), std::string("1"), true, reg::kSuccess},
      {"a name written since", std::string("1"), std::string("deck.pptx"), true, reg::kValueChanged},
      {"a value seen missing that came since", std::nullopt, std::string("1"), true, reg::kValueChanged},
      {"a value seen missing and still missing", std::nullopt, std::nullopt, true, reg::kSuccess},
      {"a value seen that went since", std::string("1"), std::nullopt, true, reg::kValueChanged},
      {"a second value that went since", std::string("1"), std::string("1"), false, reg::kValueChanged},
      {"the same text as another type", std::string("1"), std::nullopt, true, reg::kValueChanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every round sets its values up again, since a change that went through has deleted pptname
    // and exitpptpd and rewritten handname.
    ASSERT_EQ(r.set_value(reg::kCurrentUser, "Velmora", "pptname", reg::kRegSz, std::string("talk.pptx")), 0);
    // Deleting a value that is not there succeeds as long as the key exists, so this holds in the
    // first round too.
    ASSERT_EQ(r.delete_value(reg::kCurrentUser, "Velmora", "handname"), 0);
    if (c.handname_now) {
      // Stored as HandName but looked for as handname, so the comparison has to find it without
      // regard to case.
      ASSERT_EQ(r.set_value(reg::kCurrentUser, "Velmora", "HandName", reg::kRegSz, *c.handname_now), 0);
    } else if (std::string_view(c.what) == "the same text as another type") {
      // The DWORD 1 and the text "1" look alike when printed, yet they differ in type and bytes,
      // so the change must be refused.
      ASSERT_EQ(r.set_value(reg::kCurrentUser, "Velmora", "handname", reg::kRegDword, 1), 0);
    }
    ASSERT_EQ(r.delete_value(reg::kCurrentUser, "Velmora", "exitpptpd"), 0);
    if (c.exitpptpd_now) {
      ASSERT_EQ(r.set_value(reg::kCurrentUser, "Velmora", "exitpptpd", reg::kRegDword, 1), 0);
    }

    // An entry without a stored value means that it was seen missing. Both conditions must hold
    // together: in the sixth row handname matches and the absent exitpptpd alone stops the change.
    std::vector<reg::SeenValue> seen{{"handname", std::nullopt}, {"EXITPPTPD", dword_one}};
    if (c.handname_seen) seen[0].stored = text(*c.handname_seen);
    // Keeps status and value together, so a round in which handname is missing is compared as
    // missing and not as an empty value.
    const auto before_name = this->api_read("Velmora", "handname");
    // Writes one value and deletes three in a single step. never_there does not exist, and the
    // rounds that succeed show that deleting a missing value does not hold up the rest.
    EXPECT_EQ(r.change_values_if(reg::kCurrentUser, "Velmora", seen, {{"handname", reg::kRegSz, std::string("2")}},
                                 {"pptname", "exitpptpd", "never_there"}),
              c.status);
    const bool done = c.status == reg::kSuccess;
    EXPECT_EQ(this->value_exists(reg::kCurrentUser, "Velmora", "pptname"), !done);
    // The value is there afterwards only if the change was refused and it had been stored to begin
    // with; in the sixth row it was absent from the start.
    EXPECT_EQ(this->value_exists(reg::kCurrentUser, "Velmora", "exitpptpd"), !done && c.exitpptpd_now);
    if (done) {
      EXPECT_EQ(this->api_read("Velmora", "handname"), std::make_pair(reg::kSuccess, Value(std::string("2"))));
    } else {
      EXPECT_EQ(this->api_read("Velmora", "handname"), before_name);
    }
  }

  // A missing key, a value that does not convert and a full store change nothing.
  ASSERT_EQ(r.set_value(reg::kCurrentUser, "Velmora", "pptname", reg::kRegSz, std::string("talk.pptx")), 0);
  // With nothing listed as seen there is no condition to fail, so the status comes from the
  // missing key itself.
  EXPECT_EQ(r.change_values_if(reg::kCurrentUser, "Velmora\\Gone", {}, {}, {"pptname"}), reg::kNotFound);
  // The text "x" is no number, so the write cannot be converted and the deletion asked for in the
  // same call must not happen.
  EXPECT_EQ(r.change_values_if(reg::kCurrentUser, "Velmora", {}, {{"x", reg::kRegDword, std::string("x")}},
                               {"pptname"}),
            reg::kInvalidData);
  r.set_writes_failing(true);
  EXPECT_EQ(r.change_values_if(reg::kCurrentUser, "Velmora", {}, {}, {"pptname"}), reg::kIoFailed);
  r.set_writes_failing(false);
  // Covers the two refused calls before it, both of which asked for pptname to be deleted from
  // this key.
  EXPECT_TRUE(this->value_exists(reg::kCurrentUser, "Velmora", "pptname"));
}

// One key's values deleted only while a value under another key is as read:
// the value is looked for under its own key, not under the one changed,
// which holds a value of the same name here.
TYPED_TEST(RegistrySemantics, AValueSeenUnderAnotherKeyGuardsTheChange) {
  auto& r = this->r();
  // One round of a guard kept in Velmora\Show while the change is made in RIRorividez.
  struct Case {
    const char* what;
    std::optional<std::string> seen;  // nullopt: seen missing
    std::optional<std::string> now;   // nullopt: missing
    bool key_gone;
    const char* key_spelled;
    std::int32_t status;
  };
  // A key that is gone counts as its value being missing: that refuses the change if a value had
  // been seen and lets it through if none had.
  const Case cases[] = {
      {"as seen", std::string("1"), std::string("1"), false, "Velmora\\Show", reg::kSuccess},
      {"spelled in other case", std::string("1"), std::string("1"), false, "VELMORA\\show", reg::kSuccess},
      {"written since", std::string("1"), std::string("deck.pptx"), false, "Velmora\\Show", reg::kValueChanged},
      {"came since", std::nullopt, std::string("1"), false, "Velmora\\Show", reg::kValueChanged},
      {"missing and still missing", std::nullopt, std::nullopt, false, "Velmora\\Show", reg::kSuccess},
      {"its key gone since", std::string("1"), std::nullopt, true, "Velmora\\Show", reg::kValueChanged},
      {"seen missing, its key gone", std::nullopt, std::nullopt, true, "Velmora\\Show", reg::kSuccess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(r.create_key(reg::kCurrentUser, "RIRorividez"), reg::kSuccess);
    ASSERT_EQ(r.set_value(reg::kCurrentUser, "RIRorividez", "currentcount", reg::kRegSz, std::string("3")), 0);
    // A decoy under the key being changed. It holds just what the caller saw, so a lookup under
    // the wrong key would let the "written since" row through; in the rows seen as missing it
    // holds "1" and would wrongly refuse the change.
    ASSERT_EQ(r.set_value(reg::kCurrentUser, "RIRorividez", "handname", reg::kRegSz, c.seen.value_or("1")), 0);
    // Made again each round because an earlier row may have deleted it; for an existing key the
    // call simply succeeds.
    ASSERT_EQ(r.create_key(reg::kCurrentUser, "Velmora\\Show"), reg::kSuccess);
    r.delete_value(reg::kCurrentUser, "Velmora\\Show", "handname");
    if (c.now) {
      ASSERT_EQ(r.set_value(reg::kCurrentUser, "Velmora\\Show", "handname", reg::kRegSz, *c.now), 0);
    }
    if (c.key_gone) {
      ASSERT_EQ(r.delete_key(reg::kCurrentUser, "Velmora\\Show"), reg::kSuccess);
    }

    std::optional<reg::RawValue> seen;
    if (c.seen) seen = reg::RawValue{"", reg::kRegSz, *c.seen};
    // The third field of the seen entry names the key to look under. Where it is left out, as in
    // the test before this one, the value is looked for under the key being changed.
    EXPECT_EQ(r.change_values_if(reg::kCurrentUser, "RIRorividez", {{"handname", seen, c.key_spelled}}, {},
                                 {"currentcount"}),
              c.status);
    // The deletion of currentcount is the change being guarded, so the value is still there
    // exactly when the call was refused.
    EXPECT_EQ(this->value_exists(reg::kCurrentUser, "RIRorividez", "currentcount"), c.status != reg::kSuccess);
  }
}

TYPED_TEST(RegistrySemantics, CreateKeyMakesParentsAndKeepsAnExistingKey) {
  auto& r = this->r();
  ASSERT_EQ(r.set_value(reg::kCurrentUser, "Velmora", "clockopen", reg::kRegSz, std::string("True")), 0);
  // Creating an existing key under another spelling succeeds and leaves its values in place, as
  // the next read shows.
  EXPECT_EQ(r.create_key(reg::kCurrentUser, "VELMORA"), 0);
  EXPECT_EQ(this->api_read("Velmora", "clockopen"), std::make_pair(0, Value(std::string("True"))));
  EXPECT_EQ(r.create_key(reg::kCurrentUser, "a\\b\\c"), 0);
  for (const char* key : {"a", "a\\b", "a\\b\\c", "A\\B\\C\\"}) {
    EXPECT_EQ(r.open_key(reg::kCurrentUser, key), 0) << key;
  }
  // The segment c exists below a\b, but a key is found by its whole path and not by its last
  // segment.
  EXPECT_EQ(r.open_key(reg::kCurrentUser, "a\\c"), reg::kNotFound);
}

TYPED_TEST(RegistrySemantics, TypeCodesOtherThanTextAndDwordWriteNothingAndSucceed) {
  auto& r = this->r();
  ASSERT_EQ(r.set_value(reg::kCurrentUser, "Velmora", "kept", reg::kRegSz, std::string("old")), 0);
  // None of these is the text or DWORD code. set_value reports success for them without writing,
  // so a caller cannot take kSuccess as proof that something was stored; set_raw_value, in
  // contrast, does store other types.
  for (std::int32_t type : {0, 2, 3, 7, 11, -1}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(r.set_value(reg::kCurrentUser, "Velmora", "fresh", type, std::string("x")), reg::kSuccess);
    EXPECT_FALSE(this->value_exists(reg::kCurrentUser, "Velmora", "fresh"));
    // The same holds over an existing value: it is neither replaced nor removed.
    EXPECT_EQ(r.set_value(reg::kCurrentUser, "Velmora", "kept", type, std::string("new")), reg::kSuccess);
    EXPECT_EQ(this->api_read("Velmora", "kept"), std::make_pair(0, Value(std::string("old"))));
  }
}

TYPED_TEST(RegistrySemantics, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
  auto& r = this->r();
  ASSERT_EQ(r.set_value(reg::kCurrentUser, "Velmora", "HandMode", reg::kRegDword, 1), 0);
  EXPECT_EQ(this->api_read("VELMORA", "handmode"), std::make_pair(0, Value(1)));
  EXPECT_EQ(r.shell_read("hkey_current_user\\velmora\\HANDMODE"), Value(1));
  EXPECT_EQ(r.shell_read("hkcu\\VelMora\\handMODE"), Value(1));

  // Rewriting under another spelling replaces the value, keeping its name.
  ASSERT_EQ(r.set_value(reg::kCurrentUser, "velmora", "HANDMODE", reg::kRegDword, 2), 0);
  // The type name is matched without case as well, like the root, the key and the value name.
  ASSERT_TRUE(r.shell_write("HKCU\\VELMORA\\handmode", 3, "reg_dword"));
  std::vector<reg::RawValue> values;
  ASSERT_EQ(r.enum_values(reg::kCurrentUser, "Velmora", values), 0);
  // Three writes under three spellings have left a single value: it carries the name from the
  // first write and the number from the last.
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].name, "HandMode");
  EXPECT_EQ(this->api_read("Velmora", "handmode"), std::make_pair(0, Value(3)));

  // Keys likewise: one key, first spelling.
  ASSERT_TRUE(r.shell_write("HKCU\\SOFTWARE\\Kingsoft\\Office\\v", 1, "REG_DWORD"));
  ASSERT_TRUE(r.shell_write("HKCU\\Software\\kingsoft\\office\\w", 2, "REG_DWORD"));
  std::vector<std::string> keys;
  ASSERT_EQ(r.enum_subkeys(reg::kCurrentUser, "software", keys), 0);
  // The second write spelled both segments differently and still landed in the same keys, so
  // Software has one subkey under its first spelling.
  EXPECT_EQ(keys, std::vector<std::string>{"Kingsoft"});
  ASSERT_EQ(r.enum_values(reg::kCurrentUser, "software\\KINGSOFT\\office", values), 0);
  // Both v and w are found under the one key. The vector still held a value from the earlier
  // listing, so a count of 2 also shows that it was replaced.
  EXPECT_EQ(values.size(), 2u);

  // Only ASCII letters fold: other characters stay distinct names.
  ASSERT_EQ(r.set_value(reg::kCurrentUser, "Velmora", "Ä", reg::kRegSz, std::string("upper")), 0);
  EXPECT_EQ(this->api_read("Velmora", "ä").first, reg::kNotFound);
}

TYPED_TEST(RegistrySemantics, OtherStoredTypesReadAsMinusOneAndFailInTheShellPath) {
  auto& r = this->r();
  // A stored type and its bytes, with the status the API read gives for them.
  struct Case {
    std::int32_t type;
    std::string bytes;
    std::int32_t api_status;
  };
  // The last row has a supported type but eight bytes where a DWORD takes four, so it fails on its
  // size with a status of its own. The lengths given to the strings keep their inner and closing
  // NULs.
  const std::vector<Case> cases = {
      {3, std::string("\x01\x02\x00\xff", 4), reg::kUnsupportedType},   // binary
      {2, std::string("%HOME%\\x\0", 9), reg::kUnsupportedType},        // expandable text
      {7, std::string("a\0b\0\0", 5), reg::kUnsupportedType},           // list of texts
      {0, "", reg::kUnsupportedType},                                  // no type
      {reg::kRegDword, std::string(8, '\x01'), reg::kMoreData},        // DWORD too long
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // The raw write stores type and bytes as they are given, which is how a test gets values that
    // set_value would not write.
    ASSERT_EQ(r.set_raw_value(reg::kCurrentUser, "Velmora", "odd", c.type, c.bytes), 0);
    // The start value 42 has to survive, so a failed read cannot be mistaken for a stored number.
    EXPECT_EQ(this->api_read("Velmora", "odd", Value(42)), std::make_pair(c.api_status, Value(42)));
    EXPECT_EQ(r.shell_read("HKCU\\Velmora\\odd"), std::nullopt);
    reg::RawValue raw;
    ASSERT_EQ(r.query_raw_value(reg::kCurrentUser, "Velmora", "odd", raw), 0);
    // The raw read still gives back name, type and every byte, including those of the DWORD that
    // is too long.
    EXPECT_EQ(raw, (reg::RawValue{"odd", c.type, c.bytes}));
  }
}

TYPED_TEST(RegistrySemantics, StoredTextIsReadUpToItsFirstNul) {
  auto& r = this->r();
  // The length is counted in bytes: 6 for the two Chinese characters, 5 for .pptx, then a NUL, 4
  // for junk and a last NUL, 17 in all. A read should return the first 11.
  ASSERT_EQ(r.set_raw_value(reg::kCurrentUser, "Velmora", "pptname", reg::kRegSz,
                            std::string("讲稿.pptx\0junk\0", 17)), 0);
  EXPECT_EQ(this->api_read("Velmora", "pptname"), std::make_pair(0, Value(std::string("讲稿.pptx"))));
  EXPECT_EQ(r.shell_read("HKCU\\Velmora\\pptname"), Value(std::string("讲稿.pptx")));
}

TYPED_TEST(RegistrySemantics, FailingSwitchMakesEveryShellCallFailAndLeavesTheStoreAlone) {
  auto& r = this->r();
  ASSERT_TRUE(r.shell_available());
  ASSERT_EQ(r.set_value(reg::kCurrentUser, "Velmora", "handmode", reg::kRegDword, 1), 0);
  r.set_shell_failing(true);
  EXPECT_FALSE(r.shell_available());
  EXPECT_EQ(r.shell_read("HKCU\\Velmora\\handmode"), std::nullopt);
  EXPECT_FALSE(r.shell_write("HKCU\\Velmora\\handmode", 5, "REG_DWORD"));
  EXPECT_FALSE(r.shell_write("HKCU\\Fresh\\x", std::string("y"), "REG_SZ"));
  EXPECT_FALSE(r.shell_delete("HKCU\\Velmora\\handmode"));
  // Velmora has no subkeys here, so apart from the switch this key could be deleted; the open
  // further down shows that it was not.
  EXPECT_FALSE(r.shell_delete("HKCU\\Velmora\\"));
  // The store is as it was, and the API path still works.
  EXPECT_EQ(this->api_read("Velmora", "handmode"), std::make_pair(0, Value(1)));
  // The failed shell write did not even make its key.
  EXPECT_EQ(r.open_key(reg::kCurrentUser, "Fresh"), reg::kNotFound);
  EXPECT_EQ(r.open_key(reg::kCurrentUser, "Velmora"), 0);
  EXPECT_EQ(r.set_value(reg::kCurrentUser, "Velmora", "handmode", reg::kRegDword, 2), 0);

  r.set_shell_failing(false);
  EXPECT_TRUE(r.shell_available());
  // Reads the 2 that the API path wrote while the shell path was failing, so the switch blocks the
  // calls and does not set the shell path apart from the store.
  EXPECT_EQ(r.shell_read("HKCU\\Velmora\\handmode"), Value(2));
}

// What a caller's value becomes under each type, on both paths.
TYPED_TEST(RegistrySemantics, ValuesConvertToTheRequestedTypeOrNothingIsWritten) {
  // A value, the type it is asked to become, and what a later read should return.
  struct Case {
    Value value;
    std::int32_t type;
    std::optional<Value> stored;  // nullopt: not convertible
  };
  // A boolean becomes "True" or "False" as text and -1 or 0 as a DWORD, but the text "True" is no
  // number. Spaces around digits and a leading plus are accepted. 2147483647 is the largest DWORD
  // read as signed, so 2147483648 is refused and not wrapped.
  const std::vector<Case> cases = {
      {true, reg::kRegSz, Value(std::string("True"))},
      {false, reg::kRegSz, Value(std::string("False"))},
      {42, reg::kRegSz, Value(std::string("42"))},
      {-7, reg::kRegSz, Value(std::string("-7"))},
      {Value{}, reg::kRegSz, Value(std::string())},
      {std::string("12"), reg::kRegDword, Value(12)},
      {std::string(" -12 "), reg::kRegDword, Value(-12)},
      {std::string("+5"), reg::kRegDword, Value(5)},
      {std::string("2147483647"), reg::kRegDword, Value(INT32_MAX)},
      {true, reg::kRegDword, Value(-1)},
      {false, reg::kRegDword, Value(0)},
      {Value{}, reg::kRegDword, Value(0)},
      {std::string("abc"), reg::kRegDword, std::nullopt},
      {std::string(""), reg::kRegDword, std::nullopt},
      {std::string("12abc"), reg::kRegDword, std::nullopt},
      {std::string("1.5"), reg::kRegDword, std::nullopt},
      {std::string("2147483648"), reg::kRegDword, std::nullopt},
      {std::string("True"), reg::kRegDword, std::nullopt},
  };
  auto& r = this->r();
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets a key of its own, Conv1, Conv2 and so on, so that its absence can show that a
    // failed write made nothing.
    const std::string key = "Conv" + std::to_string(++n);
    const char* type_name = c.type == reg::kRegSz ? "REG_SZ" : "REG_DWORD";
    SCOPED_TRACE(key);

    // Shell path: a failed conversion writes nothing, not even the key.
    const bool ok = r.shell_write("HKCU\\" + key + "\\v", c.value, type_name);
    EXPECT_EQ(ok, c.stored.has_value());
    if (c.stored) {
      EXPECT_EQ(this->api_read(key, "v"), std::make_pair(0, *c.stored));
    } else {
      // Holds only if the conversion is done before the key is made.
      EXPECT_EQ(r.open_key(reg::kCurrentUser, key), reg::kNotFound);
    }

    // API path under an existing key holding an older value.
    ASSERT_EQ(r.set_value(reg::kCurrentUser, "Velmora", "v", reg::kRegSz, std::string("old")), 0);
    const std::int32_t s = r.set_value(reg::kCurrentUser, "Velmora", "v", c.type, c.value);
    if (c.stored) {
      EXPECT_EQ(s, reg::kSuccess);
      EXPECT_EQ(this->api_read("Velmora", "v"), std::make_pair(0, *c.stored));
    } else {
      // Here a failed conversion is reported as kInvalidData, unlike an unsupported type code,
      // which set_value passes over with success. The older value stays either way.
      EXPECT_EQ(s, reg::kInvalidData);
      EXPECT_EQ(this->api_read("Velmora", "v"), std::make_pair(0, Value(std::string("old"))));
    }
  }
  // Only the two type names are known to the shell path.
  for (const char* type : {"REG_BINARY", "REG_EXPAND_SZ", "", "SZ"}) {
    // An unknown type name fails in the shell path, while the API path reports success for the
    // matching type codes, such as 3, without writing.
    EXPECT_FALSE(r.shell_write("HKCU\\Velmora\\t", std::string("1"), type)) << type;
  }
  EXPECT_FALSE(this->value_exists(reg::kCurrentUser, "Velmora", "t"));
}

TYPED_TEST(RegistrySemantics, DeletesRemoveValuesOnlyAndTheShellPathFailsOnMissingOnes) {
  auto& r = this->r();
  ASSERT_EQ(r.create_key(reg::kCurrentUser, "Velmora\\Sub"), 0);
  ASSERT_EQ(r.set_value(reg::kCurrentUser, "Velmora", "a", reg::kRegSz, std::string("1")), 0);
  ASSERT_EQ(r.set_value(reg::kCurrentUser, "Velmora", "b", reg::kRegSz, std::string("2")), 0);

  EXPECT_TRUE(r.shell_delete("HKCU\\Velmora\\A"));
  EXPECT_FALSE(this->value_exists(reg::kCurrentUser, "Velmora", "a"));
  EXPECT_FALSE(r.shell_delete("HKCU\\Velmora\\a"));          // already gone
  EXPECT_FALSE(r.shell_delete("HKCU\\Nowhere\\a"));          // missing key
  // Without a closing backslash the last segment is a value name, so this looks for a value called
  // Sub and finds none, although a key of that name exists.
  EXPECT_FALSE(r.shell_delete("HKCU\\Velmora\\Sub"));        // a key, not a value
  EXPECT_EQ(r.open_key(reg::kCurrentUser, "Velmora\\Sub"), 0);

  EXPECT_EQ(r.delete_value(reg::kCurrentUser, "Velmora", "B"), 0);
  EXPECT_FALSE(this->value_exists(reg::kCurrentUser, "Velmora", "b"));
  // The two paths differ here: the API delete takes a missing value as done and fails only for a
  // missing key, whereas the shell delete above fails for both.
  EXPECT_EQ(r.delete_value(reg::kCurrentUser, "Velmora", "b"), 0);  // missing value: no error
  EXPECT_EQ(r.delete_value(reg::kCurrentUser, "Nowhere", "b"), reg::kNotFound);
  // Sub is taken as a value name here too. There is no such value, so the call succeeds and the
  // key stays.
  EXPECT_EQ(r.delete_value(reg::kCurrentUser, "Velmora", "Sub"), 0);
  EXPECT_EQ(r.open_key(reg::kCurrentUser, "Velmora\\Sub"), 0);  // never deletes a key
  EXPECT_EQ(r.open_key(reg::kCurrentUser, "Nowhere"), reg::kNotFound);
}

TYPED_TEST(RegistrySemantics, KeysAreDeletedOnlyWithoutSubkeysAndTakeTheirValuesAlong) {
  auto& r = this->r();
  const std::string key = "Software\\Microsoft\\Office\\16.0\\PowerPoint\\Resiliency\\DisabledItems";
  ASSERT_EQ(r.create_key(reg::kCurrentUser, key), 0);
  ASSERT_EQ(r.set_value(reg::kCurrentUser, key, "item", reg::kRegSz, std::string("x")), 0);

  // PowerPoint still holds Resiliency, so the delete is refused as a whole and the lowest key
  // survives, as the next line checks.
  EXPECT_EQ(r.delete_key(reg::kCurrentUser, "Software\\Microsoft\\Office\\16.0\\PowerPoint"),
            reg::kAccessDenied);
  EXPECT_EQ(r.open_key(reg::kCurrentUser, key), 0);
  EXPECT_EQ(r.delete_key(reg::kCurrentUser, key + "\\"), 0);  // a closing "\" names the same key
  EXPECT_EQ(r.open_key(reg::kCurrentUser, key), reg::kNotFound);
  // Deleting a key leaves its parents, even one that has become empty.
  EXPECT_EQ(r.open_key(reg::kCurrentUser, "Software\\Microsoft\\Office\\16.0\\PowerPoint\\Resiliency"), 0);
  EXPECT_EQ(r.delete_key(reg::kCurrentUser, key), reg::kNotFound);
  // The empty path means the root itself, which cannot be deleted.
  EXPECT_EQ(r.delete_key(reg::kCurrentUser, ""), reg::kAccessDenied);
  // A key made again starts empty.
  ASSERT_EQ(r.create_key(reg::kCurrentUser, key), 0);
  // The value went with the deleted key; had its data been left behind in the store, it would turn
  // up again under the key made anew.
  EXPECT_FALSE(this->value_exists(reg::kCurrentUser, key, "item"));

  // The shell path names a key by a closing "\".
  EXPECT_FALSE(r.shell_delete("HKCU\\Software\\Microsoft\\Office\\16.0\\PowerPoint\\Resiliency\\"));
  EXPECT_TRUE(r.shell_delete("HKCU\\" + key + "\\"));
  // The second delete fails because the key is already gone; the next one fails because it names a
  // bare root.
  EXPECT_FALSE(r.shell_delete("HKCU\\" + key + "\\"));
  EXPECT_FALSE(r.shell_delete("HKCU\\"));
  EXPECT_EQ(r.open_key(reg::kCurrentUser, "Software"), 0);
}

TYPED_TEST(RegistrySemantics, AClosingBackslashInTheShellPathNamesTheDefaultValue) {
  auto& r = this->r();
  ASSERT_TRUE(r.shell_write("HKCR\\Excel.Sheet\\CurVer\\", std::string("Excel.Sheet.12"), "REG_SZ"));
  EXPECT_EQ(r.shell_read("HKEY_CLASSES_ROOT\\Excel.Sheet\\CurVer\\"), Value(std::string("Excel.Sheet.12")));
  Value v;
  // The default value is simply the one with an empty name, so the API path reaches it by passing
  // "".
  EXPECT_EQ(r.query_value(reg::kClassesRoot, "Excel.Sheet\\CurVer", "", v), 0);
  EXPECT_EQ(v, Value(std::string("Excel.Sheet.12")));
  // This key exists only because it was made as the parent of CurVer, so nothing has given it a
  // default value.
  EXPECT_EQ(r.shell_read("HKCR\\Excel.Sheet\\"), std::nullopt);  // key without a default value
}

TYPED_TEST(RegistrySemantics, EnumerationIsOrderedByFoldedName) {
  auto& r = this->r();
  // Created out of order on purpose. "a\deeper" goes below the existing A, so it adds no second
  // entry and does not change the spelling.
  for (const char* k : {"b", "A", "c", "B2", "a\\deeper"}) ASSERT_EQ(r.create_key(reg::kCurrentUser, std::string("Velmora\\") + k), 0);
  for (const char* n : {"zeta", "Alpha", "beta", ""}) {
    ASSERT_EQ(r.set_value(reg::kCurrentUser, "Velmora", n, reg::kRegSz, std::string(n)), 0);
  }
  std::vector<std::string> keys;
  ASSERT_EQ(r.enum_subkeys(reg::kCurrentUser, "Velmora", keys), 0);
  // The order compares folded names but the listing shows the original spelling: "b" comes before
  // "b2" and "a" before both, though B2 and A are upper case.
  EXPECT_EQ(keys, (std::vector<std::string>{"A", "b", "B2", "c"}));
  std::vector<reg::RawValue> values;
  ASSERT_EQ(r.enum_values(reg::kCurrentUser, "Velmora", values), 0);
  std::vector<std::string> names;
  for (const auto& v : values) names.push_back(v.name);
  // The default value has the empty name and so sorts first.
  EXPECT_EQ(names, (std::vector<std::string>{"", "Alpha", "beta", "zeta"}));

  keys = {"untouched"};
  EXPECT_EQ(r.enum_subkeys(reg::kCurrentUser, "Nowhere", keys), reg::kNotFound);
  // A failed listing leaves the vector alone, whereas a successful one replaces what it held.
  EXPECT_EQ(keys, std::vector<std::string>{"untouched"});
  EXPECT_EQ(r.enum_values(reg::kCurrentUser, "Nowhere", values), reg::kNotFound);
}

TYPED_TEST(RegistrySemantics, SubkeysAreWalkedByIndexInTheListingOrderAsTheTreeChanges) {
  auto& r = this->r();
  const std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
  // A very long subkey name, 255 characters, to see that a walk returns it whole.
  const std::string longest(255, 'z');
  // Every subkey by index until the walk fails; that failure must be the end.
  auto walk = [&](reg::Root root, const std::string& path) {
    std::vector<std::string> names;
    std::string name;
    std::uint32_t index = 0;
    std::int32_t status;
    // The walk asks for index 0, 1, 2 and so on until a call fails. The status is kept so that the
    // check after the loop can tell reaching the end from any other failure.
    while ((status = r.enum_subkey(root, path, index, name)) == reg::kSuccess) {
      names.push_back(name);
      ++index;
    }
    EXPECT_EQ(status, reg::kNoMoreItems) << path << " at " << index;
    return names;
  };
  auto make = [&](const std::string& name) {
    ASSERT_EQ(r.create_key(reg::kCurrentUser, uninstall + "\\" + name), 0) << name;
  };
  auto drop = [&](const std::string& name) {
    ASSERT_EQ(r.delete_key(reg::kCurrentUser, uninstall + "\\" + name), 0) << name;
  };
  // One change to the subkeys and the full listing expected after it.
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> expected;  // by folded name, bytewise: ASCII before "{", UTF-8 last
  };
  // Each step builds on the keys the steps before it left, so their order matters. In the first
  // listing zorvia comes before the run of z because "o" is below "z", and "{" is the byte right
  // after "z".
  const std::vector<Step> steps = {
      {"created out of order",
       [&] {
         for (const std::string& k : {std::string("b"), std::string("计时"), std::string("{GUID-1}"),
                                      std::string("A"), longest, std::string("Zorvia计时"), std::string("B2"),
                                      std::string("a\\deeper")}) {
           make(k);
         }
       },
       {"A", "b", "B2", "Zorvia计时", longest, "{GUID-1}", "计时"}},
      {"a key that still has a subkey stays",
       [&] { EXPECT_EQ(r.delete_key(reg::kCurrentUser, uninstall + "\\a"), reg::kAccessDenied); },
       {"A", "b", "B2", "Zorvia计时", longest, "{GUID-1}", "计时"}},
      {"deleting moves the later ones up",
       [&] {
         // This has to go before its parent, because a key with a subkey is refused, as the step
         // above shows. It is also spelled in other case than it was made.
         drop("A\\DEEPER");
         drop("a");
         drop("b2");
       },
       {"b", "Zorvia计时", longest, "{GUID-1}", "计时"}},
      {"a new first key moves the rest down", [&] { make("0"); },
       {"0", "b", "Zorvia计时", longest, "{GUID-1}", "计时"}},
      {"a name made again keeps its new spelling", [&] { make("A"); },
       {"0", "A", "b", "Zorvia计时", longest, "{GUID-1}", "计时"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    // The walk by index and the whole listing are checked against the same expectation, so the two
    // ways of reading cannot drift apart in order or content.
    EXPECT_EQ(walk(reg::kCurrentUser, uninstall), step.expected);
    std::vector<std::string> listed;
    ASSERT_EQ(r.enum_subkeys(reg::kCurrentUser, uninstall, listed), 0);
    EXPECT_EQ(listed, step.expected);
  }

  // The roots' own subkeys, each root apart.
  ASSERT_EQ(r.create_key(reg::kClassesRoot, "Excel.Sheet"), 0);
  // An empty path stands for the root itself. Velmora comes from the fixture and Software from the
  // keys made above.
  EXPECT_EQ(walk(reg::kCurrentUser, ""), (std::vector<std::string>{"Software", "Velmora"}));
  EXPECT_EQ(walk(reg::kClassesRoot, ""), std::vector<std::string>{"Excel.Sheet"});
  EXPECT_EQ(walk(reg::kLocalMachine, ""), std::vector<std::string>{});

  // Failures leave the name alone.
  std::string name = "untouched";
  EXPECT_EQ(r.enum_subkey(reg::kCurrentUser, "Velmora", 0, name), reg::kNoMoreItems);
  // Seven subkeys are left, at index 0 to 6, so 7 is the first index past the end. The largest
  // possible index in the next line must end the same way and not wrap round.
  EXPECT_EQ(r.enum_subkey(reg::kCurrentUser, uninstall, 7, name), reg::kNoMoreItems);
  EXPECT_EQ(r.enum_subkey(reg::kCurrentUser, uninstall, UINT32_MAX, name), reg::kNoMoreItems);
  EXPECT_EQ(r.enum_subkey(reg::kCurrentUser, "Nowhere", 0, name), reg::kNotFound);
  EXPECT_EQ(r.enum_subkey(0x80000003u, "", 0, name), reg::kInvalidHandle);
  EXPECT_EQ(name, "untouched");
  // Index 6 is the last of the seven, the one whose UTF-8 bytes sort after all ASCII names.
  EXPECT_EQ(r.enum_subkey(reg::kCurrentUser, uninstall + "\\", 6, name), 0);  // a closing "\" names the same key
  EXPECT_EQ(name, "计时");
}

// A store that refuses every change: each failed delete, key creation and
// write changes nothing and is told once a value or key, by either path,
// with the store and the cause, until a change of it goes through again.
TYPED_TEST(RegistrySemantics, FailedChangesAreToldOnceEachUntilTheyGoThrough) {
  auto& r = this->r();
  // Local to this test while the registry belongs to the fixture and outlives it, which is why the
  // log is detached again at the end.
  platform::log::MemoryLog log;
  r.set_failure_log(&log);
  ASSERT_EQ(r.create_key(reg::kCurrentUser, "Velmora\\Old"), reg::kSuccess);
  ASSERT_EQ(r.set_value(reg::kCurrentUser, "Velmora", "clockopen", reg::kRegSz, std::string("1")), reg::kSuccess);
  // A change to try, and the line its first failure should give. An empty line means that an
  // earlier case has already told the failure of the same value or key.
  struct Case {
    const char* what;
    std::function<bool(reg::Registry&)> change;  // true when it went through
    std::string line;                            // the start of its line
  };
  // The order counts: the expected lines are gathered from it, and each shell case has to follow
  // the API case whose failure it repeats.
  const Case cases[] = {
      {"a value deleted",
       [](reg::Registry& x) { return x.delete_value(reg::kCurrentUser, "Velmora", "clockopen") == reg::kSuccess; },
       "registry delete failed: HKEY_CURRENT_USER\\Velmora\\clockopen in "},
      {"the same value by the shell path", [](reg::Registry& x) { return x.shell_delete("HKCU\\Velmora\\ClockOpen"); },
       ""},
      {"a key made", [](reg::Registry& x) { return x.create_key(reg::kCurrentUser, "Velmora\\New") == reg::kSuccess; },
       "registry key creation failed: HKEY_CURRENT_USER\\Velmora\\New in "},
      {"a key deleted", [](reg::Registry& x) { return x.delete_key(reg::kCurrentUser, "Velmora\\Old") == reg::kSuccess; },
       "registry key delete failed: HKEY_CURRENT_USER\\Velmora\\Old in "},
      {"the same key by the shell path", [](reg::Registry& x) { return x.shell_delete("HKCU\\Velmora\\Old\\"); }, ""},
      {"a batch",
       [](reg::Registry& x) {
         return x.set_values(reg::kCurrentUser, "Velmora", {{"a", reg::kRegSz, std::string("1")}, {"b", reg::kRegDword, 2}}) ==
                reg::kSuccess;
       },
       "registry write failed: HKEY_CURRENT_USER\\Velmora (a, b) in "},
  };
  r.set_writes_failing(true);
  // Six changes over three rounds make 18 failures, but only the four with a line of their own may
  // be told.
  for (int round = 0; round < 3; ++round) {
    for (const Case& c : cases) EXPECT_FALSE(c.change(r)) << c.what;
  }
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    if (!c.line.empty()) expected.push_back(c.line);
  }
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // rfind with start 0 can match only at the beginning, so this tests for a prefix; the rest of
    // the line names the store, which differs between the backends.
    EXPECT_EQ(lines[i].text.rfind(expected[i], 0), 0u) << lines[i].text;
    EXPECT_NE(lines[i].text.find(": writes are switched off"), std::string::npos) << lines[i].text;
  }
  // Nothing changed.
  EXPECT_TRUE(this->value_exists(reg::kCurrentUser, "Velmora", "clockopen"));
  EXPECT_EQ(r.open_key(reg::kCurrentUser, "Velmora\\Old"), reg::kSuccess);
  EXPECT_NE(r.open_key(reg::kCurrentUser, "Velmora\\New"), reg::kSuccess);

  // Once a change goes through, the count of its failures is told and its
  // next failure is told again; the others stay told.
  r.set_writes_failing(false);
  // A write that goes through ends the run of failed deletes for this value, since the count is
  // kept for the value and not for the kind of call.
  ASSERT_EQ(r.set_value(reg::kCurrentUser, "Velmora", "clockopen", reg::kRegSz, std::string("2")), reg::kSuccess);
  r.set_writes_failing(true);
  for (const Case& c : cases) EXPECT_FALSE(c.change(r)) << c.what;
  const std::string more = " after its first line: writes are switched off";
  auto after = log.lines();
  // Two more lines: the count of the run that ended, and a first line again for the next failed
  // delete of clockopen. The other failures were already told and stay silent.
  ASSERT_EQ(after.size(), expected.size() + 2);
  // Two cases delete this value, so three rounds gave 6 failures; the first was told and 5
  // remained. The counted line has the folded path, while the first line has the path as the
  // caller spelled it.
  EXPECT_EQ(after[expected.size()].text,
            "registry delete of value HKEY_CURRENT_USER\\velmora\\clockopen failed 5 more times" + more);
  EXPECT_EQ(after.back().text.rfind(expected[0], 0), 0u);
  r.set_writes_failing(false);

  // The failures that never went through are counted when the program ends.
  log.clear();
  // The counts outlast the clearing of the lines before this call, so write_repeats can still
  // report them.
  log.write_repeats();
  std::vector<std::string> counts;
  for (const auto& line : log.lines()) counts.push_back(line.text);
  // There were four rounds in all. The new key failed 4 times, 1 told and 3 left; the old key has
  // two cases, so 8 failures and 7 left; clockopen started again after its success, so 2 and 1
  // left; the batch 4 and 3 left.
  EXPECT_EQ(counts, (std::vector<std::string>{
                        "registry creation of key HKEY_CURRENT_USER\\velmora\\new failed 3 more times" + more,
                        "registry delete of key HKEY_CURRENT_USER\\velmora\\old failed 7 more times" + more,
                        "registry delete of value HKEY_CURRENT_USER\\velmora\\clockopen failed 1 more time" + more,
                        "registry write of values HKEY_CURRENT_USER\\velmora (a, b) failed 3 more times" + more,
                    }));
  // The registry must stop pointing at the log before the log goes out of scope.
  r.set_failure_log(nullptr);
}

TYPED_TEST(RegistrySemantics, RootsAreSeparateAndUnknownRootsAreRefused) {
  auto& r = this->r();
  const std::string key = "Software\\Microsoft\\Office\\PowerPoint\\Addins\\Quorin.Quorin32";
  // The same path is written under two roots with different numbers, 3 and 0, so a mix-up of the
  // roots would show in the reads below.
  ASSERT_TRUE(r.shell_write("HKEY_LOCAL_MACHINE\\" + key + "\\LoadBehavior", 3, "REG_DWORD"));
  ASSERT_TRUE(r.shell_write("HKCU\\" + key + "\\LoadBehavior", 0, "REG_DWORD"));
  Value v;
  ASSERT_EQ(r.query_value(reg::kLocalMachine, key, "LoadBehavior", v), 0);
  EXPECT_EQ(v, Value(3));
  EXPECT_EQ(r.shell_read("HKLM\\" + key + "\\loadbehavior"), Value(3));
  EXPECT_EQ(r.shell_read("HKCU\\" + key + "\\loadbehavior"), Value(0));
  EXPECT_EQ(r.open_key(reg::kClassesRoot, "Software"), reg::kNotFound);

  // Not one of the three roots used here, so every call refuses it with kInvalidHandle, a status
  // apart from that of a missing key.
  const reg::Root bogus = 0x80000003u;
  EXPECT_EQ(r.create_key(bogus, "x"), reg::kInvalidHandle);
  EXPECT_EQ(r.set_value(bogus, "", "x", reg::kRegSz, std::string("y")), reg::kInvalidHandle);
  EXPECT_EQ(r.query_value(bogus, "", "x", v), reg::kInvalidHandle);
  // An unknown root, no root, nothing at all, a root without a value name, and a first segment
  // that merely begins like a root. The last shows that the whole segment has to match.
  for (const char* path : {"HKEY_USERS\\x\\y", "Velmora\\handmode", "", "HKCU", "HKCUX\\a"}) {
    EXPECT_EQ(r.shell_read(path), std::nullopt) << path;
    EXPECT_FALSE(r.shell_write(path, 1, "REG_DWORD")) << path;
    EXPECT_FALSE(r.shell_delete(path)) << path;
  }
}

// A key's segments as spelled, and its folded path and its parent's, which
// the store and its cache look keys up by.
TEST(RegistryNames, KeyPathsFoldTheirSegments) {
  // A path as given, and the three forms that KeyPath derives from it.
  struct Case {
    const char* path;
    std::vector<std::string> names;
    const char* folded;
    const char* parent_folded;
  };
  // Empty segments are dropped, so leading, doubled and closing backslashes make no difference:
  // the fifth row still gives three names. Folding touches ASCII letters alone, which turns KEY
  // into key and leaves Ü as it is.
  const Case cases[] = {
      {"", {}, "", ""},
      {"\\\\", {}, "", ""},
      {"Velmora", {"Velmora"}, "velmora", ""},
      {"Software\\RIRorividez", {"Software", "RIRorividez"}, "software\\rirorividez", "software"},
      {"\\A\\\\b\\C_9\\", {"A", "b", "C_9"}, "a\\b\\c_9", "a\\b"},
      {"Ünï\\KEY", {"Ünï", "KEY"}, "Ünï\\key", "Ünï"},
  };
  for (const Case& c : cases) {
    const auto key = reg::detail::KeyPath::from(c.path);
    EXPECT_EQ(key.names, c.names) << c.path;
    EXPECT_EQ(key.folded, c.folded) << c.path;
    EXPECT_EQ(key.parent_folded, c.parent_folded) << c.path;
    // A path without any segments is the root, whether it was empty or made of backslashes only.
    EXPECT_EQ(key.is_root(), c.names.empty()) << c.path;
  }
}

TEST(RegistryNames, RootsAndKeyPathsParse) {
  // A full key path, and the root and remaining path it should split into; without a root the
  // parse should give nothing.
  struct Case {
    const char* text;
    std::optional<reg::Root> root;
    const char* path;
  };
  // Just the root segment is taken off, and the rest keeps its spelling. A bare root such as HKLM
  // is a valid key path with an empty rest, although the shell calls refuse it for want of a value
  // name.
  const Case cases[] = {
      {"HKEY_CURRENT_USER\\Velmora", reg::kCurrentUser, "Velmora"},
      {"hkcu\\Software\\RIRorividez", reg::kCurrentUser, "Software\\RIRorividez"},
      {"HKLM", reg::kLocalMachine, ""},
      {"HKEY_LOCAL_MACHINE\\SOFTWARE", reg::kLocalMachine, "SOFTWARE"},
      {"HKCR\\Excel.Sheet\\CurVer", reg::kClassesRoot, "Excel.Sheet\\CurVer"},
      {"HKEY_USERS\\x", std::nullopt, ""},
      {"Velmora", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    auto ref = reg::parse_key_path(c.text);
    // Fatal on a mismatch, because the lines below read c.root whenever ref is set and would
    // otherwise read an empty optional.
    ASSERT_EQ(ref.has_value(), c.root.has_value()) << c.text;
    if (ref) {
      EXPECT_EQ(ref->root, *c.root) << c.text;
      EXPECT_EQ(ref->path, c.path) << c.text;
    }
  }
  EXPECT_EQ(reg::root_name(reg::kCurrentUser), "HKEY_CURRENT_USER");
  // An unknown root gives an empty name and no error.
  EXPECT_EQ(reg::root_name(0x12345u), "");
}

}  // namespace
