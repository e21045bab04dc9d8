#pragma once
// Menus: a top-level menu of a form (used as a pop-up) and its items, with
// Caption, Checked, Enabled and Visible as state the program reads back.
// A caption of "-" makes a separator. MenuArray is an item array that grows
// and shrinks at run time.

#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

class QAction;
class QMenu;

namespace platform::forms {

class Form;

class Menu {
 public:
  // A top-level menu of a form.
  Menu(Form* form, std::string_view name, std::string_view caption, int index = -1);
  // An item (or submenu) of another menu, appended after its items.
  Menu(Menu* parent, std::string_view name, std::string_view caption, int index = -1);
  ~Menu();
  Menu(const Menu&) = delete;
  Menu& operator=(const Menu&) = delete;

  const std::string& name() const { return name_; }
  int index() const { return index_; }
  Form& form() { return *form_; }
  Menu* parent() { return parent_; }

  const std::string& caption() const { return caption_; }
  void set_caption(std::string_view caption);
  bool checked() const { return checked_; }
  void set_checked(bool on);
  bool enabled() const { return enabled_; }
  void set_enabled(bool on);
  bool visible() const { return visible_; }
  void set_visible(bool on);

  // Runs when the user chooses the item.
  std::function<void()> on_click;
  // Chooses the item as the user would (nothing when it is disabled).
  void click();

  // The items under this menu, in menu order.
  std::vector<Menu*> items() const;

  // The Qt menu that pops up (the submenu of this item); null while the
  // menu has no items.
  QMenu* popup_qmenu();
  QAction* action() const { return action_; }

  // Used by MenuArray: puts this item's entry right after `after`'s.
  void place_after(Menu* after);
  void copy_state_from(const Menu& other);

 private:
  void ensure_submenu();
  void add_child(Menu* child);
  void remove_child(Menu* child);
  void update_action();

  Form* form_;
  Menu* parent_;
  std::string name_;
  int index_;
  std::string caption_;
  bool checked_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  QPointer<QAction> action_;
  std::unique_ptr<QMenu> submenu_;
  std::vector<Menu*> children_;
};

// An item array, e.g. menu_often(0..n): element 0 (or the first index given)
// exists from the start; load(i) adds an element after the last one with the
// state of the lowest element; unload(i) removes it. The handler gets the
// element's index.
class MenuArray {
 public:
  MenuArray(Menu* parent, std::string_view name, std::string_view caption, int first_index = 0);

  Menu& operator[](int i) { return *items_.at(i); }
  Menu& operator()(int i) { return *items_.at(i); }
  Menu* find(int i);
  bool contains(int i) const { return items_.count(i) != 0; }
  // Null when i is negative or already loaded.
  Menu* load(int i);
  // False when i is not loaded or is the last element left.
  bool unload(int i);
  int lbound() const { return items_.empty() ? 0 : items_.begin()->first; }
  int ubound() const { return items_.empty() ? -1 : items_.rbegin()->first; }
  std::size_t count() const { return items_.size(); }

  std::function<void(int index)> on_click;

 private:
  void hook(Menu& m, int i);

  Menu* parent_;
  std::string name_;
  std::map<int, std::unique_ptr<Menu>> items_;
};

}  // namespace platform::forms
