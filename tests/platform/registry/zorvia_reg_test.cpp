// The command-line registry editor, run as its own process on a store file.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "tests/platform/registry/test_support.h"

namespace reg = platform::registry;
using reg::Value;

namespace {

// Everything in the store, one line per key and value, in enumeration order.
void walk(reg::Registry& r, reg::Root root, const std::string& path, std::vector<std::string>& out) {
  std::vector<reg::RawValue> values;
  std::vector<std::string> subkeys;
  // A failed ASSERT records the failure and returns from this call only; the callers further up
  // carry on with a shorter list.
  ASSERT_EQ(r.enum_values(root, path, values), 0);
  ASSERT_EQ(r.enum_subkeys(root, path, subkeys), 0);
  // The key gets a line of its own before its values, so an added or removed key shows up even
  // when it holds no values.
  out.push_back(std::to_string(root) + "\\" + path);
  for (const auto& v : values) out.push_back("  " + v.name + "=" + std::to_string(v.type) + ":" + v.data);
  // A child of the root must not get a leading backslash: from "" the walk goes to "Velmora", then
  // to "Velmora\Sub".
  for (const auto& s : subkeys) walk(r, root, path.empty() ? s : path + "\\" + s, out);
}

std::vector<std::string> snapshot(reg::Registry& r) {
  std::vector<std::string> out;
  for (reg::Root root : {reg::kClassesRoot, reg::kCurrentUser, reg::kLocalMachine}) walk(r, root, "", out);
  return out;
}

// Each test works on a store file in its own temporary folder. The fixture keeps the store open
// through r_ while the tool opens the same file from another process, so what r_ reads after a run
// is what the tool really wrote.
class ZorviaReg : public ::testing::Test {
 public:
  void SetUp() override { seed(); }

  // Kept apart from SetUp because the table test calls it again after wiping the folder. The
  // values cover a plain number, text with a space and non-ASCII characters, and a negative
  // number.
  void seed() {
    std::string error;
    r_ = reg::make_native_registry(file_, &error);
    ASSERT_TRUE(r_) << error;
    // Creating the subkey creates Velmora as well, which the set_value calls below write to.
    ASSERT_EQ(r_->create_key(reg::kCurrentUser, "Velmora\\Sub"), 0);
    ASSERT_EQ(r_->set_value(reg::kCurrentUser, "Velmora", "handmode", reg::kRegDword, 1), 0);
    ASSERT_EQ(r_->set_value(reg::kCurrentUser, "Velmora", "Name", reg::kRegSz, std::string("计时 器")), 0);
    ASSERT_EQ(r_->set_value(reg::kCurrentUser, "Velmora", "neg", reg::kRegDword, -1), 0);
  }

  // Puts the program path in front of the arguments and points the child at this fixture's store
  // through the environment, so a real store is left alone.
  registry_test::ProcessResult tool(std::vector<std::string> args) {
    args.insert(args.begin(), ZORVIA_REG_TOOL);
    return registry_test::run_process(args, {{"ZORVIA_REGISTRY", file_.string()}});
  }

  // Any nonzero code becomes nullopt, so a missing key and a missing value look the same to the
  // caller.
  std::optional<Value> read(reg::Root root, const std::string& path, const std::string& name) {
    Value v;
    if (r_->query_value(root, path, name, v) != 0) return std::nullopt;
    return v;
  }

  // The order of these members matters: file_ is built from dir_, and destruction runs backwards,
  // so r_ lets go of the store before the folder object goes.
  registry_test::TempDir dir_;
  std::filesystem::path file_ = dir_.path() / "registry.db";
  std::unique_ptr<reg::Registry> r_;
};

constexpr const char* kDone = "The operation completed successfully.\n";

// Runs each row as a separate process against a freshly seeded store, then checks exit code,
// stdout, stderr and the store itself. Rows do not build on one another, so they can be added or
// reordered freely.
TEST_F(ZorviaReg, CommandLinesGiveTheirOutputAndStoreEffect) {
  using Check = std::function<void(ZorviaReg&)>;
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::optional<std::string> out;  // exact stdout; errors must print nothing there
    std::string err;                 // part of the one stderr line ("" when none expected)
    Check effect;                    // nullptr: the store must be unchanged
  };
  // DWORD input is unsigned but reads back as signed 32-bit: 0x80000000 gives INT32_MIN and
  // 4294967295 gives -1, while 4294967296, one past the 32-bit range, must be refused. Names match
  // without regard to case, and query prints a value's stored spelling but the key path as typed,
  // with the root written out in full.
  const std::vector<Case> cases = {
      // query
      {{"query", "HKEY_CURRENT_USER\\Velmora", "/v", "handmode"}, 0,
       "HKEY_CURRENT_USER\\Velmora\n    handmode    REG_DWORD    0x1\n", "", nullptr},
      {{"QUERY", "hkcu\\velmora", "/V", "name"}, 0,
       "HKEY_CURRENT_USER\\velmora\n    Name    REG_SZ    计时 器\n", "", nullptr},
      {{"query", "HKCU\\Velmora", "/v", "neg"}, 0,
       "HKEY_CURRENT_USER\\Velmora\n    neg    REG_DWORD    0xffffffff\n", "", nullptr},
      {{"query", "HKCU\\Velmora"}, 0,
       "HKEY_CURRENT_USER\\Velmora\n"
       "    handmode    REG_DWORD    0x1\n"
       "    Name    REG_SZ    计时 器\n"
       "    neg    REG_DWORD    0xffffffff\n"
       "\n"
       "HKEY_CURRENT_USER\\Velmora\\Sub\n",
       "", nullptr},
      {{"query", "HKCU\\Velmora\\Sub"}, 0, "HKEY_CURRENT_USER\\Velmora\\Sub\n", "", nullptr},
      {{"query", "HKCU\\Velmora", "/v", "missing"}, 1, "", "not found", nullptr},
      {{"query", "HKCU\\Nowhere"}, 1, "", "not found", nullptr},
      {{"query", "HKEY_USERS\\Velmora"}, 1, "", "Invalid key", nullptr},
      {{"query", "HKCU\\Velmora", "/f"}, 1, "", "Invalid option", nullptr},
      {{"query", "HKCU\\Velmora", "/v"}, 1, "", "needs a value", nullptr},

      // add
      {{"add", "HKCU\\Velmora", "/v", "greeting", "/t", "REG_SZ", "/d", "你好，世界", "/f"}, 0, kDone, "",
       [](ZorviaReg& t) {
         EXPECT_EQ(t.read(reg::kCurrentUser, "Velmora", "greeting"), Value(std::string("你好，世界")));
       }},
      {{"add", "HKCU\\New\\Deep", "/v", "n", "/t", "REG_DWORD", "/d", "0x80000000", "/f"}, 0, kDone, "",
       [](ZorviaReg& t) { EXPECT_EQ(t.read(reg::kCurrentUser, "New\\Deep", "n"), Value(INT32_MIN)); }},
      {{"add", "HKCU\\Velmora", "/v", "pos", "/t", "reg_dword", "/d", "-100"}, 0, kDone, "",
       [](ZorviaReg& t) { EXPECT_EQ(t.read(reg::kCurrentUser, "Velmora", "pos"), Value(-100)); }},
      {{"add", "HKCU\\Velmora", "/v", "big", "/t", "REG_DWORD", "/d", "4294967295", "/f"}, 0, kDone, "",
       [](ZorviaReg& t) { EXPECT_EQ(t.read(reg::kCurrentUser, "Velmora", "big"), Value(-1)); }},
      {{"add", "HKCU\\Velmora", "/v", "empty"}, 0, kDone, "",
       [](ZorviaReg& t) { EXPECT_EQ(t.read(reg::kCurrentUser, "Velmora", "empty"), Value(std::string())); }},
      {{"add", "HKCU\\Velmora", "/v", "HANDMODE", "/t", "REG_DWORD", "/d", "5", "/f"}, 0, kDone, "",
       [](ZorviaReg& t) {
         // Writing to HANDMODE must update the existing handmode value, not add a second one.
         EXPECT_EQ(t.read(reg::kCurrentUser, "Velmora", "handmode"), Value(5));
         std::vector<reg::RawValue> values;
         ASSERT_EQ(t.r_->enum_values(reg::kCurrentUser, "Velmora", values), 0);
         // The stored spelling survives the write. handmode is first in the enumeration, so index
         // 0 is the entry to look at.
         EXPECT_EQ(values.at(0).name, "handmode");
       }},
      {{"add", "HKLM\\Software\\Test", "/v", "a", "/d", "b", "/f"}, 0, kDone, "",
       [](ZorviaReg& t) {
         EXPECT_EQ(t.read(reg::kLocalMachine, "Software\\Test", "a"), Value(std::string("b")));
         // The same path under the other root must still be absent, which shows that HKLM was not
         // mapped onto HKCU.
         EXPECT_EQ(t.r_->open_key(reg::kCurrentUser, "Software"), reg::kNotFound);
       }},
      {{"add", "HKCU\\KeyOnly\\Child"}, 0, kDone, "",
       [](ZorviaReg& t) { EXPECT_EQ(t.r_->open_key(reg::kCurrentUser, "KeyOnly\\Child"), 0); }},
      // add: bad input changes nothing
      {{"add", "HKCU\\Velmora", "/v", "handmode", "/t", "REG_DWORD", "/d", "5"}, 1, "", "/f", nullptr},
      {{"add", "HKCU\\New", "/v", "x", "/t", "REG_BINARY", "/d", "01", "/f"}, 1, "", "Invalid type", nullptr},
      {{"add", "HKCU\\New", "/v", "x", "/t", "REG_DWORD", "/d", "abc", "/f"}, 1, "", "REG_DWORD", nullptr},
      {{"add", "HKCU\\New", "/v", "x", "/t", "REG_DWORD", "/d", "12abc", "/f"}, 1, "", "REG_DWORD", nullptr},
      {{"add", "HKCU\\New", "/v", "x", "/t", "REG_DWORD", "/d", "4294967296", "/f"}, 1, "", "REG_DWORD", nullptr},
      {{"add", "HKCU\\New", "/v", "x", "/t", "REG_DWORD", "/d", "0x100000000", "/f"}, 1, "", "REG_DWORD", nullptr},
      {{"add", "HKCU\\New", "/v", "x", "/t", "REG_DWORD", "/d", "0x0x9C", "/f"}, 1, "", "REG_DWORD", nullptr},
      {{"add", "HKCU\\New", "/v", "x", "/t", "REG_DWORD", "/d", "0x-5", "/f"}, 1, "", "REG_DWORD", nullptr},
      {{"add", "HKCU\\New", "/v", "x", "/t", "REG_DWORD", "/d", "-0x5", "/f"}, 1, "", "REG_DWORD", nullptr},
      {{"add", "HKCU\\New", "/v", "x", "/t", "REG_DWORD", "/f"}, 1, "", "REG_DWORD", nullptr},
      {{"add", "HKCU\\New", "/t", "REG_SZ", "/d", "x"}, 1, "", "/v", nullptr},
      {{"add", "HKEY_USERS\\x", "/v", "a", "/d", "b", "/f"}, 1, "", "Invalid key", nullptr},
      {{"add", "HKCU\\New", "/v", "a", "/v", "b", "/f"}, 1, "", "twice", nullptr},
      {{"add", "HKCU\\New", "/v", "a", "/x"}, 1, "", "Invalid option", nullptr},

      // delete
      {{"delete", "HKCU\\Velmora", "/v", "HandMode", "/f"}, 0, kDone, "",
       [](ZorviaReg& t) {
         EXPECT_EQ(t.read(reg::kCurrentUser, "Velmora", "handmode"), std::nullopt);
         // A neighbouring value is checked too, so a delete that empties the whole key would fail
         // here.
         EXPECT_EQ(t.read(reg::kCurrentUser, "Velmora", "neg"), Value(-1));
       }},
      {{"delete", "HKCU\\Velmora", "/v", "handmode"}, 1, "", "/f", nullptr},
      {{"delete", "HKCU\\Velmora", "/v", "missing", "/f"}, 1, "", "not found", nullptr},
      {{"delete", "HKCU\\Nowhere", "/v", "handmode", "/f"}, 1, "", "not found", nullptr},
      {{"delete", "HKCU\\Velmora\\Sub", "/f"}, 1, "", "/v", nullptr},
      {{"delete", "HKCU\\Velmora", "/v", "Sub", "/f"}, 1, "", "not found", nullptr},

      // the command itself
      {{}, 1, "", "Missing command", nullptr},
      {{"import", "x.reg"}, 1, "", "Unknown command", nullptr},
      {{"query"}, 1, "", "Missing KEY", nullptr},
      {{"export", "extra"}, 1, "", "no arguments", nullptr},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    // Adds the command line to failure messages, since every row shares the same assertions.
    SCOPED_TRACE(line);
    // Taken before the tool runs, for rows that must leave the store unchanged.
    const auto before = snapshot(*r_);
    const auto result = tool(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    // An empty string in the table still counts as a set optional, so error rows do require stdout
    // to be empty; only nullopt would skip the check.
    if (c.out) {
      EXPECT_EQ(result.out, *c.out);
    }
    if (c.err.empty()) {
      EXPECT_EQ(result.err, "");
    } else {
      // rfind with position 0 can match only at the very start, so this is a prefix test.
      EXPECT_EQ(result.err.rfind("ERROR: ", 0), 0u) << result.err;
      EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
      // Exactly one newline means the error is a single line.
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    }
    if (c.effect) {
      c.effect(*this);
    } else {
      // Compares keys, types and data across the three roots, so even an empty key left behind by
      // a refused add is noticed.
      EXPECT_EQ(snapshot(*r_), before);
    }
    // Back to the seeded store for the next line.
    r_.reset();
    // Runs after r_ has been reset, so the store is no longer held open. Removing the folder also
    // clears any other files kept beside the database.
    std::filesystem::remove_all(dir_.path());
    // remove_all deletes the folder itself, and seed needs it to exist again.
    std::filesystem::create_directories(dir_.path());
    seed();
  }
}

// Adds values that exercise the different output forms to the seeded store, then compares the
// export as a whole, so order, blank lines and escapes are all fixed by this test.
TEST_F(ZorviaReg, ExportWritesTheWholeStoreInAStableDocumentedForm) {
  // The value with an empty name is written as @ and comes first in its key.
  ASSERT_EQ(r_->set_value(reg::kCurrentUser, "Velmora", "", reg::kRegSz, std::string("default")), 0);
  // Quotes and backslashes inside text are escaped with a backslash in the export.
  ASSERT_EQ(r_->set_value(reg::kCurrentUser, "Velmora", "quote", reg::kRegSz, std::string("a \"b\" c\\d")), 0);
  // Text with line breaks cannot stay on one quoted line, so it comes out as bytes: a, CR, LF, b
  // become hex(1):61,0D,0A,62.
  ASSERT_EQ(r_->set_value(reg::kCurrentUser, "Velmora", "lines", reg::kRegSz, std::string("a\r\nb")), 0);
  // The length 3 is needed because the data ends in a zero byte, which a plain C string would
  // lose. Type 3 appears in the prefix, giving hex(3):01,FF,00.
  ASSERT_EQ(r_->set_raw_value(reg::kCurrentUser, "Velmora\\Sub", "bin", 3, std::string("\x01\xff\0", 3)), 0);
  // Creates Software on the way. Both keys hold no values, yet each must get a header.
  ASSERT_EQ(r_->create_key(reg::kLocalMachine, "Software\\Empty"), 0);
  // An empty path puts the value on the root itself; 10 is written as eight hex digits, 0000000a.
  ASSERT_EQ(r_->set_value(reg::kClassesRoot, "", "top", reg::kRegDword, 10), 0);

  // HKEY_CURRENT_USER has no header of its own, as it holds no values directly, unlike
  // HKEY_CLASSES_ROOT with "top". Within Velmora the names sort without regard to case: lines,
  // Name, neg.
  const std::string expected =
      "ZORVIA REGISTRY EXPORT 1\n"
      "\n"
      "[HKEY_CLASSES_ROOT]\n"
      "\"top\"=dword:0000000a\n"
      "\n"
      "[HKEY_CURRENT_USER\\Velmora]\n"
      "@=\"default\"\n"
      "\"handmode\"=dword:00000001\n"
      "\"lines\"=hex(1):61,0D,0A,62\n"
      "\"Name\"=\"计时 器\"\n"
      "\"neg\"=dword:ffffffff\n"
      "\"quote\"=\"a \\\"b\\\" c\\\\d\"\n"
      "\n"
      "[HKEY_CURRENT_USER\\Velmora\\Sub]\n"
      "\"bin\"=hex(3):01,FF,00\n"
      "\n"
      "[HKEY_LOCAL_MACHINE\\Software]\n"
      "\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Empty]\n"
      "\n";
  const auto first = tool({"export"});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(first.out, expected);
  // A second export of the unchanged store must match byte for byte.
  EXPECT_EQ(tool({"export"}).out, first.out);
}

// Checks the help by key words only, so its wording may change, then checks that a store that
// cannot be opened is reported like any other error.
TEST_F(ZorviaReg, HelpDescribesTheCommandsAndAnUnusableStoreIsOneLineOfError) {
  const auto help = tool({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* word : {"query", "add", "delete", "export", "dword:", "hex(T)"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
  // file_ is a regular file, so a path below it can be neither opened nor created. run_process is
  // called directly because tool() would pass the working store.
  const auto blocked = registry_test::run_process(
      {ZORVIA_REG_TOOL, "query", "HKCU\\Velmora"},
      {{"ZORVIA_REGISTRY", (file_ / "inside-a-file.db").string()}});
  EXPECT_EQ(blocked.exit_code, 1);
  EXPECT_EQ(blocked.out, "");
  EXPECT_EQ(blocked.err.rfind("ERROR: ", 0), 0u) << blocked.err;
  EXPECT_EQ(std::count(blocked.err.begin(), blocked.err.end(), '\n'), 1) << blocked.err;
}

}  // namespace
