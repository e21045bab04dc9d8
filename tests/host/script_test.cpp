// Show scripts: every command with its argument, and the first bad line
// reported with its number and reason.

#include "host/script.h"

#include <gtest/gtest.h>

namespace {

using zorvia_host::parse_script;
using K = zorvia_host::ScriptCommand::Kind;

TEST(Script, EveryCommand) {
  // Fourteen lines, of which the comment and the blank one give no command, leaving twelve. The
  // text also mixes in a CRLF ending and spaces around "goto 12", which must not reach the
  // argument.
  const auto r = parse_script(
      "# a show\n"
      "open decks/季度 review.pptx\n\n"
      "edit\nshow\nnext\r\nprev\n  goto 12  \nend\nclick 显示Zorvia\nanswer discard\nwait 250\nquit\n"
      "await /tmp/slide 2 seen\n");
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.commands.size(), 12u);
  EXPECT_EQ(r.commands[0].kind, K::open);
  EXPECT_EQ(r.commands[0].text, "decks/季度 review.pptx");
  EXPECT_EQ(r.commands[0].line, 2);
  EXPECT_EQ(r.commands[5].kind, K::go_to);
  EXPECT_EQ(r.commands[5].number, 12);
  EXPECT_EQ(r.commands[7].text, "显示Zorvia");
  EXPECT_EQ(r.commands[8].answer, platform::office::SaveAnswer::discard);
  EXPECT_EQ(r.commands[9].number, 250);
  EXPECT_EQ(r.commands[10].kind, K::quit);
  // A command after "quit" is still parsed; quitting matters when the script runs, not here.
  EXPECT_EQ(r.commands[11].kind, K::await_file);
  EXPECT_EQ(r.commands[11].text, "/tmp/slide 2 seen");
}

TEST(Script, TheFirstBadLineStopsItWithItsNumber) {
  struct Case {
    const char* text;
    const char* error;
  };
  for (const Case c : {
           Case{"show\njump 3\n", "line 2: unknown command \"jump\""},
           Case{"goto x", "line 1: \"goto\" needs a slide number from 1 (got \"x\")"},
           Case{"goto 0", "line 1: \"goto\" needs a slide number from 1 (got \"0\")"},
           Case{"wait -5", "line 1: \"wait\" needs milliseconds from 0 to 3600000 (got \"-5\")"},
           Case{"\n\nanswer maybe", "line 3: \"answer\" takes save, discard or cancel (got \"maybe\")"},
           Case{"next 2", "line 1: \"next\" takes no argument (got \"2\")"},
           Case{"open", "line 1: \"open\" needs a file"},
           Case{"await", "line 1: \"await\" needs a file"},
           Case{"click   ", "line 1: \"click\" needs a control id"},
       }) {
    SCOPED_TRACE(c.text);
    const auto r = parse_script(c.text);
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(r.commands.empty());
  }
}

}  // namespace
