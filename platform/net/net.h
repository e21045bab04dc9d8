#pragma once
// The network as the settings program uses it: a web page fetched over HTTPS
// (its headers and, when asked for, its text), a reachability probe of a
// host, and setting the machine's clock.
//
// A request never blocks the window: while it waits the caller's `Waiter`
// runs every few milliseconds to let pending events run, and its answer
// decides whether the request goes on (false cancels it at once). Every
// request is bounded (connect and whole transfer).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::net {

// Runs while a request waits; false cancels the request.
using Waiter = std::function<bool()>;

struct HttpRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  int timeout_ms = 5000;  // connect, and the whole transfer
  bool want_body = false;
  std::size_t max_body_bytes = 1 << 20;  // the text is cut here
};

struct HttpResponse {
  bool ok = false;         // an answer came (any status)
  bool cancelled = false;  // the waiter ended the request
  long status = 0;
  std::string headers;     // all header lines of the final answer, CR LF each
  std::string body;
  std::string error;       // why there is no answer
};

enum class TimeSetOutcome {
  set,      // the clock now shows the time
  refused,  // no right to change it, or automatic synchronisation is on
  failed,   // the change could not be tried
};

struct TimeSetResult {
  TimeSetOutcome outcome = TimeSetOutcome::failed;
  std::string message;
  bool ok() const { return outcome == TimeSetOutcome::set; }
};

class Net {
 public:
  virtual ~Net() = default;
  // A GET of `request.url`. Only https addresses are fetched (certificates
  // and host names checked); anything else fails without a connection.
  virtual HttpResponse http_get(const HttpRequest& request, const Waiter& wait) = 0;
  // True when a TCP connection to host:port opens within timeout_ms.
  virtual bool tcp_reachable(std::string_view host, int port, int timeout_ms, const Waiter& wait) = 0;
  // Sets the machine's clock to the UTC time (seconds since 1970).
  virtual TimeSetResult set_system_time(std::int64_t utc_seconds, const Waiter& wait) = 0;
};

struct NativeOptions {
  // Lets plain http reach 127.0.0.1 (a test's own server); no other host.
  bool allow_loopback_http = false;
  // The HTTP library, loaded at the first request (by its versioned file
  // name); without it every request fails with "no HTTP client".
  std::string http_library = "libcurl.so.4";
};

std::unique_ptr<Net> make_native_net(NativeOptions options = {});

// ---- the `Date` header ------------------------------------------------------

// Seconds since 1970 (UTC) of an HTTP date ("Sun, 13 Dec 2026 09:42:33 GMT");
// nothing for any other text.
std::optional<std::int64_t> parse_http_date(std::string_view text);
// The value of the first header line named `name` (letter case ignored),
// blanks trimmed; nothing when there is none.
std::optional<std::string> header_value(std::string_view headers, std::string_view name);

// ---- a scripted network for tests ----------------------------------------

// Answers from a script and records what was asked; it reaches no network.
// With `through` set, requests and probes go to that net instead (a test's
// own server on 127.0.0.1), and `on_wait` runs at each wait (to move virtual
// time while a real request waits).
class ScriptedNet final : public Net {
 public:
  HttpResponse http_get(const HttpRequest& request, const Waiter& wait) override;
  bool tcp_reachable(std::string_view host, int port, int timeout_ms, const Waiter& wait) override;
  TimeSetResult set_system_time(std::int64_t utc_seconds, const Waiter& wait) override;

  // Answers by address; an address without one gets no answer.
  std::vector<std::pair<std::string, HttpResponse>> answers;
  bool reachable = true;
  TimeSetOutcome time_outcome = TimeSetOutcome::refused;

  std::vector<std::string> requested;    // addresses, in order
  int cancelled = 0;                     // requests passed on that their waiter ended
  std::vector<std::string> probed;       // "host:port", in order
  std::vector<std::int64_t> times_set;   // only the sets that succeeded

  std::unique_ptr<Net> through;
  std::function<void()> on_wait;

 private:
  Waiter wrap(const Waiter& wait) const;
};

}  // namespace platform::net
