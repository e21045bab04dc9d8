#include "platform/system/newest_writer.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "tests/support/held_write.h"

namespace {

using platform::system::NewestWriter;
using test_support::HeldWrite;
using test_support::Written;

// Values handed over while a write is under way wait in one place: only
// the newest of them is written once the writer is free, the others never.
TEST(NewestWriter, WritesTheNewestOfTheValuesHandedOverMeanwhile) {
  NewestWriter writer;
  Written written;
  {
    HeldWrite held(writer);
    for (const char* value : {"5000", "4900", "4800"}) writer.hand(written.of(value));
    EXPECT_TRUE(writer.has_pending());
  }
  writer.finish();
  EXPECT_EQ(written.all(), (std::vector<std::string>{"4800"}));
  // A value handed over to an idle writer is written.
  writer.hand(written.of("4700"));
  writer.finish();
  EXPECT_EQ(written.all(), (std::vector<std::string>{"4800", "4700"}));
}

// drop_pending returns only once the write under way has ended, and the
// value still waiting is never written: what the caller writes next comes
// last.
TEST(NewestWriter, DropPendingWaitsForTheWriteUnderWayAndDropsTheRest) {
  NewestWriter writer;
  Written written;
  HeldWrite held(writer);
  writer.hand(written.of("stale"));
  held.let_go_once([&] { return !writer.has_pending(); });
  writer.drop_pending();
  written.of("end")();
  writer.finish();
  EXPECT_EQ(written.all(), (std::vector<std::string>{"end"}));
}

// Changes handed over in order are each written, in their order and before
// the values handed over after them; a newer value replaces only the value
// that waits with them, and drop_pending leaves them to be written.
TEST(NewestWriter, WritesWhatIsHandedOverInOrderBeforeTheValuesAfterIt) {
  NewestWriter writer;
  Written written;
  {
    HeldWrite held(writer);
    writer.hand(written.of("5000"));
    writer.hand_in_order(written.of("clear"));
    writer.hand_in_order(written.of("copy"));
    writer.hand(written.of("4900"));
    writer.hand(written.of("4800"));
  }
  writer.finish();
  EXPECT_EQ(written.all(), (std::vector<std::string>{"clear", "copy", "4800"}));
}

// finish_in_order returns once the changes handed over in order are
// written, whatever value is still to come after them; stop writes them
// before the thread ends.
TEST(NewestWriter, FinishInOrderAndStopWriteTheChangesHandedOverInOrder) {
  NewestWriter writer;
  Written written;
  {
    HeldWrite held(writer);
    writer.hand_in_order(written.of("clear"));
    held.let_go_once([&] { return true; });
    writer.finish_in_order();
    EXPECT_EQ(written.all(), (std::vector<std::string>{"clear"}));
  }
  {
    HeldWrite held(writer);
    writer.hand_in_order(written.of("copy"));
    writer.hand(written.of("4900"));
    held.let_go_once([&] { return true; });
    writer.stop();
  }
  EXPECT_EQ(written.all(), (std::vector<std::string>{"clear", "copy"}));
}

// stop lets the write under way end, drops what waits and writes nothing
// handed over later.
TEST(NewestWriter, StopEndsTheThreadAndLaterValuesAreNotWritten) {
  NewestWriter writer;
  Written written;
  {
    HeldWrite held(writer);
    writer.hand(written.of("waiting"));
    held.let_go_once([&] { return !writer.has_pending(); });
    writer.stop();
  }
  writer.hand(written.of("after"));
  EXPECT_FALSE(writer.has_pending());
  writer.finish();
  EXPECT_TRUE(written.all().empty());
}

}  // namespace
