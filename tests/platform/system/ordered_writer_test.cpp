#include "platform/system/ordered_writer.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/held_write.h"

namespace {

using platform::system::OrderedWriter;
using test_support::HeldWrite;
using test_support::Written;

// Writes handed over while one is under way are all made, in the order
// they came, on the writer's thread; finish returns once the last is made.
TEST(OrderedWriter, MakesEveryWriteHandedOverInOrder) {
  OrderedWriter writer;
  Written written;
  {
    HeldWrite held(writer);
    for (const char* value : {"append 1", "settings 2", "raise", "clear"}) writer.hand(written.of(value));
    EXPECT_TRUE(written.all().empty());
    held.let_go_once([] { return true; });
    writer.finish();
    EXPECT_EQ(written.all(), (std::vector<std::string>{"append 1", "settings 2", "raise", "clear"}));
  }
  for (const std::thread::id& id : written.threads) EXPECT_NE(id, std::this_thread::get_id());
}

// stop makes what waits before the thread ends, and a write handed over
// after it is still made, after the others, on the caller's thread.
TEST(OrderedWriter, StopMakesWhatWaitsAndLaterWritesAreMadeAtOnce) {
  OrderedWriter writer;
  Written written;
  {
    HeldWrite held(writer);
    writer.hand(written.of("waiting 1"));
    writer.hand(written.of("waiting 2"));
    held.let_go_once([] { return true; });
    writer.stop();
    EXPECT_EQ(written.all(), (std::vector<std::string>{"waiting 1", "waiting 2"}));
  }
  writer.hand(written.of("after"));
  EXPECT_EQ(written.all(), (std::vector<std::string>{"waiting 1", "waiting 2", "after"}));
  EXPECT_EQ(written.threads.back(), std::this_thread::get_id());
}

}  // namespace
