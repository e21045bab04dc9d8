/*
 * Opens libraries by name and checks that a failure leaves a message naming what was missing,
 * while a found function can be called through its typed pointer.
 */
#include "platform/dynlib/dynlib.h"

#include <gtest/gtest.h>

#include <cstring>

namespace platform::dynlib {
namespace {

TEST(DynlibTest, AMissingLibraryIsReportedWithoutLoading) {
  std::string error;
  EXPECT_FALSE(Library::open("libzorvia-no-such-library.so.0", error));
  EXPECT_NE(error.find("libzorvia-no-such-library.so.0"), std::string::npos) << error;
}

TEST(DynlibTest, FunctionsAreFoundTypedAndMissingOnesLeaveTheirSlot) {
  std::string error;
  const auto libc = Library::open("libc.so.6", error);
  ASSERT_TRUE(libc) << error;

  decltype(&std::strlen) length = nullptr;
  ASSERT_TRUE(libc->bind("strlen", length, error)) << error;
  EXPECT_EQ(length("seven c"), 7u);

  // Starts from a valid pointer, not null, so a failed bind that cleared the slot would be
  // noticed.
  decltype(&std::strlen) missing = length;
  EXPECT_FALSE(libc->bind("zorvia_no_such_function", missing, error));
  EXPECT_EQ(missing, length);
  EXPECT_EQ(error, "libc.so.6 has no zorvia_no_such_function");
}

}  // namespace
}  // namespace platform::dynlib
