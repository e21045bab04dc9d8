/*
 * Keeps the host's command bars as a tree of bars, controls and pop-ups, and passes button clicks
 * to bound receivers. Controls are shared objects: removing one takes it out of its list, clears
 * its parent pointer and hands it to the set, which keeps it so that a stale reference still meets
 * a valid object. Setters, additions and removals report through changed(). A binding lasts until
 * the caller drops the token from Bind or the set restarts.
 */
#include "platform/office/command_bars.h"

#include <algorithm>
#include <cctype>

namespace platform::office {

// ---- BarControl ---------------------------------------------------------------

BarControl::BarControl(CommandBarSet& set, BarControls* parent, ControlType type, bool temporary)
    : set_(set), parent_(parent), type_(type), temporary_(temporary) {
  // Only a pop-up gets a list of its own, so a null popup_ is also how the other methods recognise
  // a control without children.
  if (type == ControlType::popup) popup_ = std::make_unique<BarControls>(set);
}

BarControl::~BarControl() = default;

// Getters that read through this guard throw once parent_ is null, instead of giving the values of
// a removed control.
const BarControl& BarControl::live() const {
  if (deleted()) throw Error("the control has been deleted");
  return *this;
}

// Setting an equal value is silent, so a listener that writes the same properties again does not
// set off another round of notices. The deleted check comes first and throws even when the value
// is equal.
template <class T>
void BarControl::change(T& field, T value) {
  live();
  if (field == value) return;
  field = std::move(value);
  set_.changed();
}

// The setters in the header are inline; every type they pass is made here.
template void BarControl::change<std::string>(std::string&, std::string);
template void BarControl::change<bool>(bool&, bool);
template void BarControl::change<int>(int&, int);

CommandBarControls& BarControl::Controls() {
  live();
  if (!popup_) throw Error("a button has no controls");
  return *popup_;
}

void BarControl::Delete() {
  // Also guarantees that parent_ is not null in the next call.
  live();
  parent_->remove(*this);
}

// ---- BarControls ----------------------------------------------------------------

BarControls::~BarControls() {
  // Bindings and the set's list of deleted controls can keep a control alive longer than this
  // list. With parent_ cleared it counts as deleted and does not point to a list that is gone.
  for (auto& c : items_) c->parent_ = nullptr;
}

CommandBarControl& BarControls::Item(int i) {
  if (i < 1 || i > Count()) throw_beyond(i, Count());
  return *items_[static_cast<std::size_t>(i - 1)];
}

CommandBarControl& BarControls::Item(std::string_view caption) {
  for (auto& c : items_) {
    if (c->caption_ == caption) return *c;
  }
  throw Error("no control \"" + std::string(caption) + "\"");
}

CommandBarControl& BarControls::Add(ControlType type, std::optional<int> before, bool temporary) {
  if (type != ControlType::button && type != ControlType::popup) throw Error("unknown control type");
  std::size_t at = items_.size();
  if (before) {
    // The position counts from 1 and may be one past the end: with 3 controls, 2 inserts at index
    // 1, 4 appends at index 3, and 5 is refused.
    if (*before < 1 || *before > Count() + 1) throw_beyond(*before, Count());
    at = static_cast<std::size_t>(*before - 1);
  }
  auto control = std::make_shared<BarControl>(set_, this, type, temporary);
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), control);
  set_.changed();
  return *control;
}

BarControl& BarControls::add_builtin(ControlType type, std::string caption, std::string action) {
  // The cast holds because Add creates nothing but BarControl.
  auto& c = static_cast<BarControl&>(Add(type));
  c.caption_ = std::move(caption);
  c.builtin_action_ = std::move(action);
  return c;
}

void BarControls::remove(BarControl& control) {
  const auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& c) { return c.get() == &control; });
  if (it == items_.end()) return;
  auto keep = *it;  // the control may be the caller's own object
  items_.erase(it);
  keep->parent_ = nullptr;
  set_.bury(std::move(keep));
  set_.changed();
}

// A temporary pop-up goes with all it holds, so the search descends only into controls that stay.
// No change is announced here; restart() does that once at the end.
void BarControls::drop_temporary() {
  std::erase_if(items_, [this](const std::shared_ptr<BarControl>& c) {
    if (!c->temporary_) return false;
    c->parent_ = nullptr;
    set_.bury(c);
    return true;
  });
  for (auto& c : items_) {
    if (c->popup_) c->popup_->drop_temporary();
  }
}

// ---- CommandBarSet -----------------------------------------------------------------

class CommandBarSet::BindingToken final : public EventBinding {
 public:
  explicit BindingToken(std::shared_ptr<Binding> b) : binding_(std::move(b)) {}
  // Only marks the binding dead, so a click under way skips it. The token shares the binding and
  // may therefore outlive the set.
  ~BindingToken() override { binding_->alive = false; }

 private:
  std::shared_ptr<Binding> binding_;
};

CommandBarSet::CommandBarSet(HostPath path, std::string_view version) {
  // PowerPoint "11.0" gets the menu bar and a visible "Standard" bar. PowerPoint "12.0" gets
  // neither, and its "Standard" bar becomes number 1 instead of 2, so indexes differ between hosts
  // while names do not.
  const bool menu_versions = path == HostPath::wps8 || (path == HostPath::powerpoint && (version == "10.0" || version == "11.0"));
  const auto add_bar = [&](std::string name, bool visible) -> BarControls& {
    bars_.push_back(std::make_unique<Bar>(*this, std::move(name), visible));
    return bars_.back()->controls();
  };
  if (menu_versions) {
    auto& menu = add_bar("Menu Bar", true);
    auto& file = menu.add_builtin(ControlType::popup, "文件(&F)", "");
    file.popup_controls()->add_builtin(ControlType::button, "退出(&X)", std::string(builtin::quit));
    auto& show = menu.add_builtin(ControlType::popup, std::string(kSlideShowPopup), "");
    show.popup_controls()->add_builtin(ControlType::button, "观看放映(&V)", std::string(builtin::start_show));
  }
  auto& standard = add_bar("Standard", menu_versions);
  standard.add_builtin(ControlType::button, "从头开始放映", std::string(builtin::start_show));
  add_bar("Formatting", false);
  auto& slide_show = add_bar("Slide Show", false);
  slide_show.add_builtin(ControlType::button, "下一张(&N)", std::string(builtin::next));
  slide_show.add_builtin(ControlType::button, "上一张(&P)", std::string(builtin::previous));
  slide_show.add_builtin(ControlType::button, "结束放映(&E)", std::string(builtin::end_show));
}

CommandBarSet::~CommandBarSet() {
  // From here on, nothing that happens while the members are destroyed reaches the listener.
  on_changed = nullptr;
}

CommandBar& CommandBarSet::Item(int i) {
  if (i < 1 || i > Count()) throw_beyond(i, Count());
  return *bars_[static_cast<std::size_t>(i - 1)];
}

CommandBar& CommandBarSet::Item(std::string_view name) {
  for (auto& b : bars_) {
    if (same_name(b->Name(), name)) return *b;
  }
  throw Error("no command bar \"" + std::string(name) + "\"");
}

std::unique_ptr<EventBinding> CommandBarSet::Bind(CommandBarControl& button, CommandBarButtonEvents& events) {
  auto& control = dynamic_cast<BarControl&>(button);
  if (control.deleted()) throw Error("the control has been deleted");
  auto binding = std::make_shared<Binding>(Binding{control.shared_from_this(), &events});
  // Entries of dropped tokens are swept out here, so repeated binding and unbinding does not let
  // the list grow without end.
  std::erase_if(bindings_, [](const auto& b) { return !b->alive; });
  bindings_.push_back(binding);
  return std::make_unique<BindingToken>(binding);
}

bool CommandBarSet::click(BarControl& control) {
  bool cancel = false;
  if (control.deleted()) return cancel;
  // A receiver may bind or unbind while it handles the click.
  const auto snapshot = bindings_;
  // Read once up front: a receiver may change the tag, or delete the control, after which Tag()
  // would throw.
  const std::string tag = control.Tag();
  // Two buttons tagged "x" with a receiver each: a click on either calls both, in the order they
  // were bound, and both are given the clicked control. With an empty tag only bindings to this
  // very control match. All receivers share one cancel flag, so a later one can overwrite an
  // earlier answer.
  for (const auto& b : snapshot) {
    if (!b->alive || b->control->deleted()) continue;
    const bool same = b->control.get() == &control || (!tag.empty() && b->control->Tag() == tag);
    if (same) b->events->Click(control, cancel);
    if (control.deleted()) break;
  }
  return cancel;
}

void CommandBarSet::restart() {
  // Marked dead before the list is cleared, because a click in progress walks its own copy and
  // shares these entries.
  for (auto& b : bindings_) b->alive = false;
  bindings_.clear();
  for (auto& bar : bars_) bar->controls().drop_temporary();
  changed();
}

}  // namespace platform::office
