// The faces' context menu: hiding the face or its digits, and the
// often-used clocks with the switch of the running clock to one of them.

#include "clock/Frmclock.h"
#include "clock/Frm_set.h"
#include "clock/preset_row.h"
#include "common/setting_flags.h"
#include "common/fun_ml.h"
#include "common/fun_ml_clock.h"
#include "common/menu_ml.h"
#include "common/ppt_open_check.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"

namespace tavrel {

namespace {
constexpr std::string_view kNameError = "名称错误，无法执行命令";
// An entry of the often-used clocks shows this many characters of its
// preset's name at most: a long name would stretch the menu across the
// screen.
constexpr std::size_t kOftenCaptionChars = 40;
}  // namespace

void Frmclock::hidetimes_Click() {
  run.face_hidden = std::string(common::kShowClockCaption);
  sync_menus();
  const auto faces = faces_of(run.active_face, true);
  if (run.active_face == common::FaceCode::none) {
    toolkit().message_boxes().show(std::string(kNameError), 0, "Zorvia");
    return;
  }
  for (ClockFace* f : faces) f->hide_from_view();
}

void Frmclock::showtime_Click() {
  if (run.active_face != common::FaceCode::digital) return;
  const bool hide = run.time_hidden == common::kHideTimeCaption;
  run.time_hidden = std::string(hide ? common::kShowTimeCaption : common::kHideTimeCaption);
  for (ClockFace* f : {windows_.glass, windows_.glasstwo}) {
    if (f) f->set_digits_hidden(hide);
  }
  sync_menus();
}

// ---- often-used clocks ------------------------------------------------------

void Frmclock::setclock_Click() {
  if (!frm_set_) frm_set_ = std::make_unique<Frm_set>(s_, *this);
  // Showing an open dialog only brings it forward; a closed one loads anew.
  frm_set_->show();
}

void Frmclock::change_clock_menu() {
  // The often-used keys go with the entries they start: released while the
  // old entries are still counted, registered for the new ones.
  hotkey_del();

  // Empty the menu down to its first entry.
  for (int i = menu_often.ubound(); i >= 1; --i) menu_often.unload(i);

  // Fill it from the stored presets.
  run.often_enabled = false;
  menu_often[0].set_caption(" ");
  run.often_current.assign(1, false);
  often_entries_.clear();
  if (s_.files().is_file(s_.install_file("testData.db"))) {
    auto conn = s_.open_database(common::db_connection_text(s_));
    if (conn) {
      auto rows = conn->query("select clockname, rowid from clocksetting order by ID ASC, rowid ASC");
      if (rows && !rows->empty()) {
        run.often_enabled = true;
        for (std::size_t i = 0; i < rows->size(); ++i) {
          const int at = static_cast<int>(i);
          platform::forms::Menu* m = at == 0 ? &menu_often[0] : menu_often.load(at);
          if (!m) break;
          often_entries_.push_back({(*rows)[i][1].integer().value_or(0), (*rows)[i][0].text()});
          m->set_caption(platform::convert::cut_with_ellipsis(often_entries_.back().name, kOftenCaptionChars));
          m->set_visible(true);
        }
        run.often_current.assign(rows->size(), false);
      }
    }
  }
  sync_menus();

  Hotkey_set();

  if (!common::run_shell_path(s_.registry(),
                              [](common::RegOps& ops) { ops.remove(common::kVelmora, "oftentime_change"); })) {
    common::reg_delete(s_.registry(), common::kHkcu, common::kVelmora, "oftentime_change");
  }
}

void Frmclock::oftenclockstart(int index) {
  if (run.often_enabled && common::text_length(run.show_name) > 3 && common::SettingFlags(current_settings).on(common::Check::time_limit)) {
    menu_often_Click(index);
  }
}

void Frmclock::menu_often_Click(int index) {
  platform::forms::Menu* item = menu_often.find(index);
  if (!item) return;

  // Read the entry's own preset row before anything is stopped: a switch
  // that cannot read it leaves the running clock going. An entry of an
  // empty menu has no row.
  const auto at = static_cast<std::size_t>(index);
  common::ClockSettings next = current_settings;
  bool found = false;
  if (at < often_entries_.size() &&
      !read_entry_preset(s_, often_entries_[at].rowid, often_entries_[at].name, next, found)) {
    toolkit().message_boxes().show("操作系统是精简版本，不支持本功能", 0, "Zorvia");
    return;
  }

  // Stop and park the running face, by the running clock's face kind.
  const int W = screen_w_twips();
  const int H = screen_h_twips();
  const int kind = current_settings.Fontselect.empty()
                       ? 0
                       : static_cast<int>(platform::convert::leading_number(current_settings.Fontselect.substr(0, 1)));
  auto park = [](ClockFace* f, std::initializer_list<int> digits, int left, int top) {
    if (!f) return;
    for (int d : digits) f->set_timer(d, false);
    f->move_to(left, top);
  };
  switch (kind) {
    case 0:
      park(windows_.crystal, {1, 2, 3, 4}, -W - 5000, -H - 10000);
      break;
    case 1:
    case 2:
      park(windows_.glass, {1, 2, 3, 4}, -W - 5000, -H - 10000);
      park(windows_.glasstwo, {1, 2, 3, 4}, W + 5000, -H - 10000);
      break;
    case 3:
      park(windows_.progress, {5, 1, 2, 3, 4}, -W - 1000, -H - 5000);
      break;
    default:
      break;
  }
  common::stop_hudong(s_, *this);

  auto& cur = current_settings;
  if (found) {
    cur = next;
    run.face_stands_in = false;
    read_meeting_and_aimode(s_, cur);
  }
  const std::int16_t mode = common::read_handmode(s_);
  if (mode == 0 && cur.chain_slide() > 0) cur.EndEvent = 3;
  if (mode == 1 && (cur.EndEvent == 2 || cur.EndEvent == 3)) cur.EndEvent = 1;
  if (cur.tellShowtittle.empty()) cur.tellShowtittle = "Zorvia";
  if (cur.tellShowtext.empty()) cur.tellShowtext = "时间到!";
  common::copy_setting_for_addin(s_, cur);

  start_run(run.run_file, RunVariant::often);
  if (at < run.often_current.size()) run.often_current[at] = true;
  sync_menus();
}

}  // namespace tavrel
