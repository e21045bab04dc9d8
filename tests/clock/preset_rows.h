#pragma once
// Rows of the preset library in testData.db, written as the settings
// program writes them.

#include <gtest/gtest.h>

#include <string>

#include "platform/services/fake_services.h"

namespace clock_test {

inline void exec(platform::FakeServices& s, const std::string& sql, const platform::database::Params& p = {}) {
  auto conn = s.open_database(s.connection_text());
  ASSERT_TRUE(conn);
  auto r = conn->execute(sql, p);
  ASSERT_TRUE(r) << r.message();
}

// A preset row of clocksetting: name, duration, checkvalue, face kind.
inline void add_preset(platform::FakeServices& s, int id, const std::string& name, const std::string& time_all,
                       const std::string& checkvalue = "11110000011011101111111110",
                       const std::string& fontselect = "120080", int end_event = 1) {
  exec(s,
       "insert into clocksetting values (?, ?, '', '', ?, 60, 30, 5, ?, '10001', ?, '', 0, 0, '', 3,"
       " 'start.wav\\Timeout.wav\\Timeout.wav\\Timeout.wav\\Stop.wav', '讲课', 'Zorvia', '时间到!', 'Trebuchet MS',"
       " ?, '', 30, '16711680', '255')",
       {id, name, time_all, checkvalue, end_event, fontselect});
}

}  // namespace clock_test
