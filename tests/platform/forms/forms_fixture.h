#pragma once
// A toolkit on virtual time with scripted dialogs, and a blank form on it.

#include <gtest/gtest.h>

#include <memory>

#include "platform/clock/virtual_time.h"
#include "platform/forms/forms.h"

namespace platform::forms::test {

class FormsTest : public ::testing::Test {
 protected:
  FormsTest() : scheduler(clock), fake(scheduler), toolkit(*fake.toolkit) {}

  clock::VirtualClock clock;
  clock::VirtualScheduler scheduler;
  FakeToolkit fake;
  Toolkit& toolkit;
};

}  // namespace platform::forms::test
