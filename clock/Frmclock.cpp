#include "clock/Frmclock.h"

#include "clock/Frm_set.h"
#include "clock/start_timer.h"

#include "common/Mod_clock_record.h"
#include "common/fun_ml_clock.h"
#include "common/iniset.h"
#include "common/mod_Setting_taskbar.h"
#include "common/ppt_open_check.h"
#include "common/zhucebiao.h"
#include "platform/forms/toolkit.h"

namespace tavrel {

namespace {

// Stand-ins for windows the program does not have: they are never out,
// never count and stay where they are, so the services that park or stop
// them have nothing to do.
class AbsentBanner final : public common::BannerWindow {
 public:
  std::int32_t width() const override { return 0; }
  std::int32_t height() const override { return 0; }
  void move_to(std::int32_t, std::int32_t) override {}
  void stop_timers() override {}
};

class AbsentInteractive final : public common::InteractiveTimerWindow {
 public:
  std::int32_t width() const override { return 0; }
  std::int32_t height() const override { return 0; }
  void move_to(std::int32_t, std::int32_t) override {}
  void stop_count() override {}
  std::string sound_name() const override { return {}; }
};

AbsentBanner g_absent_primary;
AbsentBanner g_absent_extended;
AbsentInteractive g_absent_interactive;

}  // namespace

// The controller as the services park it when the pop-up is put away.
class Frmclock::ControllerPark final : public common::ControllerWindow {
 public:
  explicit ControllerPark(Frmclock& f) : f_(f) {}
  std::int32_t width() const override { return static_cast<std::int32_t>(f_.width()); }
  std::int32_t height() const override { return static_cast<std::int32_t>(f_.height()); }
  void move_to(std::int32_t left, std::int32_t top) override { f_.move(left, top); }
  void stop_popup_timers() override {
    f_.popup_slide_timer.set_enabled(false);
    f_.popup_count_timer.set_enabled(false);
    f_.popup_open_timer.set_enabled(false);
  }

 private:
  Frmclock& f_;
};

class Frmclock::Topmost final : public common::TopmostWindow {
 public:
  explicit Topmost(Frmclock& f) : f_(f) {}
  void make_topmost() override { f_.keep_on_top(); }

 private:
  Frmclock& f_;
};

Frmclock::Frmclock(platform::Services& s, ClockWindowSet windows)
    : Form(s.toolkit(), "Frmclock"),
      s_(s),
      windows_(windows),
      park_(std::make_unique<ControllerPark>(*this)),
      topmost_(std::make_unique<Topmost>(*this)),
      start_timer_(std::make_unique<StartTimer>(s, *this)) {
  current_settings = common::default_clock_settings();
  set_border_style(platform::forms::BorderStyle::FixedDialog);
  set_control_box(false);
  set_caption("");
  set_topmost(true);
  set_no_activate(true);
  set_show_in_taskbar(false);
  move(0, 0, 5130, 3780);

  design_popup();

  ppt_time.set_visible(false);
  showtime.set_visible(false);
  setclock.set_visible(false);
  menu_set.set_visible(false);
  static constexpr std::string_view kHdCaptions[] = {"互动一", "互动二", "互动三", "互动四", "互动五"};
  for (int i = 1; i < 5; ++i) {
    if (platform::forms::Menu* m = hd_time_one.load(i)) m->set_caption(kHdCaptions[i]);
  }
  ppt_hudong.set_visible(false);
  static constexpr std::string_view kHudongCaptions[] = {"自由互动", common::kPauseCaption, "关闭计时"};
  for (int i = 1; i < 3; ++i) {
    if (platform::forms::Menu* m = Frmhudong.load(i)) m->set_caption(kHudongCaptions[i]);
  }

  on_load = [this] { Form_Load(); };
  on_unload = [this] { Form_Unload(); };
  idle_poll_timer.on_timer = [this] { run_idle_poll(); };
  store_poll_timer.on_timer = [this] {
    store_poll_timer.set_enabled(false);
    if (idle_poll_timer.enabled()) run_idle_poll();
  };
  show_poll_timer.on_timer = [this] { show_poll_tick(); };
  pause_save_timer.on_timer = [this] { pause_save_tick(); };
  second_clock_timer.on_timer = [this] { second_clock_tick(); };
  clock_end_timer.on_timer = [this] { clock_end_tick(); };
  popup_open_timer.on_timer = [this] { popup_open_tick(); };
  popup_slide_timer.on_timer = [this] { popup_slide_tick(); };
  popup_count_timer.on_timer = [this] { popup_count_tick(); };

  hidetimes.on_click = [this] { hidetimes_Click(); };
  showtime.on_click = [this] { showtime_Click(); };
  menu_pause.on_click = [this] { menu_pause_Click(); };
  menu_often.on_click = [this](int index) { menu_often_Click(index); };
  setclock.on_click = [this] { setclock_Click(); };
  hd_time_one.on_click = [this](int index) { hd_time_one_Click(index); };
  Frmhudong.on_click = [this](int index) { Frmhudong_Click(index); };

  // Mouse over the pop-up: the close mark closes it, the rest drags it.
  Image1.on_mouse_move = [this](int button, int, double, double) {
    popup_mouse_over(true, (button & platform::forms::kLeftButton) != 0);
  };
  for (platform::forms::Control* c : std::initializer_list<platform::forms::Control*>{
           &Image2, &Image3, &Label1, &Label2, &Label9, &Label10}) {
    c->on_mouse_move = [this](int button, int, double, double) {
      popup_mouse_over(false, (button & platform::forms::kLeftButton) != 0);
    };
  }
}

Frmclock::~Frmclock() {
  stop_store_watch();
  if (session_end_retry_) s_.scheduler().stop(*session_end_retry_);
  // The dialog goes first: it works on this window's state.
  frm_set_.reset();
}

int Frmclock::screen_w_twips() const {
  return platform::forms::Toolkit::twips_per_pixel_x() * run.full_screen_width;
}
int Frmclock::screen_h_twips() const {
  return platform::forms::Toolkit::twips_per_pixel_y() * run.full_screen_height;
}

void Frmclock::Form_Load() {
  // A second instance changes nothing and ends.
  auto lock = s_.locks().try_acquire(kProgramName);
  if (lock.state == platform::system::LockState::held_elsewhere) {
    s_.log().info("ends: another clock is running");
    end_program();
    return;
  }
  if (lock.state == platform::system::LockState::failed) {
    s_.log().warning("the clock's instance lock cannot be made (" + lock.message +
                     "); it goes on without knowing of other clocks");
  }
  instance_lock_ = std::move(lock.lock);

  common::reg_create_key(s_.registry(), common::kHkcu, common::kVelmora);

  if (!common::is_presentation_open(s_) && common::read_handmode(s_) == 0) {
    // Nothing to time.
    s_.log().info("ends: no presentation is open and emergency mode is off");
    const bool ok = common::run_shell_path(s_.registry(), [](common::RegOps& ops) {
      ops.remove(common::kVelmora, "pptname");
      ops.remove(common::kVelmora, "exitpptpd");
    });
    if (!ok) {
      common::reg_delete(s_.registry(), common::kHkcu, common::kVelmora, "exitpptpd");
      common::reg_delete(s_.registry(), common::kHkcu, common::kVelmora, "pptname");
    }
    end_program();
    return;
  }

  const std::string folder = s_.install_folder().string();
  common::regfallback(s_, [&](common::RegOps& ops) {
    ops.write(common::kVelmora, "clockopen", std::string("True"), common::REG_SZ);
    ops.write(common::kVelmora, "pathget", folder, common::REG_SZ);
  });

  common::keep_on_top(run, *topmost_);

  const QSize full = s_.toolkit().full_screen_size_px();
  run.full_screen_width = full.width();
  run.full_screen_height = full.height();

  move(-screen_w_twips() - 5000, -screen_h_twips() - 10000);

  for (ClockWindow* w : std::initializer_list<ClockWindow*>{
           windows_.crystal, windows_.glass, windows_.glasstwo, windows_.progress, windows_.hudong,
           windows_.single, windows_.process, windows_.process_two, windows_.page}) {
    if (w) w->load_window();
  }

  load_hd_presets();
  change_clock_menu();

  Image3.move(0, 0, width(), height());
  run.startup_done = true;
  run.settings_loaded = false;
  sync_menus();
  idle_poll_timer.set_enabled(true);
  // The poll's timer stays the floor: without the watch the clock still
  // sees a show within its interval.
  if (s_.file_watch().watch(s_.registry_files(), [this] { store_changed(); })) store_watch_ = StoreWatch::on;
  // A show reported before the watch began (its begin started this clock)
  // is taken up at once, as a change the watch told, not at the first tick.
  std::int16_t show_reported = 0;
  common::regfallback(s_, [&](common::RegOps& ops) { ops.read_int16(common::kVelmora, "exitpptpd", show_reported); });
  if (show_reported == 1) store_changed();
}

void Frmclock::Form_Unload() {
  stop_store_watch();
  hotkey_del();
}

void Frmclock::stop_store_watch() {
  if (store_watch_ == StoreWatch::on) s_.file_watch().stop();
  store_watch_ = StoreWatch::none;
}

void Frmclock::set_idle_poll(bool on) {
  idle_poll_timer.set_enabled(on);
  if (!on && store_watch_ == StoreWatch::on) {
    s_.file_watch().stop();
    store_watch_ = StoreWatch::paused;
  } else if (on && store_watch_ == StoreWatch::paused) {
    store_watch_ = s_.file_watch().watch(s_.registry_files(), [this] { store_changed(); }) ? StoreWatch::on
                                                                                          : StoreWatch::none;
  }
}

void Frmclock::Hotkey_set() {
  // The keys act on the shared state (show_clock writes the face's caption
  // cell); the menus show the state the key left.
  start_timer_->after_hotkey = [this] { sync_menus(); };
  start_timer_->Hotkey_set();
}

void Frmclock::hotkey_del() { start_timer_->hotkey_del(); }

void Frmclock::unload_all() {
  for (ClockWindow* w : std::initializer_list<ClockWindow*>{windows_.hudong, windows_.single, windows_.crystal,
                                                             windows_.glass, windows_.progress, windows_.page}) {
    if (w) w->unload_window();
  }
  unload();
}

// The polls' closing: the show's values go, the taskbar comes back, every
// window is unloaded and the program ends.
void Frmclock::close_program() {
  // The presentation program can quit right after its show ends (end action
  // 2), so the poll that sees the show gone may also be told to close; a
  // poll reached from the count's own tick leaves the closing to a later one.
  if (!end_count_of_ended_show()) return;
  const bool ok = common::run_shell_path(s_.registry(), [](common::RegOps& ops) {
    for (const char* name : {"pptname", "exitpptpd", "handname", "dllname"}) ops.remove(common::kVelmora, name);
  });
  if (!ok) {
    for (const char* name : {"pptname", "exitpptpd", "handname", "dllname"}) {
      common::reg_delete(s_.registry(), common::kHkcu, common::kVelmora, name);
    }
  }
  common::showrwl(s_, run);
  unload_all();
  end_program();
}

bool Frmclock::end_count_of_ended_show() {
  ClockFace* f = run.active_face == common::FaceCode::none ? nullptr
                                                          : face_of_kind(static_cast<int>(run.active_face) - 1);
  if (!f) return true;
  // Reached from inside the face's own tick, through its event pump: the
  // tick ends the run when it resumes.
  if (f->count_ticking()) return false;
  f->finish_count();
  return true;
}

void Frmclock::end_now() {
  if (ended_) return;
  ClockFace* f = run.active_face == common::FaceCode::none ? nullptr
                                                          : face_of_kind(static_cast<int>(run.active_face) - 1);
  // A paused run is still under way: it resumes, its pause summed, so that
  // its count ends it as a counting run's would.
  if (f && run.paused()) menu_pause_Click();
  end_by_session(f && (f->timer_on(1) || f->timer_on(4)));
}

void Frmclock::end_by_session(bool counting) {
  session_end_retry_.reset();
  // The show is over for this clock: the count's tick ends its run.
  run.show_name.clear();
  run.meeting_title.clear();
  if (!end_count_of_ended_show()) {
    // Reached from inside the count's own tick: it ends the run once it
    // resumes, and the program right after (not from the same pump).
    session_end_retry_ = s_.scheduler().start_single_shot(10, [this, counting] { end_by_session(counting); });
    return;
  }
  if (counting) {
    s_.log().info("the run of \"" + run.run_file + "\" ends with the clock: set_time=" + run.run_set_time +
                  " use_time=" + common::ms_to_time_text(run.count_base_ms) +
                  " out_time=" + common::ms_to_time_text(run.over_base_ms) +
                  " pause_time=" + common::ms_to_time_text(run.pause_ms) +
                  (run.pending_record ? " (its record is not written yet)" : " (recorded)"));
  }
  // The clock is no longer open: nothing of it stays in the store.
  common::reg_delete_both(s_.registry(), common::kVelmora, "clockopen");
  close_program();
}

void Frmclock::end_program() {
  if (ended_) return;
  ended_ = true;
  stop_store_watch();
  for (platform::forms::Timer* t : {&popup_slide_timer, &popup_count_timer, &popup_open_timer, &idle_poll_timer,
                                    &show_poll_timer, &pause_save_timer, &second_clock_timer, &clock_end_timer,
                                    &store_poll_timer}) {
    t->set_enabled(false);
  }
  // A run record that a full disk kept back has no later run start to wait
  // for: its last try, or its values in the log.
  common::retry_run_record(s_, run, common::KeptRecordTry::program_close);
  // Whichever way the program ends, the keys it holds and the taskbar it
  // hid go back.
  hotkey_del();
  common::showrwl(s_, run);
  instance_lock_.reset();
  if (on_end_program) on_end_program();
}

void Frmclock::keep_self_on_top() { common::keep_on_top(run, *topmost_); }

std::optional<std::int64_t> Frmclock::clock_now() const {
  auto& c = s_.clock();
  switch (run.time_source) {
    case 0:
      return c.monotonic_ms();
    case 1:
      return c.ms_since_midnight();
    case 2:
      return static_cast<std::int64_t>(c.time_of_day_seconds()) * 1000;
    default:
      return std::nullopt;
  }
}

std::vector<ClockFace*> Frmclock::faces_of(common::FaceCode code, bool with_twin) const {
  std::vector<ClockFace*> out;
  switch (code) {
    case common::FaceCode::crystal:
      if (windows_.crystal) out.push_back(windows_.crystal);
      break;
    case common::FaceCode::glass:
    case common::FaceCode::digital:
      if (windows_.glass) out.push_back(windows_.glass);
      if (with_twin && windows_.glasstwo && common::read_second_screen(s_) == 1) out.push_back(windows_.glasstwo);
      break;
    case common::FaceCode::progress:
      if (windows_.progress) out.push_back(windows_.progress);
      break;
    case common::FaceCode::none:
      break;
  }
  return out;
}

ClockFace* Frmclock::face_of_kind(int face_kind) const {
  switch (face_kind) {
    case 0:
      return windows_.crystal;
    case 1:
    case 2:
      return windows_.glass;
    case 3:
      return windows_.progress;
    default:
      return nullptr;
  }
}

// Above its own screen, centred on it; the extended screen lies right of
// the primary one.
void Frmclock::park_primary_banner() {
  Banner* b = windows_.process;
  if (!b) return;
  b->stop_timers();
  b->move_to((screen_w_twips() - b->width()) / 2, -b->height() - 2000);
}

void Frmclock::park_extended_banner() {
  Banner* b = windows_.process_two;
  if (!b) return;
  b->stop_timers();
  b->move_to(screen_w_twips() + (screen_w_twips() - b->width()) / 2, -b->height() - 5000);
}

void Frmclock::park_banners_while_idle() {
  if (windows_.process && windows_.process->count_timer_on()) park_primary_banner();
  if (windows_.process_two && windows_.process_two->count_timer_on()) park_extended_banner();
}

void Frmclock::park_banners_at_clock_end() {
  if (!windows_.process || !windows_.process->count_timer_on()) return;
  park_primary_banner();
  park_extended_banner();
}

void Frmclock::sync_menus() {
  menu_pause.set_caption(run.pause_flag);
  menu_pause.set_visible(run.pause_enabled);
  hidetimes.set_caption(run.face_hidden);
  showtime.set_caption(run.time_hidden);
  menu_set.set_visible(run.often_enabled);
  Frmhudong[1].set_caption(run.hd_paused);
  for (int i = menu_often.lbound(); i <= menu_often.ubound(); ++i) {
    platform::forms::Menu* m = menu_often.find(i);
    if (!m) continue;
    const auto at = static_cast<std::size_t>(i);
    m->set_checked(at < run.often_current.size() && run.often_current[at]);
  }
}

common::FaceWindow* Frmclock::face(common::FaceCode code) {
  auto faces = faces_of(code, false);
  return faces.empty() ? nullptr : faces.front();
}
common::BannerWindow& Frmclock::primary_banner() {
  return windows_.process ? static_cast<common::BannerWindow&>(*windows_.process) : g_absent_primary;
}
common::BannerWindow& Frmclock::extended_banner() {
  return windows_.process_two ? static_cast<common::BannerWindow&>(*windows_.process_two) : g_absent_extended;
}
common::InteractiveTimerWindow& Frmclock::interactive_timer() {
  return windows_.hudong ? static_cast<common::InteractiveTimerWindow&>(*windows_.hudong) : g_absent_interactive;
}
common::ControllerWindow& Frmclock::controller() { return *park_; }

// ---- what the hotkeys and the quick settings ask of the controller --------

ClockFace* Frmclock::face_window(FaceWindowId face) const {
  switch (face) {
    case FaceWindowId::time_crystal:
      return windows_.crystal;
    case FaceWindowId::time_glass:
      return windows_.glass;
    case FaceWindowId::time_glasstwo:
      return windows_.glasstwo;
    case FaceWindowId::time_Progress:
      return windows_.progress;
  }
  return nullptr;
}

int Frmclock::often_count() { return menu_often.ubound() + 1; }

bool Frmclock::often_menu_empty() {
  const platform::forms::Menu* first = menu_often.find(0);
  return !first || first->caption() == " ";
}

void Frmclock::set_setclock_visible(bool visible) { setclock.set_visible(visible); }

bool Frmclock::face_moving(FaceWindowId face) {
  const ClockFace* f = face_window(face);
  return f && f->timer_on(2);
}

void Frmclock::show_face(FaceWindowId face) {
  if (ClockFace* f = face_window(face)) f->show_in_place();
}

void Frmclock::set_face_left(FaceWindowId face, std::int32_t left) {
  if (ClockFace* f = face_window(face)) f->move_to(left, f->top());
}

void Frmclock::set_face_top(FaceWindowId face, std::int32_t top) {
  if (ClockFace* f = face_window(face)) f->move_to(f->left(), top);
}

void Frmclock::start_face_setup(FaceWindowId face) {
  if (ClockFace* f = face_window(face)) f->start_setup();
}

void Frmclock::stop_face_count(FaceWindowId face) {
  if (ClockFace* f = face_window(face)) {
    f->set_timer(1, false);
    f->set_timer(4, false);
  }
}

void Frmclock::stop_face_timers(FaceWindowId face) {
  ClockFace* f = face_window(face);
  if (!f) return;
  if (face == FaceWindowId::time_Progress) f->set_timer(5, false);
  for (int d = 1; d <= 4; ++d) f->set_timer(d, false);
}

}  // namespace tavrel
