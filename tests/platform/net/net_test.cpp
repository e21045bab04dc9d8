/*
 * Checks the reading of HTTP dates and headers, then the native net's requests and connection
 * probes against a small server on this machine, and last a scripted net that only records what it
 * was asked. Most native tests pair a result with the server's request count or the error text,
 * which shows whether a request was refused early or failed on the way. Plain HTTP needs an option
 * that allows it for the loopback address, so the tests that fetch from the local server switch it
 * on.
 */
#include "platform/net/net.h"

#include <gtest/gtest.h>

#include "tests/support/local_http_server.h"

namespace platform::net {
namespace {

using test_support::LocalHttpServer;

TEST(HttpDate, ReadsOnlyTheStandardForm) {
  struct Case {
    const char* text;
    // Zero is a valid time, as the 1970 row shows, so a refused text needs a value of its own.
    std::optional<std::int64_t> seconds;
  };
  // Spaces around the date are allowed, but the day needs two digits, the month its exact letter
  // case and the zone must be GMT. 29 February is accepted in 2028, a leap year, and refused in
  // 2027.
  const Case cases[] = {
      {"Sun, 13 Dec 2026 09:42:33 GMT", 1797154953},
      {"  Thu, 01 Jan 1970 00:00:00 GMT ", 0},
      {"Tue, 29 Feb 2028 12:00:00 GMT", 1835438400},
      {"Sun, 29 Feb 2027 12:00:00 GMT", std::nullopt},
      {"Sun, 13 Dec 2026 09:42:33", std::nullopt},
      {"Sun, 13 Dec 2026 09:42:33 UTC", std::nullopt},
      {"Sunday, 13-Dec-26 09:42:33 GMT", std::nullopt},
      {"Sun, 13 dec 2026 09:42:33 GMT", std::nullopt},
      {"Sun, 13 Dec 2026 24:00:00 GMT", std::nullopt},
      {"Sun, 1 Dec 2026 09:42:33 GMT", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_http_date(c.text), c.seconds) << c.text;
}

TEST(HttpHeaders, NamesCompareWithoutLetterCase) {
  const std::string h = "HTTP/1.1 200 OK\r\nServer: a\r\ndate:  Sun, 13 Dec 2026 09:42:33 GMT \r\n\r\n";
  // The line is written as "date:" with extra spaces on both sides of its value, which must be
  // trimmed.
  EXPECT_EQ(header_value(h, "Date"), "Sun, 13 Dec 2026 09:42:33 GMT");
  EXPECT_EQ(header_value(h, "server"), "a");
  EXPECT_EQ(header_value(h, "Expires"), std::nullopt);
}

// Content-Length is the byte count of "hello"; the two have to change together.
const std::string kAnswer = "HTTP/1.1 200 OK\r\nDate: Sun, 13 Dec 2026 09:42:33 GMT\r\nContent-Length: 5\r\n\r\nhello";

TEST(NativeNet, FetchesOnlyHttpsExceptTheLoopbackWhenAllowed) {
  LocalHttpServer server(kAnswer);
  HttpRequest request;
  request.url = server.url();
  request.want_body = true;
  // Without options plain HTTP is refused even for the loopback address.
  const auto strict = make_native_net();
  const auto refused = strict->http_get(request, {});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(server.requests(), 0) << "refused before any connection";

  const auto tests = make_native_net({.allow_loopback_http = true});
  const auto got = tests->http_get(request, {});
  ASSERT_TRUE(got.ok) << got.error;
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(header_value(got.headers, "Date"), "Sun, 13 Dec 2026 09:42:33 GMT");
  EXPECT_EQ(got.body, "hello");

  // A name that only starts like the loopback address is no loopback.
  request.url = "http://127.0.0.1.example.invalid/";
  EXPECT_FALSE(tests->http_get(request, {}).ok);
}

TEST(NativeNet, AFailedSecureConnectionIsNoAnswer) {
  LocalHttpServer server(kAnswer);  // speaks plain HTTP, no TLS
  HttpRequest request;
  // The client starts a TLS handshake and gets no TLS in reply, which must end as an error with a
  // text and not as a fetched page.
  request.url = "https://127.0.0.1:" + std::to_string(server.port()) + "/";
  const auto got = make_native_net()->http_get(request, {});
  EXPECT_FALSE(got.ok);
  EXPECT_FALSE(got.error.empty());
}

TEST(NativeNet, TheWaiterCancelsARequest) {
  LocalHttpServer server("", LocalHttpServer::Mode::hold);
  HttpRequest request;
  request.url = server.url();
  int waits = 0;
  // The waiter returns true to go on. Its tenth call returns false, and the count of exactly 10
  // shows that it is not asked again after that.
  const auto got = make_native_net({.allow_loopback_http = true})->http_get(request, [&] { return ++waits < 10; });
  EXPECT_FALSE(got.ok);
  EXPECT_TRUE(got.cancelled);
  EXPECT_EQ(waits, 10);
}

// Without the HTTP library, or with one that lacks what is called, every
// request is "no HTTP client" and reaches nobody; probes need no library.
TEST(NativeNet, WithoutItsHttpLibraryRequestsFailCleanly) {
  LocalHttpServer server(kAnswer);
  HttpRequest request;
  request.url = server.url();
  // The first library cannot be loaded; the second loads but has none of the HTTP functions.
  for (const char* library : {"libzorvia-no-such-curl.so.4", "libc.so.6"}) {
    SCOPED_TRACE(library);
    const auto n = make_native_net({.allow_loopback_http = true, .http_library = library});
    // The second attempt shows that a failed load gives the same answer again on the same object.
    for (int attempt = 0; attempt < 2; ++attempt) {
      const auto got = n->http_get(request, {});
      EXPECT_FALSE(got.ok);
      EXPECT_FALSE(got.cancelled);
      // rfind() from position 0 tests whether the text starts with these words.
      EXPECT_EQ(got.error.rfind("no HTTP client: ", 0), 0u) << got.error;
    }
    EXPECT_TRUE(n->tcp_reachable("127.0.0.1", server.port(), 3000, {}));
  }
  // The probes above did connect, but a bare connection is not counted as a request.
  EXPECT_EQ(server.requests(), 0);
}

TEST(NativeNet, ReachabilityIsAConnection) {
  LocalHttpServer server(kAnswer);
  const auto n = make_native_net();
  EXPECT_TRUE(n->tcp_reachable("127.0.0.1", server.port(), 3000, {}));
  int closed = 0;
  {
    // Lives only in this block, so its port was in use a moment ago and has no listener when it is
    // probed.
    LocalHttpServer gone(kAnswer);
    closed = gone.port();
  }
  EXPECT_FALSE(n->tcp_reachable("127.0.0.1", closed, 3000, {}));
  EXPECT_FALSE(n->tcp_reachable("", 443, 3000, {}));
}

TEST(ScriptedNet, ReachesNoNetworkAndRecordsWhatWasAsked) {
  ScriptedNet n;
  HttpRequest request;
  request.url = "https://www.example.org/";
  EXPECT_FALSE(n.http_get(request, {}).ok);
  EXPECT_EQ(n.requested, std::vector<std::string>{"https://www.example.org/"});
  // Setting the time is refused until the test chooses another outcome, and a refused time is not
  // recorded.
  EXPECT_EQ(n.set_system_time(5, {}).outcome, TimeSetOutcome::refused);
  EXPECT_TRUE(n.times_set.empty());
  n.time_outcome = TimeSetOutcome::set;
  EXPECT_TRUE(n.set_system_time(5, {}).ok());
  EXPECT_EQ(n.times_set, std::vector<std::int64_t>{5});
}

}  // namespace
}  // namespace platform::net
