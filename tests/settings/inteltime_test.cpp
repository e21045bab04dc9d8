// The network time page against a real HTTP server of the test's own on
// 127.0.0.1; the clock itself is set through the scripted network.

#include "settings/inteltime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "platform/services/fake_services.h"
#include "tests/support/local_http_server.h"
#include "shell_fixture.h"

namespace settings {
namespace {

using test_support::LocalHttpServer;
using testing::ShellTest;
namespace net = platform::net;

std::string answer_with(const std::string& date_line) {
  return "HTTP/1.1 200 OK\r\n" + date_line + "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

// 2026-12-13 09:42:33 UTC.
constexpr std::int64_t kServerUtc = 1797154953;

class NetworkTimeTest : public ShellTest {
 protected:
  void SetUp() override { start(); }

  // All six time sites and the probe at the test's server; the clock may be
  // set (or refused) as `outcome` says.
  void route_to(const LocalHttpServer& server, net::TimeSetOutcome outcome, int probe_port = 0) {
    std::ofstream ini(s.install_file("Config.ini"));
    ini << "[Configs]\n";
    for (int i = 1; i <= 6; ++i) ini << "校时网址" << i << "=" << server.url() << "\n";
    ini << "联网检测主机=127.0.0.1:" << (probe_port ? probe_port : server.port()) << "\n";
    ini.close();
    auto& fake = s.fake_net();
    fake.through = net::make_native_net({.allow_loopback_http = true});
    fake.time_outcome = outcome;
    // Virtual time moves while a real request waits, as real time would.
    fake.on_wait = [this] {
      ++waits;
      if (close_after_waits && waits == close_after_waits) page().Command1.press();
      s.advance(wait_step_ms);
    };
  }
  inteltime& page() { return main().time_page(); }
  // Opens the page and runs the probe and the first pass.
  void open_and_run() {
    click(7);
    ASSERT_TRUE(page().loaded());
    EXPECT_EQ(page().labMsg.caption(), "网络时间获取中...");
    s.advance(100);
    s.advance(1000);
  }

  int waits = 0;
  int close_after_waits = 0;
  int wait_step_ms = 50;
};

TEST_F(NetworkTimeTest, TheFirstAnsweringSiteSetsTheClock) {
  LocalHttpServer server(answer_with("Date: Sun, 13 Dec 2026 09:42:33 GMT\r\n"));
  route_to(server, net::TimeSetOutcome::set);
  open_and_run();
  EXPECT_EQ(page().labMsg.caption(), "校时成功!5秒后关闭!");
  EXPECT_EQ(page().Label6.caption(), "2026-12-13 17:42:33");
  EXPECT_EQ(s.fake_net().times_set, std::vector<std::int64_t>{kServerUtc});
  EXPECT_EQ(server.requests(), 1) << "the other sites are not asked";
  s.advance(1000);
  EXPECT_EQ(page().labMsg.caption(), "校时成功!4秒后关闭!");
  s.advance(4000);
  EXPECT_FALSE(page().loaded());
  EXPECT_EQ(main().active_form(), &about());
}

TEST_F(NetworkTimeTest, WithoutTheRightTheClockStaysAndThePageSaysSo) {
  LocalHttpServer server(answer_with("date: Sun, 13 Dec 2026 09:42:33 GMT\r\n"));
  route_to(server, net::TimeSetOutcome::refused);
  open_and_run();
  EXPECT_EQ(page().labMsg.caption(), "校时失败!5秒后关闭!");
  EXPECT_EQ(page().Label6.caption(), "");
  EXPECT_TRUE(s.fake_net().times_set.empty());
  s.advance(1000);
  EXPECT_EQ(page().labMsg.caption(), "校时失败!4秒后关闭!");
  // The outcome ends the passes: no later request, no second attempt.
  s.advance(6000);
  EXPECT_EQ(server.requests(), 1);
  EXPECT_FALSE(page().loaded());
}

// 16:00 GMT is midnight in Beijing, which counts as no time.
TEST_F(NetworkTimeTest, AMalformedOrMissingDateCountsAsNoAnswer) {
  for (const char* line : {"Date: yesterday at noon\r\n", "", "Date: Sat, 12 Dec 2026 16:00:00 GMT\r\n",
                           "Date: Sun, 31 Feb 2026 09:42:33 GMT\r\n"}) {
    SCOPED_TRACE(line);
    LocalHttpServer server(answer_with(line));
    route_to(server, net::TimeSetOutcome::set);
    open_and_run();
    EXPECT_GE(server.requests(), 6) << "every site is asked";
    s.advance(12000);
    EXPECT_EQ(page().labMsg.caption(), "未联网，请稍后再试");
    EXPECT_TRUE(s.fake_net().times_set.empty());
    s.advance(3000);
    EXPECT_FALSE(page().loaded());
  }
}

TEST_F(NetworkTimeTest, NoAnswerWithinTheLimitGivesUp) {
  LocalHttpServer server("", LocalHttpServer::Mode::hold);
  route_to(server, net::TimeSetOutcome::set);
  wait_step_ms = 200;
  open_and_run();
  EXPECT_EQ(page().labMsg.caption(), "未联网，请稍后再试");
  EXPECT_EQ(page().give_up_count, 12);
  EXPECT_TRUE(s.fake_net().times_set.empty());
  // The request in flight was dropped at the give-up, not left to its own
  // five-second bound.
  EXPECT_EQ(s.fake_net().cancelled, 1);
  EXPECT_EQ(server.requests(), 1);
  s.advance(3000);
  EXPECT_FALSE(page().loaded());
}

TEST_F(NetworkTimeTest, ClosingThePageCancelsTheRequest) {
  LocalHttpServer server("", LocalHttpServer::Mode::hold);
  route_to(server, net::TimeSetOutcome::set);
  close_after_waits = 20;
  open_and_run();
  EXPECT_FALSE(page().loaded());
  EXPECT_EQ(main().active_form(), &about());
  EXPECT_EQ(s.fake_net().cancelled, 1) << "the close ends the request";
  EXPECT_EQ(server.requests(), 1) << "no further site is asked after the close";
  for (int i = 0; i < 1000 && server.hung_up() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(server.hung_up(), 1);
  s.advance(20000);
  EXPECT_EQ(server.requests(), 1);
  EXPECT_TRUE(s.fake_net().times_set.empty());
}

TEST_F(NetworkTimeTest, NoNetworkEndsAfterTheProbeWithoutARequest) {
  LocalHttpServer server(answer_with("Date: Sun, 13 Dec 2026 09:42:33 GMT\r\n"));
  int closed_port = 0;
  {
    LocalHttpServer gone("");
    closed_port = gone.port();
  }
  route_to(server, net::TimeSetOutcome::set, closed_port);
  click(7);
  s.advance(100);
  EXPECT_EQ(page().labMsg.caption(), "未联网，请稍后再试");
  s.advance(3000);
  EXPECT_FALSE(page().loaded());
  EXPECT_EQ(server.requests(), 0);
}

// Without a probe host of its own the page probes the site it will ask
// first, on that site's port: the first site that is configured, not site 1.
TEST_F(NetworkTimeTest, TheProbeTakesTheFirstConfiguredSiteAndItsPort) {
  LocalHttpServer server(answer_with("Date: Sun, 13 Dec 2026 09:42:33 GMT\r\n"));
  route_to(server, net::TimeSetOutcome::set);
  std::ofstream(s.install_file("Config.ini")) << "[Configs]\n校时网址1=\n校时网址3=" << server.url() << "\n";
  open_and_run();
  EXPECT_EQ(s.fake_net().probed, std::vector<std::string>{"127.0.0.1:" + std::to_string(server.port())});
  EXPECT_EQ(page().labMsg.caption(), "校时成功!5秒后关闭!");
  EXPECT_EQ(server.requests(), 1);
}

// Keys left empty ask nobody: a pass over one configured site that gives
// no time asks it once.
TEST_F(NetworkTimeTest, AnEmptySiteKeyIsNotAskedInPlaceOfAnother) {
  LocalHttpServer server(answer_with(""));
  route_to(server, net::TimeSetOutcome::set);
  std::ofstream(s.install_file("Config.ini")) << "[Configs]\n校时网址1=\n校时网址2=\n校时网址3=" << server.url()
                                             << "\n校时网址4=\n校时网址5=\n校时网址6=\n";
  open_and_run();
  EXPECT_EQ(server.requests(), 1);
}

TEST(NetworkTimeText, IsBeijingTimeOfTheSite) {
  platform::FakeServices s{false};
  net::HttpResponse r;
  r.ok = true;
  r.headers = "HTTP/1.1 200 OK\r\nServer: x\r\nDate: Thu, 31 Dec 2026 20:00:00 GMT\r\n\r\n";
  s.fake_net().answers = {{"https://time.example.org", r}};
  EXPECT_EQ(network_time(s, "", {}), "") << "no site configured";
  EXPECT_TRUE(s.fake_net().requested.empty());
  std::ofstream(s.install_file("Config.ini")) << "[Configs]\n校时网址1=https://time.example.org\n";
  EXPECT_EQ(network_time(s, "", {}), "2027-01-01 04:00:00") << "an empty address asks the first site";
  std::ofstream(s.install_file("Config.ini")) << "[Configs]\n校时网址1=\n校时网址2=https://time.example.org\n";
  EXPECT_EQ(network_time(s, "", {}), "2027-01-01 04:00:00") << "the first site that is configured";
  EXPECT_EQ(network_time(s, "https://elsewhere.example.org", {}), "");
}

}  // namespace
}  // namespace settings
