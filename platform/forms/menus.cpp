/*
 * Keeps a tree of menus in step with Qt's menus and actions. Each Menu holds its own caption and
 * flags, and update_action() copies them to its QAction, so the program's state decides what is
 * shown. A child joins through its constructor, which calls the parent's add_child(); the parent's
 * QMenu, made for the first child, owns the children's actions. A chosen action reaches on_click
 * by a queued click(), and a MenuArray passes it on with the element's index.
 */
#include "platform/forms/menus.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

#include "platform/forms/form.h"
#include "platform/forms/handlers.h"

namespace platform::forms {

namespace {
QString q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

Menu::Menu(Form* form, std::string_view name, std::string_view caption, int index)
    : form_(form), parent_(nullptr), name_(name), index_(index), caption_(caption) {
  form_->register_menu(this);
}

Menu::Menu(Menu* parent, std::string_view name, std::string_view caption, int index)
    : form_(parent->form_), parent_(parent), name_(name), index_(index), caption_(caption) {
  form_->register_menu(this);
  parent_->add_child(this);
}

Menu::~Menu() {
  // Items die before their menus (members are destroyed in reverse).
  for (Menu* c : children_) c->parent_ = nullptr;
  if (parent_) parent_->remove_child(this);
  // If the parent was destroyed first, its QMenu took this action with it; the QPointer then reads
  // null and the delete does nothing.
  delete action_.data();
  submenu_.reset();
  form_->unregister_menu(this);
}

void Menu::ensure_submenu() {
  if (submenu_) return;
  submenu_ = std::make_unique<QMenu>();
  submenu_->setObjectName(q(name_));
  // An item gets its submenu with its first child, after its own action was made, so the two are
  // linked here.
  if (action_) action_->setMenu(submenu_.get());
}

void Menu::add_child(Menu* child) {
  ensure_submenu();
  children_.push_back(child);
  child->action_ = new QAction(submenu_.get());
  child->action_->setObjectName(q(child->name_));
  QObject::connect(child->action_.data(), &QAction::triggered, child->action_.data(), [child] {
    // Checking is the program's business: undo Qt's automatic toggle.
    child->update_action();
    // The command runs from the event loop, once the menu has closed and
    // its own handler has returned: a command that lets events run could
    // otherwise free the menu under that handler, and the menu would stay
    // on screen while the command works. Gone with the item, it is dropped.
    QMetaObject::invokeMethod(child->action_.data(), [child] { child->click(); }, Qt::QueuedConnection);
  });
  submenu_->addAction(child->action_.data());
  if (child->submenu_) child->action_->setMenu(child->submenu_.get());
  child->update_action();
}

void Menu::remove_child(Menu* child) { children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end()); }

// Moves the entry in the Qt menu, then in the parent's child list. With A, B, C, N, placing N
// after A takes N out, finds A at 0 and inserts N before the entry at 1: A, N, B, C.
void Menu::place_after(Menu* after) {
  if (!parent_ || !after || !after->action_ || !action_ || !parent_->submenu_) return;
  QMenu* m = parent_->submenu_.get();
  const QList<QAction*> actions = m->actions();
  const qsizetype pos = actions.indexOf(after->action_.data());
  m->removeAction(action_.data());
  const QList<QAction*> now = m->actions();
  const qsizetype at = now.indexOf(after->action_.data());
  if (pos < 0 || at < 0 || at + 1 >= now.size()) {
    m->addAction(action_.data());
  } else {
    m->insertAction(now[at + 1], action_.data());
  }
  // Keep the child list in menu order too.
  auto& cs = parent_->children_;
  cs.erase(std::remove(cs.begin(), cs.end(), this), cs.end());
  auto it = std::find(cs.begin(), cs.end(), after);
  cs.insert(it == cs.end() ? cs.end() : it + 1, this);
}

void Menu::update_action() {
  if (!action_) return;
  action_->setSeparator(caption_ == "-");
  action_->setText(q(caption_));
  // Checkable goes first because Qt ignores setChecked(true) on an action that is not checkable.
  action_->setCheckable(checked_);
  action_->setChecked(checked_);
  action_->setEnabled(enabled_);
  action_->setVisible(visible_);
}

void Menu::set_caption(std::string_view caption) {
  caption_ = caption;
  update_action();
}

void Menu::set_checked(bool on) {
  checked_ = on;
  update_action();
}

void Menu::set_enabled(bool on) {
  enabled_ = on;
  update_action();
}

void Menu::set_visible(bool on) {
  visible_ = on;
  update_action();
}

// A user's choice arrives here from the event queue, so enabled_ counts as it stands now, not as
// it was when the item was chosen.
void Menu::click() {
  if (!enabled_) return;
  detail::invoke(on_click);
}

std::vector<Menu*> Menu::items() const { return children_; }

QMenu* Menu::popup_qmenu() { return children_.empty() ? nullptr : submenu_.get(); }

void Menu::copy_state_from(const Menu& other) {
  caption_ = other.caption_;
  checked_ = other.checked_;
  enabled_ = other.enabled_;
  visible_ = other.visible_;
  update_action();
}

MenuArray::MenuArray(Menu* parent, std::string_view name, std::string_view caption, int first_index)
    : parent_(parent), name_(name) {
  auto m = std::make_unique<Menu>(parent_, name_, caption, first_index);
  hook(*m, first_index);
  items_.emplace(first_index, std::move(m));
}

void MenuArray::hook(Menu& m, int i) {
  // on_click is read at the time of the click, so it may be set after the items exist. The lambda
  // holds this array's address: the array must not move while its items live.
  m.on_click = [this, i] { detail::invoke(on_click, i); };
}

Menu* MenuArray::find(int i) {
  auto it = items_.find(i);
  return it == items_.end() ? nullptr : it->second.get();
}

Menu* MenuArray::load(int i) {
  if (i < 0 || contains(i)) return nullptr;
  Menu* last = items_.empty() ? nullptr : items_.rbegin()->second.get();
  auto m = std::make_unique<Menu>(parent_, name_, "", i);
  if (!items_.empty()) m->copy_state_from(*items_.begin()->second);
  // A new element goes after the element with the next lower index.
  Menu* before = nullptr;
  // The map runs in rising order, so the last match is the nearest lower index: with 0, 1 and 4
  // loaded, load(3) lands after 1.
  for (auto& [k, item] : items_) {
    if (k < i) before = item.get();
  }
  m->place_after(before ? before : last);
  hook(*m, i);
  Menu* raw = m.get();
  items_.emplace(i, std::move(m));
  return raw;
}

bool MenuArray::unload(int i) {
  // One element must stay, because load() takes its starting state and its place from those
  // present.
  if (items_.size() <= 1) return false;
  return items_.erase(i) != 0;
}

}  // namespace platform::forms
