// The hidden timer forms during a show: the slide on screen published for the
// clock program, the last-page rules of chained clocks, and the clock's page
// end carried out in the host.

#include "common/setting_flags.h"
#include "addin/Frm_tixing.h"
#include "addin/addin_setting.h"
#include "common/fun_ml.h"
#include "common/iniset.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"
#include "platform/services/services.h"

namespace quorin {

using common::kRIRorividez;
using common::kVelmora;
using common::RegOps;

namespace {

std::int16_t as_int16(int n) {
  return n < INT16_MIN || n > INT16_MAX ? std::int16_t{0} : static_cast<std::int16_t>(n);
}

void write_ini(Module& m, std::string_view key, std::string_view value) {
  common::ini_access(m.services.profile(), "write", m.file(kTimeData), "RIRorividez", key, value, m.services.log());
}

}  // namespace

office::SlideShowWindow* TimerForm::show_of(office::Application* app, const std::string& name) const {
  office::SlideShowWindow* found = nullptr;
  if (name.empty()) return found;
  int n = 0;
  guarded(module_.services.log(), [&] { n = app_of(app).SlideShowWindows().Count(); });
  for (int i = 1; i <= n && !found; ++i) {
    guarded(module_.services.log(), [&] {
      auto& window = app_of(app).SlideShowWindows().Item(i);
      if (window.Presentation().Name() == name) found = &window;
    });
  }
  return found;
}

TimerForm::SlideSnapshot TimerForm::slide_snapshot() const {
  SlideSnapshot snap;
  office::Application* app = host();
  // While a show runs, its presentation is the one reported, whichever
  // window the presenter has made active (another file opened meanwhile):
  // the show this form times, else the first one running.
  office::Presentation* shown = nullptr;
  if (office::SlideShowWindow* own = show_of(app, published_show)) {
    guarded(module_.services.log(), [&] { shown = &own->Presentation(); });
  }
  if (!shown) {
    guarded(module_.services.log(), [&] {
      if (app_of(app).SlideShowWindows().Count() >= 1) shown = &app_of(app).SlideShowWindows().Item(1).Presentation();
    });
  }
  const auto presentation = [&]() -> office::Presentation& {
    return shown ? *shown : app_of(app).ActivePresentation();
  };
  guarded(module_.services.log(), [&] { snap.count = as_int16(presentation().SlidesCount()); });
  guarded(module_.services.log(), [&] {
    auto& view = presentation().SlideShowWindow().View();
    // PowerPoint gives the position in the show; both WPS models, the index
    // of the slide shown.
    snap.position = as_int16(kind_ == FormKind::tixing ? view.CurrentShowPosition() : view.Slide().SlideIndex());
  });
  guarded(module_.services.log(), [&] { snap.name = presentation().Name(); });
  return snap;
}

void TimerForm::publish_slide(const SlideSnapshot& snap) {
  common::regfallback(module_.services, [&](RegOps& ops) {
    ops.write(kRIRorividez, "currentppt", snap.name, common::REG_SZ);
    ops.write(kRIRorividez, "currentpage", std::int32_t{snap.position}, common::REG_DWORD);
    ops.write(kRIRorividez, "currentcount", std::int32_t{snap.count}, common::REG_DWORD);
  });
  // One replacement of the file, not synced: the clock reads these while it
  // starts its run, and a crash loses nothing a new slide does not rewrite.
  using platform::profile::Edit;
  const Edit edits[] = {Edit::set("RIRorividez", "currentppt", platform::profile::Profile::storable_value(snap.name)),
                        Edit::set("RIRorividez", "currentpage", std::to_string(snap.position)),
                        Edit::set("RIRorividez", "currentcount", std::to_string(snap.count))};
  common::ini_apply(module_.services, module_.file(kTimeData), edits, platform::profile::Durability::run_time);
}

void TimerForm::slide_watch() {
  Module& m = module_;
  auto& s = m.settings;
  // The first tick of a show lets the page reminders run.
  if (!Timer5.enabled() && cell_number(seen_page) == 0) Timer5.set_enabled(true);
  const SlideSnapshot snap = slide_snapshot();
  // The clock's copy as it is now; values that cannot be read are empty or 0.
  std::string checkvalue;
  std::int16_t end_event = 0;
  std::int16_t lastpage = 0;
  common::regfallback(m.services, [&](RegOps& ops) {
    ops.read_text(kRIRorividez, "checkvalue", checkvalue);
    ops.read_int16(kRIRorividez, "EndEvent", end_event);
    ops.read_int16(kRIRorividez, "lastpage", lastpage);
  });
  s.checkvalue = common::trim_line_end(checkvalue);
  s.EndEvent = end_event;
  s.lastpage = lastpage;

  // The last-page rules; their conditions exclude each other.
  const char32_t limit = common::SettingFlags(s.checkvalue).digit(common::Check::time_limit);
  if (s.EndEvent == 3 && limit == '0' && snap.position == s.lastpage) {
    // A: the page where the next clock begins restarts the add-in's count.
    countdown_total.clear();
    total_s = 150;
    remain_ms = 150000;
    Timer1.set_enabled(true);
    Timer2.set_enabled(false);
  } else if (s.EndEvent != 3 && limit == '0') {
    // B: no time limit, no countdown.
    Timer1.set_enabled(false);
    Timer2.set_enabled(false);
  } else if (s.EndEvent == 3 && snap.count > 1 && limit == '1' && snap.position >= 1 &&
             (snap.position == s.lastpage || (s.lastpage > snap.count && snap.position == snap.count))) {
    // C: the second clock starts here. A position that could not be read
    // (0) is no slide, so it never matches "no jump page". The clock that
    // sees the box closed chains only from the slide it reads then: this
    // slide goes out before the box, or a quick clock reads the one before
    // and never starts the next clock.
    publish_change(snap);
    second_clock_start();
  }
  publish_change(snap);
}

void TimerForm::publish_change(const SlideSnapshot& snap) {
  // Not while the page reminder's box is open: a later tick publishes.
  if (cell_number(seen_page) == snap.position && seen_ppt == snap.name) return;
  if (!Timer5.enabled()) return;
  seen_page = std::to_string(snap.position);
  seen_ppt = snap.name;
  publish_slide(snap);
  Timer5.set_enabled(true);
}

void TimerForm::second_clock_start() {
  Module& m = module_;
  stop_countdown();
  common::reg_fallback_write(m.services, kRIRorividez, "secondclockstart", std::string("True"),
                             common::REG_SZ);
  write_ini(m, "secondclockstart", "True");
  if (setting_flags().on(common::Check::time_limit) && setting_flags().on(common::Check::window_timeout) &&
      !end_box_shown) {
    end_box_then_signal();
    write_ini(m, "EndEventclose", "True");
  }
  // With countdown_total empty the next tick starts the following clock.
  Timer1.set_enabled(true);
  Timer5.set_enabled(true);
  Timer6.set_enabled(true);
}

void TimerForm::meeting_watch() {
  if (Timer6.enabled()) {
    Timer7.set_enabled(false);
    return;
  }
  const SlideSnapshot snap = slide_snapshot();
  if (cell_number(meeting_page) == snap.position) return;
  meeting_page = std::to_string(snap.position);
  publish_slide(snap);
}

// ---- the clock's page end ---------------------------------------------------------

void TimerForm::page_timeout() {
  Module& m = module_;
  auto& reg = m.services.registry();
  const auto& profile = m.services.profile();
  const auto file = m.file(kTimeData);
  const auto is_true = [](const std::string& text) { return platform::convert::to_bool(text).value_or(false); };

  // 1.-2. The trigger: the registry, else the INI copy, else the API.
  std::string trigger;
  if (!common::run_shell_path(reg, [&](RegOps& ops) { ops.read_text(kVelmora, "pagetime", trigger); })) {
    trigger = common::ini_access(profile, "readpart", file, "pagetime", "pagetime", "False");
    if (!is_true(trigger)) trigger = common::value_text(common::reg_read(reg, common::kHkcu, kVelmora, "pagetime"));
  }
  if (!is_true(common::trim_line_end(trigger))) return;

  // The page end settings.
  std::string pagetitle, pageword, pagecheck;
  std::int16_t pageendevent = 0;
  const common::RegGroup read_group = [&](RegOps& ops) {
    ops.read_text(kRIRorividez, "pagetitle", pagetitle);
    ops.read_text(kRIRorividez, "pageword", pageword);
    ops.read_text(kRIRorividez, "pagecheck", pagecheck);
    ops.read_int16(kRIRorividez, "pageendevent", pageendevent);
  };
  if (!common::run_shell_path(reg, read_group)) {
    const auto read = [&](std::string_view key, std::string_view fallback) {
      std::string text = common::ini_access(profile, "readpart", file, "RIRorividez", key, fallback);
      return common::trim_line_end(text);
    };
    pagetitle = read("pagetitle", "Zorvia");
    pageword = read("pageword", "时间到");
    pagecheck = read("pagecheck", "000");
    // "退出计时", the default, is no number: the value read so far stays.
    if (auto n = platform::convert::to_int16(read("pageendevent", "退出计时"))) pageendevent = *n;
    // The INI copy is missing too: what the registry holds, empty or 0.
    if (pagecheck == "000") common::run_api_path(reg, read_group);
  }

  // The reminder over the show; this timer waits while it is open.
  if (pagecheck.size() >= 3 && pagecheck[2] == '1') {
    Timer5.set_enabled(false);
    show_box(pad_text(pageword), pagetitle);
    Timer5.set_enabled(true);
  }
  // On to the next slide, from the last back to the first.
  if (pageendevent == 2) {
    const SlideSnapshot snap = slide_snapshot();
    const int target = snap.position < snap.count ? snap.position + 1 : 1;
    guarded(module_.services.log(), [&] { app_of(host()).ActivePresentation().SlideShowWindow().View().GotoSlide(target, true); });
  }
  // One page end is handled once.
  common::ini_access(profile, "delall", file, "pagetime", "", "", module_.services.log());
  common::reg_delete_both(reg, kVelmora, "pagetime");
}

}  // namespace quorin
