#pragma once
// The settings program's main window: an MDI window with the command panel
// along its left edge. Each panel entry opens a page as a maximised child
// window or runs a command; the options page opens first and stays.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/services/services.h"
#include "settings/mod_Setting.h"

namespace settings {

class Frm_about;
class inteltime;

class Frm_set_center : public platform::forms::Form {
 public:
  explicit Frm_set_center(platform::Services& s);
  ~Frm_set_center() override;

  platform::Services& services() { return s_; }

  // Unloads the open pages and ends the program.
  void Frm_close();
  // Program repair: registers the add-in again and resets what keeps the
  // clock from running for this user.
  void xtxf();

  // A page of a later part of the program for a panel entry: made when the
  // entry is first chosen, then shown again as it is. Entries without a
  // page do nothing.
  using PageFactory = std::function<std::unique_ptr<platform::forms::Form>(Frm_set_center&)>;
  void set_page(int index, PageFactory factory);
  // The page of an entry once made; null before.
  platform::forms::Form* page(int index) const;

  // Held by a page for as long as it waits for work beside the window
  // while the windows answer (a read of a file): the page is not destroyed
  // meanwhile. Closed and chosen again on the panel during the wait, it is
  // set aside and a fresh page opens in its place; the page set aside goes
  // at the event loop's next turn after its last wait has returned, or
  // with this window.
  class PageWait {
   public:
    PageWait(Frm_set_center& main, const platform::forms::Form& page);
    ~PageWait();
    PageWait(const PageWait&) = delete;
    PageWait& operator=(const PageWait&) = delete;

   private:
    Frm_set_center& main_;
    const platform::forms::Form& page_;
  };

  // The preset library ("特殊计时" on a settings page): shows it modal on
  // the page that Lab_set names and returns when it is closed. Unset, the
  // pages' special timing only moves this window aside.
  std::function<void()> show_preset_library;

  Frm_about& about() { return *about_; }
  inteltime& time_page();

  // The settings record all pages share.
  ClockSettings record;

  // Ends the process; set by the program's main. Nothing runs after it.
  std::function<void()> on_end_program;
  bool ended() const { return ended_; }

  // The command panel and its entries.
  platform::forms::PictureBox Picture1{this, "Picture1"};
  platform::forms::ControlArray<platform::forms::Image> Image1{
      &Picture1, "Image1", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
  platform::forms::ControlArray<platform::forms::Label> Label1{
      &Picture1, "Label1", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
  // Hidden picture holders: the panel faces (normal, highlighted) and the
  // tab faces the pages copy (not selected, under the mouse, selected).
  platform::forms::ControlArray<platform::forms::Image> Image2{this, "Image2", {1, 2}};
  platform::forms::ControlArray<platform::forms::Image> Image3{this, "Image3", {1, 2, 3}};

  // Gives every panel face its normal picture (the pages' mouse moves do
  // this to take the highlight away).
  void clear_panel_highlight();

  // The product's support page of entry 10 (Config.ini "支持网址").
  static constexpr const char* kSupportKey = "支持网址";

 private:
  void MDIForm_Load();
  void panel_select(int index);
  void open_page(platform::forms::Form& page);
  void Image1_MouseMove(int index);
  void vsto_switch();
  void reset_taskbar();
  void reregister_components();
  void enable_vsto_edition();
  platform::forms::Picture resource_picture(const char* name) const;
  // Destroys the pages set aside whose waits are all over.
  void drop_set_aside();

  platform::Services& s_;
  std::unique_ptr<Frm_about> about_;
  std::unique_ptr<inteltime> inteltime_;
  std::map<int, PageFactory> factories_;
  std::map<int, std::unique_ptr<platform::forms::Form>> pages_;
  // The pages inside a wait, once per wait under way.
  std::multiset<const platform::forms::Form*> waiting_;
  // Pages closed during a wait and replaced by a fresh one.
  std::vector<std::unique_ptr<platform::forms::Form>> set_aside_;
  platform::clock::TimerId drop_timer_ = 0;
  bool ended_ = false;
};

}  // namespace settings
