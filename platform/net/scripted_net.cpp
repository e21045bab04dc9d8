// A network of scripted answers for tests, or one that passes requests on.
#include "platform/net/net.h"

namespace platform::net {

// The returned waiter keeps a copy of wait but points to this object, so it must not outlive it.
// An empty wait counts as "go on".
Waiter ScriptedNet::wrap(const Waiter& wait) const {
  return [this, wait] {
    if (on_wait) on_wait();
    return wait ? wait() : true;
  };
}

HttpResponse ScriptedNet::http_get(const HttpRequest& request, const Waiter& wait) {
  requested.push_back(request.url);
  if (through) {
    HttpResponse response = through->http_get(request, wrap(wait));
    cancelled += response.cancelled;
    return response;
  }
  // The address must match exactly and the first match wins; entries are not used up, so a
  // repeated request gets the same answer.
  for (const auto& [url, response] : answers) {
    if (url == request.url) return response;
  }
  HttpResponse none;
  none.error = "no answer";
  return none;
}

bool ScriptedNet::tcp_reachable(std::string_view host, int port, int timeout_ms, const Waiter& wait) {
  probed.push_back(std::string(host) + ":" + std::to_string(port));
  if (through) return through->tcp_reachable(host, port, timeout_ms, wrap(wait));
  return reachable;
}

TimeSetResult ScriptedNet::set_system_time(std::int64_t utc_seconds, const Waiter&) {
  // No clock is touched: time_outcome alone decides the answer.
  if (time_outcome == TimeSetOutcome::set) times_set.push_back(utc_seconds);
  return {time_outcome, time_outcome == TimeSetOutcome::set ? "" : "refused"};
}

}  // namespace platform::net
