#pragma once
// The base of every control: a name and index the form finds it by, a
// rectangle in twips inside its container, visibility, font and colours, and
// the mouse events. Control arrays are indexed collections of one type.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/forms/colors.h"
#include "platform/forms/fonts.h"
#include "platform/forms/handlers.h"

class QMouseEvent;

namespace platform::forms {

class Form;
class Toolkit;

// What controls can be placed in: a form, a picture box, a frame.
class Container {
 public:
  virtual ~Container() = default;
  virtual QWidget* container_widget() = 0;
  virtual Form& owner_form() = 0;
};

class Control {
 public:
  Control(Container* parent, std::string_view name, int index = -1);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& name() const { return name_; }
  // The index within its control array; -1 for a single control.
  int index() const { return index_; }
  Form& form() { return *form_; }
  const Form& form() const { return *form_; }
  Toolkit& toolkit();
  Container& parent() { return *parent_; }

  // Position and size in twips, relative to the container's inner area.
  double left() const { return left_; }
  double top() const { return top_; }
  double width() const { return width_; }
  double height() const { return height_; }
  void set_left(double v) { move(v, top_, width_, height_); }
  void set_top(double v) { move(left_, v, width_, height_); }
  virtual void set_width(double v) { move(left_, top_, v, height_); }
  virtual void set_height(double v) { move(left_, top_, width_, v); }
  void move(double left, double top);
  virtual void move(double left, double top, double width, double height);

  // The control's own flag; it is still true while its form is hidden.
  bool visible() const { return visible_; }
  virtual void set_visible(bool v);
  bool enabled() const { return enabled_; }
  virtual void set_enabled(bool v);
  // The hover text (ToolTipText); empty for none.
  const std::string& tool_tip_text() const { return tool_tip_text_; }
  void set_tool_tip_text(std::string_view text);
  // The mouse pointer shown over the control.
  enum class Pointer { standard, hand };
  Pointer mouse_pointer() const { return pointer_; }
  void set_mouse_pointer(Pointer p);

  // Moves the keyboard focus to the control; the control that had it runs
  // its LostFocus when the window is active. A window that is not active
  // gives the control the focus once it is activated again.
  void set_focus();
  // The control is its window's focus control (active or not).
  bool has_focus() const;

  // Font as set; font_name() reports the name as realised (a name that
  // cannot be drawn reports the family drawn instead).
  const FontSpec& font() const { return font_; }
  void set_font(const FontSpec& f);
  void set_font_name(std::string_view name);
  void set_font_size(double points);
  void set_font_bold(bool b);
  void set_font_italic(bool b);
  std::string font_name() const;
  double font_size() const { return font_.size; }
  // The font as drawn (without antialiasing on a colour-keyed form).
  QFont qfont() const;

  Color back_color() const { return back_color_; }
  Color fore_color() const { return fore_color_; }
  // False (and nothing changes) for a value that is not a colour.
  virtual bool set_back_color(Color c);
  virtual bool set_fore_color(Color c);

  std::string tag;

  // Mouse events of the controls that have them (labels, pictures, frames).
  MouseHandler on_mouse_down;
  MouseHandler on_mouse_move;
  MouseHandler on_mouse_up;
  // A double click with the left button (the controls that have mouse events).
  std::function<void()> on_dbl_click;

  // The Qt widget; null for controls without one (timers).
  QWidget* widget() const { return widget_; }

  // Copies what a new control-array element takes from an existing one.
  virtual void copy_design_from(const Control& other);

  // Called by the form when its colour key changes (fonts may change).
  void refresh_font();
  // Called by the form when it is loaded or unloaded.
  virtual void form_load_changed(bool /*loaded*/) {}

 protected:
  // Subclasses create their widget inside parent_widget() and hand it over.
  QWidget* parent_widget() { return parent_->container_widget(); }
  void set_widget(QWidget* w);
  // Routes the mouse events of w to the handlers; `click` runs on a release
  // of the left button inside the widget.
  void relay_mouse(QWidget* w, std::function<void()> click = {});
  virtual void apply_font(const QFont& f);
  virtual void apply_colors() {}
  virtual void geometry_changed() {}
  QRect px_rect() const;

 private:
  friend class MouseRelay;
  void mouse_event(QWidget* w, QMouseEvent* e, int kind);

  Container* parent_;
  Form* form_;
  std::string name_;
  int index_;
  std::string tool_tip_text_;
  double left_ = 0, top_ = 0, width_ = 1215, height_ = 495;
  bool visible_ = true;
  bool enabled_ = true;
  Pointer pointer_ = Pointer::standard;
  FontSpec font_{};
  // The last qfont() and what it was made from: the tick asks for it often,
  // and making one resolves the family through the font database.
  struct MadeFont {
    FontSpec spec;
    bool antialias = true;
    std::uint64_t generation = 0;
    QFont font;
  };
  mutable std::optional<MadeFont> made_font_;
  Color back_color_ = kButtonFaceColor;
  Color fore_color_ = kButtonTextColor;
  QPointer<QWidget> widget_;
  std::unique_ptr<QObject> relay_;
};

// Marks the index of a control-array element where a control's constructor
// takes other numbers (a timer's interval).
struct ArrayIndex {
  int value;
};

// Where one element of a control array sits, for arrays whose elements lie
// in different containers.
struct Placed {
  int index;
  Container* parent;
};

// An indexed collection of controls of one type sharing a name:
// `ControlArray<Label> Label1{this, "Label1", {1, 2}}`. Its elements may sit
// in different containers: `ControlArray<CheckBox> Check1{"Check1",
// {{1, &Picture3}, {3, &Picture2}}}`; option buttons then form one group per
// container, as they do on a form.
template <class T>
class ControlArray {
 public:
  ControlArray(Container* parent, std::string_view name, std::initializer_list<int> indices = {0})
      : parent_(parent), name_(name) {
    for (int i : indices) items_.emplace(i, make(i, parent_));
  }
  ControlArray(std::string_view name, std::initializer_list<Placed> placed)
      : parent_(placed.size() == 0 ? nullptr : placed.begin()->parent), name_(name) {
    for (const Placed& p : placed) items_.emplace(p.index, make(p.index, p.parent));
  }

  // The element; throws std::out_of_range when it is not loaded.
  T& operator[](int i) { return *items_.at(i); }
  T& operator()(int i) { return *items_.at(i); }
  T* find(int i) {
    auto it = items_.find(i);
    return it == items_.end() ? nullptr : it->second.get();
  }
  bool contains(int i) const { return items_.count(i) != 0; }

  // Adds element i as a copy of the lowest element (in that element's
  // container), hidden; null when i is negative or already loaded.
  T* load(int i) {
    if (i < 0 || contains(i)) return nullptr;
    auto item = make(i, items_.empty() ? parent_ : &items_.begin()->second->parent());
    if (!items_.empty()) item->copy_design_from(*items_.begin()->second);
    item->set_visible(false);
    T* raw = item.get();
    items_.emplace(i, std::move(item));
    return raw;
  }
  // Removes element i; false when it is not loaded.
  bool unload(int i) { return items_.erase(i) != 0; }

  int lbound() const { return items_.empty() ? 0 : items_.begin()->first; }
  int ubound() const { return items_.empty() ? -1 : items_.rbegin()->first; }
  std::size_t count() const { return items_.size(); }
  const std::string& name() const { return name_; }

  template <class F>
  void for_each(F&& f) {
    for (auto& [i, item] : items_) f(*item);
  }

 private:
  std::unique_ptr<T> make(int i, Container* parent) {
    if constexpr (std::is_constructible_v<T, Container*, std::string_view, ArrayIndex>) {
      return std::make_unique<T>(parent, std::string_view(name_), ArrayIndex{i});
    } else {
      return std::make_unique<T>(parent, std::string_view(name_), i);
    }
  }

  Container* parent_;
  std::string name_;
  std::map<int, std::unique_ptr<T>> items_;
};

}  // namespace platform::forms
