/*
 * Fetches pages with libcurl, probes TCP ports, sets the machine's clock and reads dates out of
 * HTTP headers. Fetches and probes wait in slices of kSliceMs and run the caller's waiter between
 * them, whose false ends them. libcurl is bound at run time: load_curl fills a table of function
 * pointers that http_get calls through, while on_header and on_body gather the answer in a
 * Transfer on http_get's stack. A caller can pass the returned header text to header_value and the
 * value of its Date line to parse_http_date.
 */
#include "platform/net/net.h"

#include "platform/clock/clock.h"
#include "platform/dynlib/dynlib.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <mutex>

extern char** environ;

namespace platform::net {

namespace {

// Slices in which a wait looks at its socket before the waiter runs again.
constexpr int kSliceMs = 10;

// The sizes are compared first because std::equal reads as many characters from b as a has. The
// casts matter too: tolower on a negative char, such as a byte of UTF-8 text, is undefined.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

// "http://127.0.0.1:8080/x" -> true; any other host or scheme -> false.
bool is_loopback_http(std::string_view url) {
  if (!starts_with_nocase(url, "http://127.0.0.1")) return false;
  const std::string_view rest = url.substr(16);
  return rest.empty() || rest.front() == ':' || rest.front() == '/';
}

// The HTTP library's functions the requests call, looked up at run time
// (the header gives their types). The slots drop the "curl_" prefix: the
// header makes some of those names checking macros.
#define ZORVIA_CURL_FUNCTIONS(X)                 \
  X(global_init, curl_global_init)               \
  X(easy_init, curl_easy_init)                   \
  X(easy_setopt, curl_easy_setopt)               \
  X(easy_getinfo, curl_easy_getinfo)             \
  X(easy_strerror, curl_easy_strerror)           \
  X(easy_cleanup, curl_easy_cleanup)             \
  X(multi_init, curl_multi_init)                 \
  X(multi_add_handle, curl_multi_add_handle)     \
  X(multi_perform, curl_multi_perform)           \
  X(multi_poll, curl_multi_poll)                 \
  X(multi_info_read, curl_multi_info_read)       \
  X(multi_remove_handle, curl_multi_remove_handle) \
  X(multi_cleanup, curl_multi_cleanup)           \
  X(slist_append, curl_slist_append)             \
  X(slist_free_all, curl_slist_free_all)

// The macro list both declares the slots here and binds them in load_curl, so a further libcurl
// function needs one new entry there. decltype takes only the type from the header, which creates
// no link-time need for the library.
struct Curl {
#define ZORVIA_SLOT(slot, fn) decltype(&::fn) slot = nullptr;
  ZORVIA_CURL_FUNCTIONS(ZORVIA_SLOT)
#undef ZORVIA_SLOT
};

// Loads the library and sets it up once per process; nothing, with why in
// error, when it or one of its functions is missing.
std::optional<Curl> load_curl(const std::string& soname, std::string& error) {
  const auto library = dynlib::Library::open(soname, error);
  if (!library) return std::nullopt;
  Curl curl;
  bool ok = true;
// The chain of ok stops at the first function that cannot be bound, so error still tells of that
// one and no later bind touches it.
#define ZORVIA_BIND(slot, fn) ok = ok && library->bind(#fn, curl.slot, error);
  ZORVIA_CURL_FUNCTIONS(ZORVIA_BIND)
#undef ZORVIA_BIND
  if (!ok) return std::nullopt;
  // The flag is static, so another NativeNet that binds its own table does not run the global
  // set-up a second time.
  static std::once_flag once;
  std::call_once(once, [&] { curl.global_init(CURL_GLOBAL_DEFAULT); });
  return curl;
}

// Lives on http_get's stack and reaches both callbacks as their user pointer, so it must outlast
// the transfer.
struct Transfer {
  std::string headers;
  std::string body;
  bool want_body = false;
  std::size_t max_body = 0;
};

// libcurl hands over one header line at a time, without a terminating null, so the length must
// come from size * n.
size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::string_view line(data, size * n);
  // A redirect or a 100 answer starts a new header block; keep the last.
  if (starts_with_nocase(line, "HTTP/")) t->headers.clear();
  t->headers.append(line);
  return size * n;
}

size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (t->want_body && t->body.size() < t->max_body) {
    // Only what still fits is kept: with max_body 10 and 8 bytes held, a block of 5 adds 2.
    t->body.append(data, std::min(size * n, t->max_body - t->body.size()));
  }
  // The full size is reported even for bytes that were dropped, since libcurl takes a smaller
  // count as a write error and would fail the request. A page that is cut or not wanted therefore
  // still ends with ok set.
  return size * n;
}

// http_get fills curl_ and curl_error_ without a lock, so first requests on one object must not
// overlap in different threads. Each request has its own handles and Transfer, so a waiter may
// start another one while the first waits.
class NativeNet final : public Net {
 public:
  // The HTTP library is loaded and set up at the first request, so programs
  // that never fetch anything (the clock) do not map it at all.
  explicit NativeNet(NativeOptions options) : options_(std::move(options)) {}

  HttpResponse http_get(const HttpRequest& request, const Waiter& wait) override {
    HttpResponse out;
    const bool loopback = options_.allow_loopback_http && is_loopback_http(request.url);
    if (!starts_with_nocase(request.url, "https://") && !loopback) {
      out.error = "only https addresses are fetched";
      return out;
    }
    // A load that left an error text is not tried again: later requests fail at once with the same
    // reason.
    if (!curl_ && curl_error_.empty()) curl_ = load_curl(options_.http_library, curl_error_);
    if (!curl_) {
      out.error = "no HTTP client: " + curl_error_;
      return out;
    }
    const Curl& curl = *curl_;
    CURL* easy = curl.easy_init();
    CURLM* multi = curl.multi_init();
    if (!easy || !multi) {
      if (easy) curl.easy_cleanup(easy);
      if (multi) curl.multi_cleanup(multi);
      out.error = "no HTTP client";
      return out;
    }
    Transfer t;
    t.want_body = request.want_body;
    t.max_body = request.max_body_bytes;
    curl_slist* hdrs = nullptr;
    for (const auto& [name, value] : request.headers) hdrs = curl.slist_append(hdrs, (name + ": " + value).c_str());
    curl.easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, loopback ? "http" : "https");
    curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // A redirect is handed back as an answer like any other: a 301 gives ok with status 301, and
    // following it is left to the caller.
    curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // easy_setopt is variadic and reads a long for numeric options, so the cast is needed; the
    // same holds for the L suffixes above.
    curl.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeout_ms));
    curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout_ms));
    // libcurl does not copy this list, so it is freed only after the handle is gone.
    curl.easy_setopt(easy, CURLOPT_HTTPHEADER, hdrs);
    curl.easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl.easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl.easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl.multi_add_handle(multi, easy);

    int running = 1;
    CURLcode result = CURLE_OK;
    // multi_perform does what it can without blocking, and multi_poll then sleeps until a socket
    // is ready or the slice is over. The waiter thus gets its turn about every 10 ms even when the
    // server is silent.
    while (running) {
      if (curl.multi_perform(multi, &running) != CURLM_OK) {
        out.error = "HTTP client failure";
        break;
      }
      if (!running) break;
      curl.multi_poll(multi, nullptr, 0, kSliceMs, nullptr);
      if (wait && !wait()) {
        out.cancelled = true;
        out.error = "cancelled";
        break;
      }
    }
    // An error set inside the loop must stay: without the second test, a cancelled or broken
    // request could be taken for a finished one.
    if (!running && out.error.empty()) {
      int left = 0;
      // running at 0 says only that the transfer ended; whether it succeeded or timed out, for
      // example, stands in its DONE message.
      while (CURLMsg* msg = curl.multi_info_read(multi, &left)) {
        if (msg->msg == CURLMSG_DONE) result = msg->data.result;
      }
      if (result == CURLE_OK) {
        out.ok = true;
        curl.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &out.status);
        out.headers = std::move(t.headers);
        out.body = std::move(t.body);
      } else {
        out.error = curl.easy_strerror(result);
      }
    }
    // The easy handle leaves the multi handle before either is cleaned up, the order libcurl asks
    // for. Every way out of the loop passes here, so a cancelled request releases its handles too.
    curl.multi_remove_handle(multi, easy);
    curl.easy_cleanup(easy);
    curl.multi_cleanup(multi);
    curl.slist_free_all(hdrs);
    return out;
  }

  // Tries each address the name resolves to, IPv4 or IPv6, until one accepts. The sockets do not
  // block, so a connect still under way shows as EINPROGRESS and is waited for in slices.
  bool tcp_reachable(std::string_view host, int port, int timeout_ms, const Waiter& wait) override {
    if (host.empty() || port <= 0 || port > 65535) return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    // Name look-up blocks; it is bounded by the resolver's own timeout.
    if (getaddrinfo(std::string(host).c_str(), std::to_string(port).c_str(), &hints, &list) != 0) return false;
    bool reached = false;
    for (addrinfo* a = list; a && !reached; a = a->ai_next) {
      const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
      if (fd < 0) continue;
      if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
        reached = true;
      } else if (errno == EINPROGRESS) {
        // Time is counted in whole slices: a timeout_ms of 25 allows three polls, and 0 allows
        // none, so only a connect that succeeds at once counts then.
        for (int waited = 0; waited < timeout_ms; waited += kSliceMs) {
          pollfd p{fd, POLLOUT, 0};
          const int r = ::poll(&p, 1, kSliceMs);
          if (r > 0) {
            int err = 0;
            socklen_t len = sizeof err;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
            // A socket also turns writable when its connect fails, so SO_ERROR decides: 0 means
            // connected, and a refused connection leads on to the next address.
            reached = err == 0;
            break;
          }
          if (r < 0 && errno != EINTR) break;
          if (wait && !wait()) {
            ::close(fd);
            freeaddrinfo(list);
            return false;
          }
        }
      }
      ::close(fd);
    }
    freeaddrinfo(list);
    return reached;
  }

  TimeSetResult set_system_time(std::int64_t utc_seconds, const Waiter& wait) override {
    // timedatectl asks the system for the right and refuses while automatic
    // synchronisation runs; without systemd the clock is set directly.
    struct stat st {};
    // This folder exists only when systemd is the running init system, so its mere presence picks
    // the way.
    const bool systemd = ::stat("/run/systemd/system", &st) == 0;
    if (systemd) return set_with_timedatectl(utc_seconds, wait);
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(utc_seconds);
    if (::clock_settime(CLOCK_REALTIME, &ts) == 0) return {TimeSetOutcome::set, {}};
    // EPERM means the missing right; other errors, such as a time the kernel rejects, count as
    // failed.
    if (errno == EPERM) return {TimeSetOutcome::refused, std::strerror(errno)};
    return {TimeSetOutcome::failed, std::strerror(errno)};
  }

 private:
  static TimeSetResult set_with_timedatectl(std::int64_t utc_seconds, const Waiter& wait) {
    const time_t t = static_cast<time_t>(utc_seconds);
    tm utc{};
    gmtime_r(&t, &utc);
    char stamp[64];
    // The zone is written out because timedatectl would otherwise read the stamp as local time, as
    // in "2026-12-13 09:42:33 UTC".
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S UTC", &utc);
    std::array<std::string, 3> args = {"timedatectl", "set-time", stamp};
    // The pointers lead into the strings of args, which must stay unchanged until the spawn; the
    // null ends the list.
    std::array<char*, 4> argv = {args[0].data(), args[1].data(), args[2].data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "timedatectl", nullptr, nullptr, argv.data(), environ) != 0) {
      return {TimeSetOutcome::failed, "timedatectl cannot be started"};
    }
    int status = 0;
    for (;;) {
      // WNOHANG returns 0 while the child runs, which falls through to the waiter and the short
      // sleep.
      const pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid) break;
      if (r < 0 && errno != EINTR) return {TimeSetOutcome::failed, std::strerror(errno)};
      // The answer is not waited for in a busy loop: the window stays live
      // while the system asks for the right.
      if (wait) wait();
      ::usleep(kSliceMs * 1000);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {TimeSetOutcome::set, {}};
    return {TimeSetOutcome::refused, "timedatectl refused the change"};
  }

  NativeOptions options_;
  std::optional<Curl> curl_;
  std::string curl_error_;  // why the library could not be loaded
};

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Takes exactly `digits` digits, so "9:" fails where two are asked for. On failure s stays where
// it was, but out may hold part of the number.
bool read_number(std::string_view& s, int digits, int& out) {
  if (s.size() < static_cast<std::size_t>(digits)) return false;
  out = 0;
  for (int i = 0; i < digits; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    out = out * 10 + (s[i] - '0');
  }
  s.remove_prefix(digits);
  return true;
}

bool expect(std::string_view& s, char c) {
  if (s.empty() || s.front() != c) return false;
  s.remove_prefix(1);
  return true;
}

}  // namespace

std::unique_ptr<Net> make_native_net(NativeOptions options) { return std::make_unique<NativeNet>(options); }

std::optional<std::int64_t> parse_http_date(std::string_view text) {
  // IMF-fixdate: "Sun, 13 Dec 2026 09:42:33 GMT".
  std::string_view s = trim(text);
  const auto comma = s.find(',');
  // Only the length of the weekday is checked, not its name or whether it fits the date.
  if (comma == std::string_view::npos || comma != 3) return std::nullopt;
  s.remove_prefix(comma + 1);
  if (!expect(s, ' ')) return std::nullopt;
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  // The size test protects remove_prefix(3) below, which is undefined on a shorter view.
  if (!read_number(s, 2, day) || !expect(s, ' ') || s.size() < 3) return std::nullopt;
  const auto month_it = std::find(kMonths.begin(), kMonths.end(), s.substr(0, 3));
  if (month_it == kMonths.end()) return std::nullopt;
  s.remove_prefix(3);
  if (!expect(s, ' ') || !read_number(s, 4, year) || !expect(s, ' ') || !read_number(s, 2, hour) ||
      !expect(s, ':') || !read_number(s, 2, minute) || !expect(s, ':') || !read_number(s, 2, second) ||
      !expect(s, ' ') || s != "GMT") {
    return std::nullopt;
  }
  const unsigned month = static_cast<unsigned>(month_it - kMonths.begin()) + 1;
  // February has 29 here and the leap test below takes it back: 29 Feb 2100 is refused, since 2100
  // divides by 100 but not by 400.
  static constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day < 1 || day > kDays[month - 1] || (month == 2 && day == 29 && !leap) || hour > 23 || minute > 59 ||
      second > 60) {
    return std::nullopt;
  }
  // A second of 60 is let through for leap seconds, so 23:59:60 gives the same number as 00:00:00
  // of the next day. The time 09:42:33 adds 32400 + 2520 + 33 = 34953 to the day's start.
  return clock::days_from_civil(year, static_cast<int>(month), day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::optional<std::string> header_value(std::string_view headers, std::string_view name) {
  while (!headers.empty()) {
    const auto end = headers.find('\n');
    std::string_view line = headers.substr(0, end);
    headers = end == std::string_view::npos ? std::string_view{} : headers.substr(end + 1);
    const auto colon = line.find(':');
    // The status line, such as "HTTP/1.1 200 OK", and the blank last line have no colon and are
    // passed over.
    if (colon == std::string_view::npos) continue;
    // The line is split at its first colon, so those inside a time stay in the value. A header
    // present but empty gives an empty string, not nothing.
    if (iequals(trim(line.substr(0, colon)), name)) return std::string(trim(line.substr(colon + 1)));
  }
  return std::nullopt;
}

}  // namespace platform::net
