// Drosk on fakes: the load, the one tick, the Manifest test, the walk over
// the uninstall entries and what it starts. A last test starts real
// programs through the system launcher.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/vsto_edition.h"
#include "common/zhucebiao.h"
#include "platform/services/fake_services.h"
#include "uninstaller/Frm_uninstall.h"
#include "uninstaller/un_install.h"

namespace {

namespace fs = std::filesystem;
using platform::system::StartRecord;
using uninstaller::Frm_uninstall;

// One uninstall entry; a value left out is not written.
struct Entry {
  // Subkey name below the uninstall key. The tests also search the log for it in double quotes, so
  // each entry within a test has its own name.
  std::string key;
  std::optional<std::string> display_name;
  // An absent value and an empty one are different cases: nullopt leaves UninstallString
  // unwritten, while "" writes it with no text.
  std::optional<std::string> uninstall_string;
};

// The key is made first and by itself, so an entry with neither value still exists for the walk to
// meet. The ASSERT macros return from this helper only: a failed write marks the test as failed,
// but the caller goes on.
void write_entry(platform::Services& s, const Entry& e) {
  const std::string path = std::string(common::kUninstallShellPath) + e.key;
  // The registry is addressed in two ways here: create_key takes the hive and the subkey apart,
  // while shell_write takes one path that ends in the value name. Both must lead to the same
  // entry.
  ASSERT_EQ(s.registry().create_key(common::kHkcu, std::string(common::kUninstallKey) + "\\" + e.key), 0);
  if (e.display_name) {
    ASSERT_TRUE(s.registry().shell_write(path + "\\DisplayName", *e.display_name, "REG_SZ"));
  }
  if (e.uninstall_string) {
    ASSERT_TRUE(s.registry().shell_write(path + "\\UninstallString", *e.uninstall_string, "REG_SZ"));
  }
}

// The type goes along with the value because one case stores a number as REG_DWORD; the other
// callers keep the text default.
void write_manifest(platform::Services& s, const platform::registry::Value& v, const char* type = "REG_SZ") {
  ASSERT_TRUE(s.registry().shell_write(common::kQuorin64ManifestPath, v, type));
}

// A program file in the install folder that the fake launcher starts.
void add_uninstaller(platform::FakeServices& s, const std::string& name) {
  // A startable program needs both halves: a real file, because links and missing files are judged
  // on disk, and a registration with the fake launcher. The registration uses the canonical
  // folder, since that is the spelling under which programs are started.
  ASSERT_TRUE(s.files().write_file(s.install_folder() / name, "#!/bin/sh\n").ok);
  s.fake_launcher().add_program(fs::canonical(s.install_folder()) / name);
}

// From the load to the end; the number of times the program ended.
int run_drosk(platform::FakeServices& s) {
  // The callback holds a reference to the local counter, so form and counter live and die together
  // in this call. Whatever the form still holds goes with it on return; tests that look at the
  // lock afterwards build their own form instead.
  Frm_uninstall frm(s);
  int ends = 0;
  frm.on_end_program = [&] { ++ends; };
  frm.Form_Load();
  s.advance(Frm_uninstall::kTimer1Interval);
  EXPECT_TRUE(frm.ended());
  // Time runs on after the end, so that a timer left enabled or a second end would show up in the
  // returned count. Callers expect exactly 1.
  s.advance(1000);
  return ends;
}

TEST(Drosk, WaitsOneTickThenWorksOnceAndEndsStillHoldingItsLock) {
  platform::FakeServices s(false);
  write_manifest(s, std::string("x"));
  const std::string folder = s.install_folder().string();
  write_entry(s, {"Quorin64", "ZorviaVSTO版", "\"" + folder + "/Prandel\" /uninstall"});
  add_uninstaller(s, "Prandel");

  Frm_uninstall frm(s);
  int ends = 0;
  frm.on_end_program = [&] { ++ends; };
  frm.Form_Load();
  EXPECT_TRUE(frm.Timer1_enabled());
  EXPECT_TRUE(s.locks().is_running("Drosk"));
  // The interval is split into all but its last unit and then that one unit, which pins the work
  // to the tick itself: nothing has started just before it, and everything is done just after.
  s.advance(Frm_uninstall::kTimer1Interval - 1);
  EXPECT_FALSE(frm.ended());
  EXPECT_TRUE(s.fake_launcher().starts.empty());
  s.advance(1);
  EXPECT_TRUE(frm.ended());
  EXPECT_FALSE(frm.Timer1_enabled());
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(s.fake_launcher().starts.size(), 1u);
  // Many more intervals pass here, and the counts of ends and starts must both stay at one.
  s.advance(10000);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(s.fake_launcher().starts.size(), 1u);

  // The process lives on after the work: a Drosk started now does nothing.
  EXPECT_TRUE(s.locks().is_running("Drosk"));
  // The first form is still in scope and holds the lock, so this one ends inside Form_Load, before
  // any tick. Both share one launcher, which is why the total of starts stays at 1 below.
  Frm_uninstall late(s);
  late.Form_Load();
  EXPECT_TRUE(late.ended());
  s.advance(1000);
  EXPECT_EQ(s.fake_launcher().starts.size(), 1u);
  // The program keeps the lock for the rest of the process, past the form.
  auto kept = frm.take_instance_lock();
  // Ownership has moved from the form to this pointer. The lock still counts as running while the
  // pointer holds it and is free after the reset, although the form itself is still alive.
  ASSERT_TRUE(kept);
  EXPECT_TRUE(s.locks().is_running("Drosk"));
  kept.reset();
  EXPECT_FALSE(s.locks().is_running("Drosk"));
}

TEST(Drosk, ASecondInstanceEndsAtOnceAndStartsNothing) {
  platform::FakeServices s(false);
  write_manifest(s, std::string("x"));
  const std::string folder = s.install_folder().string();
  write_entry(s, {"Quorin64", "ZorviaVSTO版", folder + "/Prandel"});
  add_uninstaller(s, "Prandel");

  // Another process holds the lock.
  s.fake_locks().set_running("drosk", true);
  {
    // The inner block destroys this form before the foreign lock is lifted, so it cannot come back
    // to life once the lock is free. Time is advanced inside the block, while a timer wrongly left
    // on could still fire.
    Frm_uninstall second(s);
    int ends = 0;
    second.on_end_program = [&] { ++ends; };
    second.Form_Load();
    EXPECT_TRUE(second.ended());
    EXPECT_FALSE(second.Timer1_enabled());
    EXPECT_EQ(ends, 1);
    s.advance(1000);
  }
  s.fake_locks().set_running("drosk", false);
  EXPECT_TRUE(s.fake_launcher().starts.empty());
  // Counted before the next two forms load, because the one of them that is turned away may add to
  // the same log.
  ASSERT_EQ(s.fake_log().lines().size(), 1u);
  EXPECT_THAT(s.fake_log().lines()[0].text, ::testing::HasSubstr("another Drosk"));

  // Two in one process: the first one loaded does the work, once.
  Frm_uninstall first(s), again(s);
  // Both forms stay alive to the end of the test, so the first still holds the lock when the
  // second loads. The single tick period that follows then yields one start, not two.
  first.Form_Load();
  again.Form_Load();
  EXPECT_TRUE(again.ended());
  s.advance(1000);
  EXPECT_TRUE(first.ended());
  EXPECT_EQ(s.fake_launcher().starts.size(), 1u);
}

// A Drosk that starts nothing says why in one line.
TEST(Drosk, StartsNothingUnlessTheManifestReadsAsATextThatIsNotEmpty) {
  // Each case starts from the same matching entry and startable program, so the Manifest alone
  // decides whether anything starts.
  struct Case {
    const char* what;
    std::function<void(platform::FakeServices&)> setup;
    bool starts;
    const char* why;  // its line when it starts nothing
  };
  // Only an empty text counts as not installed. A single blank has length one and passes, and the
  // number 0 passes as well, so the value is neither trimmed nor tested for being zero.
  const Case cases[] = {
      {"no Manifest", [](platform::FakeServices&) {}, false, "not installed (no Manifest)"},
      {"an empty Manifest", [](platform::FakeServices& s) { write_manifest(s, std::string()); }, false,
       "not installed (its Manifest is empty)"},
      {"no shell object",
       [](platform::FakeServices& s) {
         // The value is written before the shell is made to fail, because write_manifest itself
         // goes through the shell path. The Manifest therefore exists, and only reading it goes
         // wrong.
         write_manifest(s, std::string("x"));
         s.registry().set_shell_failing(true);
       },
       false, "cannot be read through its shell path"},
      {"Manifest a blank", [](platform::FakeServices& s) { write_manifest(s, std::string(" ")); }, true, ""},
      {"Manifest a number", [](platform::FakeServices& s) { write_manifest(s, 0, "REG_DWORD"); }, true, ""},
      {"Manifest a path", [](platform::FakeServices& s) { write_manifest(s, std::string("/opt/z/Quorin64.vsto|vstolocal")); }, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh services for every case: the log and the list of starts begin empty, so the exact
    // counts below belong to this case alone.
    platform::FakeServices s(false);
    const std::string folder = s.install_folder().string();
    write_entry(s, {"Quorin64", "ZorviaVSTO版", folder + "/Prandel /uninstall"});
    add_uninstaller(s, "Prandel");
    c.setup(s);
    EXPECT_EQ(run_drosk(s), 1);
    EXPECT_EQ(s.fake_launcher().starts.size(), c.starts ? 1u : 0u);
    const auto lines = s.fake_log().lines();
    if (c.starts) {
      EXPECT_TRUE(lines.empty());
    } else {
      // This must be an ASSERT, since the next lines index the first element. On failure it leaves
      // the whole test, and the later cases do not run.
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_THAT(lines[0].text, ::testing::HasSubstr(c.why));
      EXPECT_THAT(lines[0].text, ::testing::HasSubstr("nothing is started"));
    }
  }
}

// Each row is expanded into real paths, run once from load to end, and compared with the full list
// of starts: program, arguments and order. An empty expected list means that nothing at all may
// start.
TEST(Drosk, StartsEachMatchingEntryInIndexOrderAsAnArgumentVectorOfAProgramInTheInstallFolder) {
  // The programs the fake launcher can start: ours, and some that only the
  // checks in front of the launcher keep from starting. Those in the folder
  // are files there, and links: out of the folder, to a file inside, and to
  // Drosk itself.
  const std::vector<std::string> startable = {"/Prandel", "/VSTO uninstall/Prandel", "-evil/Prandel",
                                              "/Prandel;touch", "/Drosk", "/old/Drosk"};
  // Names are glued to the folder path without a separator: "/Prandel" lands inside the folder,
  // while "-evil/Prandel" names a sibling whose path merely begins the same way. That sibling is
  // known to the launcher but is not listed here, so it is not made on disk.
  const std::vector<std::string> files = {"/Prandel", "/VSTO uninstall/Prandel", "/Prandel;touch", "/Drosk",
                                          "/old/Drosk"};
  // First the link, then its target. A relative target counts from the folder the link stands in,
  // so "../Prandel" in "VSTO uninstall" leads back to the install folder's own Prandel, while
  // "../@-evil/Prandel" climbs out of the install folder.
  const std::vector<std::pair<std::string, fs::path>> links = {
      {"/sh-link", "/bin/sh"}, {"/out-link", "../@-evil/Prandel"}, {"/in-link", "VSTO uninstall/Prandel"},
      {"/drosk-link", "Drosk"}, {"/VSTO uninstall/up-link", "../Prandel"}};
  struct Case {
    const char* what;
    std::vector<Entry> entries;  // $ stands for the install folder
    std::vector<StartRecord> expected;
  };
  // 255 characters is the longest name a registry key may have on Windows, so this checks that the
  // walk does not cut off or skip a name at the limit.
  const std::string longest(255, 'k');
  // The numbers after the program tell the starts apart. In the index order row, "b-second" is
  // written first, yet the expected arguments are 1, 2, 4: the walk follows the order of the key
  // names, not of writing, and 3 is absent because its display name does not match.
  const std::vector<Case> cases = {
      {"quoted first word with blanks, later words quoted",
       {{"Quorin64", "ZorviaVSTO版", "\"$/VSTO uninstall/Prandel\" /uninstall \"file:///a b/c.vsto\" x"}},
       {{"$/VSTO uninstall/Prandel", {"/uninstall", "file:///a b/c.vsto", "x"}}}},
      {"the other display name, no arguments", {{"Q", "Quorin64", "$/Prandel"}}, {{"$/Prandel", {}}}},
      {"a subkey name of 255 characters", {{longest, "Quorin64", "$/Prandel"}}, {{"$/Prandel", {}}}},
      {"both entries, in index order, the walk going on past each",
       {{"b-second", "Quorin64", "$/Prandel 2"},
        {"A-first", "ZorviaVSTO版", "$/Prandel 1"},
        {"c-other", "Another program", "$/Prandel 3"},
        {"d-third", "ZorviaVSTO版", "$/Prandel 4"}},
       {{"$/Prandel", {"1"}}, {"$/Prandel", {"2"}}, {"$/Prandel", {"4"}}}},
      {"shell syntax is plain argument text",
       {{"Quorin64", "ZorviaVSTO版", "\"$/Prandel\" /uninstall; rm -rf ~ | tee $(id) `whoami` && \"$(x); y\""}},
       {{"$/Prandel", {"/uninstall;", "rm", "-rf", "~", "|", "tee", "$(id)", "`whoami`", "&&", "$(x); y"}}}},
      {"display names that differ in case or by a blank, or are missing",
       {{"a", "zorviavsto版", "$/Prandel"},
        {"b", "Quorin64 ", "$/Prandel"},
        {"c", " ZorviaVSTO版", "$/Prandel"},
        {"d", std::nullopt, "$/Prandel"},
        {"e", "QUORIN64", "$/Prandel"}},
       {}},
      {"a match without a command is passed over",
       {{"a", "ZorviaVSTO版", std::nullopt}, {"b", "Quorin64", "$/Prandel b"}},
       {{"$/Prandel", {"b"}}}},
      {"commands that leave the install folder or name nothing startable",
       {{"a", "Quorin64", "/usr/bin/env rm -rf /"},
        {"b", "Quorin64", "Prandel /uninstall"},
        {"c", "Quorin64", "$/../@/Prandel"},     // lexically our Prandel, but through ".."
        {"d", "Quorin64", "$/sub/../Prandel"},
        {"e", "Quorin64", "$-evil/Prandel"},      // a sibling folder sharing the prefix
        {"f", "Quorin64", "$/Missing"},
        {"g", "Quorin64", "$"},
        {"h", "Quorin64", "$/Prandel;touch x"},   // no command separator: that whole word is the program...
        {"i", "Quorin64", "\"$/Prandel"},
        {"j", "Quorin64", ""},
        {"k", "Quorin64", "sh -c \"$/Prandel\""}},
       {{"$/Prandel;touch", {"x"}}}},  // ...which is inside the folder and startable here
      {"links that lead out of the folder, and Drosk itself under any name",
       {{"a", "Quorin64", "$/sh-link -c \"touch x\""},
        {"b", "Quorin64", "$/out-link"},
        {"c", "Quorin64", "$/Drosk"},
        {"d", "Quorin64", "$/drosk-link"},
        {"e", "ZorviaVSTO版", "\"$/old/Drosk\" /uninstall"}},
       {}},
      {"links that stay inside start the file they lead to",
       {{"a", "Quorin64", "$/in-link /uninstall"}, {"b", "Quorin64", "\"$/VSTO uninstall/up-link\" 2"}},
       {{"$/VSTO uninstall/Prandel", {"/uninstall"}}, {"$/Prandel", {"2"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::FakeServices s(false);
    const std::string folder = s.install_folder().string();
    const std::string name = s.install_folder().filename().string();
    // Expands the two placeholders: @ becomes the bare name of the install folder and $ its full
    // path. With the folder /tmp/x, "$/../@/Prandel" turns into "/tmp/x/../x/Prandel", which names
    // our program but passes through "..".
    auto fill = [&](std::string text) {
      // The search restarts at the beginning after each replacement, so it ends only because the
      // folder name holds no @ itself.
      for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, name);
      for (std::size_t at = 0; (at = text.find('$', at)) != std::string::npos;) {
        // "$(" is shell syntax under test and must reach the command unchanged. A lone "$" at the
        // end of the text also works: compare then sees just one character, finds it unequal, and
        // the folder is put in.
        if (text.compare(at, 2, "$(") == 0) {
          ++at;
          continue;
        }
        text.replace(at, 1, folder);
        // Steps over the inserted path, so a $ inside the folder's own name would not be expanded
        // again.
        at += folder.size();
      }
      return text;
    };
    // What starts is the file a name leads to, in the folder as the system
    // names it.
    const std::string real = fs::canonical(s.install_folder()).string();
    // Both spellings of the folder are registered. If a program were started under the unresolved
    // name, the launcher would accept and record it, and the comparison with the canonical paths
    // would then catch it.
    for (const std::string& p : startable) {
      s.fake_launcher().add_program(folder + p);
      s.fake_launcher().add_program(real + p);
    }
    for (const std::string& p : files) {
      // The parent has to exist before the file is written: "/old/Drosk" and "/VSTO
      // uninstall/Prandel" stand in subfolders. The links come after this loop for the same
      // reason, as one of them stands in "VSTO uninstall".
      ASSERT_TRUE(s.files().make_folders(fs::path(folder + p).parent_path()).ok);
      ASSERT_TRUE(s.files().write_file(folder + p, "#!/bin/sh\n").ok);
    }
    for (const auto& [link, target] : links) fs::create_symlink(fill(target.string()), folder + link);
    write_manifest(s, std::string("x"));
    // Taken by value, because the command is rewritten for this run's folder while the table stays
    // const. Only the command is expanded; the key and display name are written as given.
    for (Entry e : c.entries) {
      if (e.uninstall_string) e.uninstall_string = fill(*e.uninstall_string);
      write_entry(s, e);
    }
    std::vector<StartRecord> expected;
    // Drops the leading $ and puts the canonical folder in its place, so "$/Prandel" becomes that
    // folder plus "/Prandel". The arguments are not expanded, which keeps texts such as "$(id)" as
    // they are.
    for (const StartRecord& r : c.expected) expected.push_back({real + r.program.string().substr(1), r.args});
    EXPECT_EQ(run_drosk(s), 1);
    EXPECT_EQ(s.fake_launcher().starts, expected);
  }
}

// The log lines that name an entry.
std::vector<std::string> lines_naming(const platform::log::MemoryLog& log, const std::string& key) {
  std::vector<std::string> out;
  for (const auto& line : log.lines()) {
    // The quotes belong to the match: searching for "b" with its quotes does not find an entry
    // named "b2", nor a letter b somewhere in a command.
    if (line.text.find("\"" + key + "\"") != std::string::npos) out.push_back(line.text);
  }
  return out;
}

TEST(Drosk, EachRefusedEntryLeavesOneLineWithItsReason) {
  platform::FakeServices s(false);
  const std::string folder = s.install_folder().string();
  const fs::path real = fs::canonical(s.install_folder());
  add_uninstaller(s, "Prandel");
  ASSERT_TRUE(s.files().write_file(s.install_folder() / "Drosk", "#!/bin/sh\n").ok);
  // Drosk, the link and /bin/sh are all registered as startable, so the launcher would take them.
  // Their refusals can then come only from the checks made before it is asked.
  s.fake_launcher().add_program(real / "Drosk");
  fs::create_symlink("/bin/sh", s.install_folder() / "sh-link");
  s.fake_launcher().add_program(real / "sh-link");
  s.fake_launcher().add_program("/bin/sh");
  ASSERT_TRUE(s.files().write_file(s.install_folder() / "unknown", "#!/bin/sh\n").ok);  // the launcher refuses it
  write_manifest(s, std::string("x"));
  struct Case {
    std::string key, command, reason;
  };
  const Case cases[] = {
      {"outside", "/usr/bin/env rm -rf /", "outside the install folder"},
      {"relative", "Prandel /uninstall", "outside the install folder"},
      {"missing", folder + "/Missing", "missing"},
      {"link-out", folder + "/sh-link -c true", "leads outside the install folder"},
      {"itself", "\"" + folder + "/Drosk\"", "Drosk itself"},
      {"open-quote", "\"" + folder + "/Prandel", "quote left open"},
      {"refused", folder + "/unknown", "program not found"},
  };
  // All entries carry a matching display name, so each one gets as far as having its command
  // judged. The good entry added next shows that the refusals do not stop the walk.
  for (const Case& c : cases) write_entry(s, {c.key, "Quorin64", c.command});
  write_entry(s, {"fine", "Quorin64", folder + "/Prandel"});
  write_entry(s, {"no-command", "Quorin64", std::nullopt});
  EXPECT_EQ(run_drosk(s), 1);
  EXPECT_EQ(s.fake_launcher().starts, (std::vector<StartRecord>{{real / "Prandel", {}}}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const auto lines = lines_naming(s.fake_log(), c.key);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ::testing::HasSubstr(c.reason));
    // The line must hold the whole command as stored in the registry, with its quotes and
    // arguments, not just the program taken from it.
    EXPECT_THAT(lines[0], ::testing::HasSubstr(c.command));
  }
  EXPECT_TRUE(lines_naming(s.fake_log(), "fine").empty());
  const auto without = lines_naming(s.fake_log(), "no-command");
  ASSERT_EQ(without.size(), 1u);
  EXPECT_THAT(without[0], ::testing::HasSubstr("no UninstallString"));
}

TEST(Drosk, NeverStartsItsOwnFileUnderAnotherName) {
  platform::FakeServices s(false);
  const fs::path folder = s.install_folder();
  const fs::path real = fs::canonical(folder);
  fs::create_directories(folder / "sub");
  // The running Drosk, a copy and a hard link of it under other names, and
  // another program of the same size.
  std::ofstream(folder / "Drosk") << "\x7f" "ELF Drosk itself";
  // Tells the form which file is running. The two other names for it do not contain "Drosk", so
  // they can be recognised only through this file.
  s.fake_processes().own_executable_path = folder / "Drosk";
  // The stream that wrote the original was a temporary, closed at the end of its statement, so the
  // copy sees all the bytes. The copy has equal content but is a separate file; the hard link is
  // the very same file under a second name.
  fs::copy_file(folder / "Drosk", folder / "sub" / "helper");
  fs::create_hard_link(folder / "Drosk", folder / "sub" / "linked");
  // Same length, with only the last letter in another case, so equal size is not enough to be
  // taken for Drosk: the content must differ and be seen to differ. The literal is split after
  // \x7f because the E would otherwise be read as another hex digit of the escape.
  std::ofstream(folder / "sub" / "other") << "\x7f" "ELF Drosk itselF";
  for (const char* p : {"sub/helper", "sub/linked", "sub/other"}) s.fake_launcher().add_program(real / p);
  write_manifest(s, std::string("x"));
  write_entry(s, {"a-copy", "Quorin64", (folder / "sub" / "helper").string()});
  write_entry(s, {"b-hard-link", "Quorin64", (folder / "sub" / "linked").string()});
  write_entry(s, {"c-other", "Quorin64", (folder / "sub" / "other").string() + " /uninstall"});
  EXPECT_EQ(run_drosk(s), 1);
  EXPECT_EQ(s.fake_launcher().starts, (std::vector<StartRecord>{{real / "sub" / "other", {"/uninstall"}}}));
  for (const char* key : {"a-copy", "b-hard-link"}) {
    const auto lines = lines_naming(s.fake_log(), key);
    ASSERT_EQ(lines.size(), 1u) << key;
    EXPECT_THAT(lines[0], ::testing::HasSubstr("Drosk itself"));
  }
}

TEST(Drosk, TheUninstallersItStartsHoldItsLockAndCarryTheMarkThatStopsADroskTheyStart) {
  platform::FakeServices s(false);
  write_manifest(s, std::string("x"));
  const std::string folder = s.install_folder().string();
  write_entry(s, {"Quorin64", "ZorviaVSTO版", folder + "/Prandel"});
  add_uninstaller(s, "Prandel");

  Frm_uninstall frm(s);
  frm.Form_Load();
  s.advance(Frm_uninstall::kTimer1Interval);
  // Guards the reference taken next. That reference points into the launcher's own list and stays
  // good because these services start nothing more.
  ASSERT_EQ(s.fake_launcher().start_options.size(), 1u);
  const platform::system::StartOptions& given = s.fake_launcher().start_options[0];
  EXPECT_THAT(given.environment,
              ::testing::ElementsAre(std::pair<std::string, std::string>(uninstaller::kStartedByDrosk, "1")));
  const auto lock = frm.take_instance_lock();
  ASSERT_TRUE(lock);
  // What was shared is the lock object itself, compared by address. Taking the lock from the form
  // hands over ownership without making a new object, so the pointer recorded at the start still
  // equals it.
  EXPECT_THAT(given.shared_locks, ::testing::ElementsAre(lock.get()));

  // A Drosk whose environment carries the mark does nothing and says why.
  platform::FakeServices child(false);
  write_manifest(child, std::string("x"));
  write_entry(child, {"Quorin64", "ZorviaVSTO版", child.install_folder().string() + "/Prandel"});
  add_uninstaller(child, "Prandel");
  // Set before the form is made, so the mark is there at load. Everything else in this bundle
  // would allow a start, which leaves the mark as the only reason for doing nothing.
  child.fake_environment().set(std::string(uninstaller::kStartedByDrosk), "1");
  Frm_uninstall started(child);
  started.Form_Load();
  EXPECT_TRUE(started.ended());
  // The form is still alive at this point, so the lock is free because the form does not hold it,
  // not because a destructor released it.
  EXPECT_FALSE(child.locks().is_running("Drosk"));
  child.advance(1000);
  EXPECT_TRUE(child.fake_launcher().starts.empty());
  ASSERT_EQ(child.fake_log().lines().size(), 1u);
  EXPECT_THAT(child.fake_log().lines()[0].text, ::testing::HasSubstr("started by a program that a Drosk started"));
}

TEST(Drosk, WithoutAnEntryOfTheEditionItSaysSo) {
  for (const bool other_entry : {false, true}) {
    SCOPED_TRACE(other_entry ? "another program's entry" : "no uninstall list");
    platform::FakeServices s(false);
    write_manifest(s, std::string("x"));
    // write_entry also creates the uninstall list on its way, so skipping it gives the case with
    // no list at all. With the entry, the list exists but its display name does not match; both
    // must end in the same single line.
    if (other_entry) write_entry(s, {"Other", "Another program", s.install_folder().string() + "/Prandel"});
    EXPECT_EQ(run_drosk(s), 1);
    EXPECT_TRUE(s.fake_launcher().starts.empty());
    const auto lines = s.fake_log().lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0].text, ::testing::HasSubstr("no uninstall entry of the edition; nothing is started"));
  }
}

// ---- real programs ------------------------------------------------------------

// The fake bundle with the system's launcher on its (real) install folder.
class RealLaunchServices : public platform::FakeServices {
 public:
  // The base is built first, so the install folder is known by the time the launcher is replaced.
  // With the system launcher in place, the tests judge what ran by the files it left and by the
  // log.
  RealLaunchServices() : FakeServices(false) { launcher_ = platform::system::make_system_launcher(install_folder_); }
};

// A started program runs on its own time, which the fake clock does not drive, so this waits in
// real time: 500 rounds of 20 ms, about ten seconds, before giving up.
bool wait_for_file(const fs::path& p) {
  for (int i = 0; i < 500; ++i) {
    if (fs::exists(p)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Splits at zero bytes, each of which ends a word: "a", zero, "b c", zero gives the two words "a"
// and "b c". Blanks inside a word survive and an empty argument stays as an empty word; a missing
// file gives an empty list.
std::vector<std::string> words_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::string> out;
  for (std::size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
    out.push_back(bytes.substr(start, end - start));
  }
  return out;
}

TEST(DroskRealPrograms, OnlyAnExecutableOfTheFolderStartsAndItGetsTheShellSyntaxAsPlainArguments) {
  RealLaunchServices s;
  const fs::path folder = s.install_folder();
  fs::create_directories(folder / "VSTO uninstall");
  // The helper writes its arguments to "<its path>.out". A copy: a link to
  // it would lead out of the install folder.
  fs::copy_file(ZORVIA_ARGV_HELPER, folder / "VSTO uninstall" / "echo-argv");
  // A script that would leave a mark, but may not be run.
  const fs::path mark = folder / "pwned";
  std::ofstream(folder / "plain-argv") << "#!/bin/sh\ntouch '" << mark.string() << "'\n";
  // With no execute bit at all, not even root may run the file, so the refusal does not depend on
  // which user runs the tests.
  fs::permissions(folder / "plain-argv", fs::perms::owner_read | fs::perms::owner_write);

  write_manifest(s, std::string("x"));
  const std::string f = folder.string();
  write_entry(s, {"a", "Quorin64", "\"" + f + "/plain-argv\" /uninstall"});
  write_entry(s, {"b", "Quorin64", "\"" + f + "/missing-argv\" /uninstall"});
  fs::create_symlink("/bin/sh", folder / "sh-link");
  // If the link were followed out to the shell, this command would create the mark, so the check
  // on the mark at the end covers this entry too.
  write_entry(s, {"b2", "Quorin64", f + "/sh-link -c \"touch '" + mark.string() + "'\""});
  // The one entry that may start, and the last in key order, so the walk has to get past three
  // refusals first. A shell would create the mark through the semicolon, the $( ) or the
  // backticks.
  write_entry(s, {"c", "ZorviaVSTO版",
                  "\"" + f + "/VSTO uninstall/echo-argv\" /uninstall; touch '" + mark.string() +
                      "' | cat $(touch " + mark.string() + ") `touch " + mark.string() + "` \"a b\""});
  EXPECT_EQ(run_drosk(s), 1);

  const fs::path out = folder / "VSTO uninstall" / "echo-argv.out";
  ASSERT_TRUE(wait_for_file(out));
  // Words split at blanks and only double quotes group them: "$(touch" and the path with its ")"
  // are two arguments, the single quotes stay as characters, and "a b" arrives as one word without
  // its quotes.
  EXPECT_THAT(words_of(out),
              ::testing::ElementsAre("/uninstall;", "touch", "'" + mark.string() + "'", "|", "cat",
                                     "$(touch", mark.string() + ")", "`touch", mark.string() + "`", "a b"));
  EXPECT_FALSE(fs::exists(mark));
  // Each refusal in the log, with its reason.
  const std::pair<const char*, const char*> refused[] = {
      {"a", "not a program that can be run"}, {"b", "missing"}, {"b2", "leads outside the install folder"}};
  for (const auto& [key, reason] : refused) {
    const auto lines = lines_naming(s.fake_log(), key);
    ASSERT_EQ(lines.size(), 1u) << key;
    EXPECT_THAT(lines[0], ::testing::HasSubstr(reason));
  }
  // The line names the program once, in its command.
  const std::string line = lines_naming(s.fake_log(), "a")[0];
  const std::string program = f + "/plain-argv";
  // The first and the last place where the path occurs must be the same one.
  EXPECT_EQ(line.find(program), line.rfind(program)) << line;
}

}  // namespace
