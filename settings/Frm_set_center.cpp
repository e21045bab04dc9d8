#include "settings/Frm_set_center.h"

#include <array>
#include <cmath>

#include "settings/Frm_about.h"
#include "settings/fun_ml.h"
#include "settings/inteltime.h"
#include "settings/menu_ml.h"

namespace settings {

namespace forms = platform::forms;

namespace {

constexpr double kPanelWidth = 1313;
constexpr double kEntryWidth = 1300;
constexpr double kEntryHeight = 585;
// Entries overlap their neighbour by 5 twips.
constexpr double kEntryStep = kEntryHeight - 5;

// Captions by entry; entry 8 keeps its slot as a gap between the pages and
// the commands.
constexpr std::array<const char*, 13> kCaptions = {"随机抽签", "名单抽签", "标准设置", "精简设置", "互动计时",
                                                   "单页计时", "计时统计", "网络校时", "",         "帮助",
                                                   "在线支持", "程序修复", "安装VSTO版"};

}  // namespace

Frm_set_center::Frm_set_center(platform::Services& s) : Form(s.toolkit(), "Frm_set_center"), s_(s) {
  set_caption("时钟设置");
  set_border_style(forms::BorderStyle::FixedSingle);  // no maximise box
  move(left(), top(), 8460, 7545);
  set_icon(resource_picture("Mernoc.png"));
  Picture1.move(0, 0, kPanelWidth, height());
  Picture1.set_back_color(0x00F5E9DCu);
  set_mdi_client(kPanelWidth);

  Image2[1].set_picture(resource_picture("panel.png"));
  Image2[2].set_picture(resource_picture("panel_hover.png"));
  Image3[1].set_picture(resource_picture("tab.png"));
  Image3[2].set_picture(resource_picture("tab_hover.png"));
  Image3[3].set_picture(resource_picture("tab_selected.png"));
  for (int i : {1, 2}) Image2[i].set_visible(false);
  for (int i : {1, 2, 3}) Image3[i].set_visible(false);

  for (int i = 0; i <= 12; ++i) {
    Image1[i].set_stretch(true);
    Image1[i].move(6, i * kEntryStep, kEntryWidth, kEntryHeight);
    Label1[i].set_back_style(0);
    Label1[i].set_alignment(forms::Alignment::Center);
    Label1[i].set_font_size(10);
    Label1[i].set_font_bold(true);
    Label1[i].set_caption(kCaptions[static_cast<std::size_t>(i)]);
    Label1[i].move(6, i * kEntryStep + 150, kEntryWidth, 300);
    Image1[i].on_click = [this, i] { panel_select(i); };
    Label1[i].on_click = [this, i] { panel_select(i); };
    Image1[i].on_mouse_move = [this, i](int, int, double, double) { Image1_MouseMove(i); };
    Label1[i].on_mouse_move = [this, i](int, int, double, double) { Image1_MouseMove(i); };
  }
  Image1[8].set_visible(false);
  Label1[8].set_visible(false);
  Label1[12].set_fore_color(0x000000FFu);
  Picture1.on_mouse_move = [this](int, int, double, double) { clear_panel_highlight(); };

  about_ = std::make_unique<Frm_about>(*this);
  on_load = [this] { MDIForm_Load(); };
  // Closing the window by its close box ends the program as "关闭" does.
  on_unload = [this] { Frm_close(); };
}

Frm_set_center::~Frm_set_center() {
  if (drop_timer_ != 0) s_.scheduler().stop(drop_timer_);
  // The pages are child windows of this one; they go first.
  set_aside_.clear();
  pages_.clear();
  inteltime_.reset();
  about_.reset();
}

forms::Picture Frm_set_center::resource_picture(const char* name) const {
  return forms::load_picture(s_.install_folder() / "resources" / name);
}

void Frm_set_center::MDIForm_Load() {
  for (int i = 0; i <= 12; ++i) Image1[i].set_picture(Image2[1].picture());

  const QRect screen = toolkit().primary_screen_px();
  const double screen_w = screen.width() * forms::Toolkit::twips_per_pixel_x();
  const double screen_h = screen.height() * forms::Toolkit::twips_per_pixel_y();
  const double x = std::nearbyint((screen_w - width() - 6900) / 2 - 1000);
  // The place is a 16-bit value: a screen so wide that it does not fit takes
  // the fallback place as a narrow one does.
  const double left_place = (x >= 1 && x <= 32767) ? x : 150;
  move(left_place, std::nearbyint((screen_h - height()) / 2));

  about_->set_mdi_parent(*this);
  about_->show();
  about_->set_window_state(2);
}

void Frm_set_center::set_page(int index, PageFactory factory) { factories_[index] = std::move(factory); }

Frm_set_center::PageWait::PageWait(Frm_set_center& main, const forms::Form& page) : main_(main), page_(page) {
  main_.waiting_.insert(&page_);
}

Frm_set_center::PageWait::~PageWait() {
  main_.waiting_.erase(main_.waiting_.find(&page_));
  // A page set aside goes once its own code has left the stack as well: at
  // the event loop's next turn.
  if (main_.set_aside_.empty() || main_.drop_timer_ != 0) return;
  main_.drop_timer_ = main_.s_.scheduler().start_single_shot(0, [&main = main_] {
    main.drop_timer_ = 0;
    main.drop_set_aside();
  });
}

void Frm_set_center::drop_set_aside() {
  std::erase_if(set_aside_, [this](const auto& p) { return !waiting_.contains(p.get()); });
}

forms::Form* Frm_set_center::page(int index) const {
  const auto it = pages_.find(index);
  return it == pages_.end() ? nullptr : it->second.get();
}

inteltime& Frm_set_center::time_page() {
  if (!inteltime_) {
    inteltime_ = std::make_unique<inteltime>(*this);
    inteltime_->set_mdi_parent(*this);
  }
  return *inteltime_;
}

void Frm_set_center::open_page(forms::Form& p) {
  p.show();
  p.set_window_state(2);
  p.set_focus();
}

void Frm_set_center::panel_select(int index) {
  if (ended_) return;
  if (index == 7) {
    open_page(time_page());
    return;
  }
  if (index == 9) return open_help(s_);
  if (index == 10) return open_explorer(s_, config_setting(s_, kSupportKey));
  if (index == 11) return xtxf();
  if (index == 12) return vsto_switch();
  if (index < 0 || index > 6) return;

  const auto factory = factories_.find(index);
  if (factory == factories_.end()) return;  // the page is not part of this build
  auto& lab_set = about_->Lab_set;
  if (index == 2 || index == 3) {
    // Switching between the two settings pages loads the other one afresh
    // from the stored settings.
    const char* other = index == 2 ? "Settings_Simple" : "Settings_Standard";
    if (lab_set.caption() == other) {
      if (forms::Form* p = page(index)) p->unload();
    }
    lab_set.set_caption(index == 2 ? "Settings_Standard" : "Settings_Simple");
  }
  auto& slot = pages_[index];
  // A page that unloaded itself (its save, its close) or was unloaded above
  // opens with its design state and loads afresh: a new page, the old one
  // set aside while a wait of its own is still on the stack.
  if (slot && !slot->loaded()) {
    if (waiting_.contains(slot.get())) {
      set_aside_.push_back(std::move(slot));
    } else {
      slot.reset();
    }
  }
  if (!slot) {
    slot = factory->second(*this);
    if (!slot) {
      pages_.erase(index);
      return;
    }
    slot->set_mdi_parent(*this);
  }
  open_page(*slot);
}

void Frm_set_center::Image1_MouseMove(int index) {
  clear_panel_highlight();
  Image1[index].set_picture(Image2[2].picture());
}

void Frm_set_center::clear_panel_highlight() {
  for (int i = 0; i <= 12; ++i) Image1[i].set_picture(Image2[1].picture());
}

void Frm_set_center::Frm_close() {
  if (ended_) return;
  ended_ = true;
  const std::size_t n = toolkit().forms().size();
  for (std::size_t i = 0; i <= n; ++i) {
    if (Form* child = active_form()) child->unload();
  }
  if (on_end_program) on_end_program();
}

}  // namespace settings
