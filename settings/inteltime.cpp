/*
 * Fetches the time from configured web sites, sets the system clock from it and runs the page that
 * shows this. Timers drive the page: loading starts the local clock and a single probe, a
 * successful probe starts the calibration passes, and each pass asks the sites in order. A
 * one-second tick limits the total time, and finish() ends the work and starts the countdown that
 * unloads the page. Probe and requests process window events while they wait, so other handlers
 * can run in the middle of them. For that reason a pass remembers the value of opening_ and checks
 * pass_alive() after each wait.
 */
#include "settings/inteltime.h"

#include <array>
#include <cstdio>

#include "settings/Frm_about.h"
#include "settings/Frm_set_center.h"
#include "settings/fun_ml.h"

namespace settings {

namespace forms = platform::forms;
namespace net = platform::net;

namespace {

constexpr std::int64_t kBeijingOffset = 8 * 3600;
// Ticks of Timer4, one a second, so the page gives up about 12 seconds after the first pass
// begins.
constexpr int kGiveUpTicks = 12;
constexpr int kPassIntervalMs = 6000;

}  // namespace

std::string date_time_text(std::int64_t seconds, const char* separator) {
  // The seconds are split into date and time as they stand, so the caller must already have added
  // any zone offset.
  const auto t = platform::clock::civil_from_ms(seconds * 1000);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d%s%02d:%02d:%02d", t.year, t.month, t.day, separator, t.hour, t.minute,
                t.second);
  return buf;
}

std::optional<std::int64_t> network_time_seconds(platform::Services& s, std::string url, const net::Waiter& wait) {
  if (url.empty()) url = first_time_site(s);
  if (url.empty()) return std::nullopt;  // no site configured: nobody is asked
  net::HttpRequest request;
  request.url = url;
  // These headers ask caches on the way for a fresh answer; a stored one could carry an old Date.
  request.headers = {{"If-Modified-Since", "0"}, {"Cache-Control", "no-cache"}, {"Connection", "close"}};
  const net::HttpResponse response = s.net().http_get(request, wait);
  if (!response.ok) return std::nullopt;
  const auto date = net::header_value(response.headers, "Date");
  if (!date) return std::nullopt;
  const auto utc = net::parse_http_date(*date);
  if (!utc) return std::nullopt;
  // A Date of 09:42:33 GMT becomes 17:42:33 here; time_calibrate takes the offset off again before
  // it sets the clock.
  return *utc + kBeijingOffset;
}

std::string network_time(platform::Services& s, std::string url, const net::Waiter& wait) {
  const auto t = network_time_seconds(s, std::move(url), wait);
  return t ? date_time_text(*t) : std::string();
}

inteltime::inteltime(Frm_set_center& main) : Form(main.toolkit(), "inteltime"), main_(main), s_(main.services()) {
  set_caption("网络校时");
  set_border_style(forms::BorderStyle::None);
  set_back_color(0x00FFFFFFu);
  move(0, 0, 7147, 7545);

  Frame1.move(600, 600, 5900, 1500);
  Frame1.set_back_color(0x00FFFFFFu);
  Label1.set_caption("本地时间");
  Label1.set_back_style(0);
  Label1.move(240, 180, 2000, 300);
  labTime.set_back_style(0);
  labTime.set_font_size(18);
  labTime.set_font_bold(true);
  labTime.set_alignment(forms::Alignment::Center);
  labTime.move(120, 600, 5660, 600);
  labMsg.set_caption("网络时间获取中...");
  labMsg.set_back_style(0);
  labMsg.set_font_size(12);
  labMsg.set_fore_color(0x00C00000u);
  labMsg.set_alignment(forms::Alignment::Center);
  labMsg.move(600, 2400, 5900, 420);
  Frame2.set_caption("说明  ");
  Frame2.move(600, 3120, 5900, 1560);
  Frame2.set_back_color(0x00FFFFFFu);
  const std::array<forms::Label*, 3> notes = {&Label3, &Label4, &Label5};
  const std::array<const char*, 3> texts = {"以互联网时间服务器为标准", "设置本机时间为北京时间", "误差在1秒内"};
  for (std::size_t i = 0; i < notes.size(); ++i) {
    notes[i]->set_caption(texts[i]);
    notes[i]->set_back_style(0);
    notes[i]->move(360, 360 + static_cast<double>(i) * 360, 5000, 300);
  }
  Command1.set_caption("关闭");
  Command1.move(2850, 5040, 1400, 450);
  Command1.on_click = [this] { Command1_Click(); };
  // Label2 and Label6 stay hidden and serve as storage: Timer3_Timer reads the remaining seconds
  // back from Label2.
  Label2.set_visible(false);
  Label6.set_visible(false);
  Shape1.move(480, 480, 6140, 2480);
  Shape2.move(480, 3000, 6140, 2700);
  Shape1.set_border_color(0x00C0C0C0u);
  Shape2.set_border_color(0x00C0C0C0u);

  Timer1.on_timer = [this] { Timer1_Timer(); };
  Timer2.on_timer = [this] { Timer2_Timer(); };
  Timer3.on_timer = [this] { Timer3_Timer(); };
  Timer4.on_timer = [this] { Timer4_Timer(); };
  Timer5.on_timer = [this] { Timer5_Timer(); };
  on_load = [this] { Form_Load(); };
  on_unload = [this] { Form_Unload(); };
  on_mouse_move = [this](int, int, double, double) { main_.clear_panel_highlight(); };
}

std::string inteltime::now_text() const {
  const auto t = s_.clock().local_now();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d  %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return buf;
}

// The loaded and finished checks alone would not notice a page closed and opened again during a
// wait; the changed opening_ does.
bool inteltime::pass_alive(std::uint64_t opening) const { return loaded() && !finished_ && opening == opening_; }

void inteltime::Form_Load() {
  // A new number makes a pass left over from an earlier load fail pass_alive() at its next check.
  ++opening_;
  finished_ = false;
  countdown_prefix_.clear();
  give_up_count = 0;
  labMsg.set_caption("网络时间获取中...");
  Label2.set_caption("");
  Label6.set_caption("");
  // Timer5_Timer lengthens this interval, so each load puts it back to have its first pass come
  // after one second.
  Timer5.set_interval(1000);
  Timer1.set_enabled(true);
  Timer2.set_interval(100);
  Timer2.set_enabled(true);
  Timer4.set_enabled(false);
  labTime.set_caption(now_text());
}

void inteltime::stop_timers() {
  for (forms::Timer* t : {&Timer1, &Timer2, &Timer3, &Timer4, &Timer5}) t->set_enabled(false);
}

void inteltime::Form_Unload() { stop_timers(); }

void inteltime::Command1_Click() {
  stop_timers();
  main_.about().set_focus();
  unload();
}

void inteltime::Timer1_Timer() { labTime.set_caption(now_text()); }

void inteltime::finish(const std::string& message, std::string countdown_prefix, int seconds) {
  // This also makes pass_alive() false, so a request still waiting is cancelled the next time its
  // waiter runs.
  finished_ = true;
  countdown_prefix_ = std::move(countdown_prefix);
  labMsg.set_caption(message);
  // The count must be in place before Timer3 starts, because its handler takes the number from
  // this caption.
  Label2.set_caption(std::to_string(seconds));
  Timer2.set_enabled(false);
  Timer4.set_enabled(false);
  Timer5.set_enabled(false);
  Timer3.set_enabled(true);
}

void inteltime::Timer2_Timer() {
  // Stopped before the probe, whose waits process events; otherwise another tick could start a
  // second probe inside this one.
  Timer2.set_enabled(false);
  const std::uint64_t opening = opening_;
  // With neither a probe host nor a time site configured the list is empty, ping_host returns
  // false and the page reports no connection.
  const bool reachable = ping_host(s_, probe_host(s_));
  if (!pass_alive(opening)) return;
  if (!reachable) return finish("未联网，请稍后再试", "", 3);
  Timer5.set_enabled(true);
}

void inteltime::Timer5_Timer() {
  labMsg.set_caption("网络时间获取中...");
  Timer2.set_enabled(false);
  // The time limit must run before the pass starts, since the pass blocks here while its waits let
  // Timer4 tick. Enabling it afterwards would also restart it after finish() had stopped it.
  Timer4.set_enabled(true);
  Timer5.set_interval(kPassIntervalMs);
  time_calibrate();
  toolkit().do_events();
}

void inteltime::Timer4_Timer() {
  // The count is reset only on load, so the limit covers all passes together and not each one.
  if (++give_up_count >= kGiveUpTicks) finish("未联网，请稍后再试", "", 3);
}

void inteltime::Timer3_Timer() {
  // An empty caption, as Form_Load leaves it, is read as 0 because stoi throws on empty text.
  // Starting from 5, the ticks show 4, 3, 2, 1 and 0, and the page unloads on the fifth.
  const int left = std::stoi(Label2.caption().empty() ? "0" : Label2.caption()) - 1;
  Label2.set_caption(std::to_string(left));
  if (!countdown_prefix_.empty()) labMsg.set_caption(countdown_prefix_ + Label2.caption() + "秒后关闭!");
  if (left <= 0) {
    stop_timers();
    unload();
  }
}

void inteltime::time_calibrate() {
  labMsg.set_caption("网络时间获取中...");
  const std::uint64_t opening = opening_;
  // Each wait lets the page's timers tick; closing the page, or the page's
  // outcome, ends the request in flight and the pass with it.
  const net::Waiter wait = [this, opening] {
    toolkit().do_events();
    return pass_alive(opening);
  };
  std::optional<std::int64_t> t;
  for (int i = 1; i <= kTimeSites; ++i) {
    toolkit().do_events();
    if (!pass_alive(opening)) return;
    // A site that is not configured is not asked (nor another in its place).
    const std::string site = time_site(s_, i);
    if (site.empty()) continue;
    const auto got = network_time_seconds(s_, site, wait);
    if (!pass_alive(opening)) return;
    // A server time of exactly midnight counts as no time.
    if (got && ((*got % 86400) + 86400) % 86400 > 0) {
      t = got;
      break;
    }
  }
  // No outcome is declared here: Timer5 starts another pass, until Timer4 reaches its limit.
  if (!t) return;
  // The clock is set to the server's own UTC: Beijing time on a PC in UTC+8,
  // and the right time in any other zone as well.
  const auto result = s_.net().set_system_time(*t - kBeijingOffset, wait);
  if (!pass_alive(opening)) return;
  if (result.ok()) {
    Label6.set_caption(date_time_text(*t));
    finish("校时成功!5秒后关闭!", "校时成功!", 5);
  } else {
    finish("校时失败!5秒后关闭!", "校时失败!", 5);
  }
}

}  // namespace settings
