// The test programs stand in a folder of their own, away from the install
// folder the reader of .xls workbooks stands in: their reads go to the
// build's reader, named by the build.
#include "platform/spreadsheet/import.h"

namespace {
[[maybe_unused]] const bool kReaderSet = (platform::spreadsheet::set_xls_reader(ZORVIA_XLS_READER), true);
}  // namespace
