// The uninstall command's one splitting rule and the install-folder test.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "uninstaller/un_install.h"

namespace {

using uninstaller::CommandLine;

TEST(SplitCommandLine, FollowsTheOneRuleAndNothingElse) {
  struct Case {
    const char* text;
    std::optional<CommandLine> expected;
  };
  const Case cases[] = {
      {"/opt/z/Prandel", CommandLine{"/opt/z/Prandel", {}}},
      {"/opt/z/Prandel /uninstall", CommandLine{"/opt/z/Prandel", {"/uninstall"}}},
      {"\"/opt/my z/Prandel\" /uninstall \"file:///a b/c.vsto\" x",
       CommandLine{"/opt/my z/Prandel", {"/uninstall", "file:///a b/c.vsto", "x"}}},
      // The quoted first word ends at its closing quote, whatever follows.
      {"\"/opt/z/Prandel\"/uninstall", CommandLine{"/opt/z/Prandel", {"/uninstall"}}},
      // Runs of blanks and tabs separate; they make no empty words.
      {"/opt/z/Prandel \t  a\tb  ", CommandLine{"/opt/z/Prandel", {"a", "b"}}},
      // Quotes inside a later word join its parts; "" is an empty word.
      {"/p a\"b c\"d \"\" e", CommandLine{"/p", {"ab cd", "", "e"}}},
      // An unquoted first word runs to the first blank, quotes and all.
      {"/opt/my z/Prandel", CommandLine{"/opt/my", {"z/Prandel"}}},
      {"/p/x\"y /u", CommandLine{"/p/x\"y", {"/u"}}},
      // Shell syntax is plain text.
      {"/p /u;rm -rf ~ | tee $(id) `whoami` && $HOME *",
       CommandLine{"/p", {"/u;rm", "-rf", "~", "|", "tee", "$(id)", "`whoami`", "&&", "$HOME", "*"}}},
      {"/p \"a;b|c\" \"$(x)\"", CommandLine{"/p", {"a;b|c", "$(x)"}}},
      // Backslashes escape nothing.
      {"/p a\\\"b\\\" c", CommandLine{"/p", {"a\\b\\", "c"}}},
      {"/p a\\ b", CommandLine{"/p", {"a\\", "b"}}},
      // No program, or a quote left open.
      {"", std::nullopt},
      {" /opt/z/Prandel", std::nullopt},
      {"\"\" /uninstall", std::nullopt},
      {"\"/opt/z/Prandel /uninstall", std::nullopt},
      {"/opt/z/Prandel \"/uninstall", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(uninstaller::split_command_line(c.text), c.expected) << c.text;
  }
}

TEST(InsideInstallFolder, OnlyAbsolutePathsBelowTheFolderWithoutDotDot) {
  struct Case {
    const char* program;
    const char* folder;
    bool inside;
  };
  const Case cases[] = {
      {"/opt/z/Prandel", "/opt/z", true},
      {"/opt/z/Prandel", "/opt/z/", true},
      {"/opt/z/bin/Prandel", "/opt/z", true},
      {"/opt/z/./Prandel", "/opt/z", true},
      {"/opt/z//Prandel", "/opt/z", true},
      {"/opt/z/../z/Prandel", "/opt/z", false},
      {"/opt/z/sub/../Prandel", "/opt/z", false},
      {"/opt/z/..", "/opt/z", false},
      {"/opt/zz/Prandel", "/opt/z", false},  // a sibling that shares the prefix
      {"/opt/z-evil/Prandel", "/opt/z", false},
      {"/usr/bin/Prandel", "/opt/z", false},
      {"/opt/z", "/opt/z", false},
      {"/opt/z/", "/opt/z", false},
      {"/opt/z/bin/", "/opt/z", false},
      {"Prandel", "/opt/z", false},
      {"./Prandel", "/opt/z", false},
      {"/opt/z/Prandel", "", false},
      {"/opt/z/Prandel", "opt/z", false},
      {"/Prandel", "/", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(uninstaller::inside_install_folder(c.program, c.folder), c.inside)
        << c.program << " in " << c.folder;
  }
}

}  // namespace
