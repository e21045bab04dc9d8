#pragma once
// The standard controls. Setting a value from code fires the control's
// Click or Change handler exactly as the user's input does, and setting the
// value it already holds fires nothing.

#include <QFont>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/control.h"
#include "platform/forms/pictures.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QCheckBox;
class QRadioButton;
class QComboBox;
class QGroupBox;
class QScrollBar;

namespace platform::forms {

enum class Alignment { Left = 0, Right = 1, Center = 2 };

class Label final : public Control {
 public:
  Label(Container* parent, std::string_view name, int index = -1);

  const std::string& caption() const { return caption_; }
  // CR, LF and CR LF break lines.
  void set_caption(std::string_view caption);
  // With AutoSize the label's width and height follow its caption and
  // font, also while it is invisible.
  bool auto_size() const { return auto_size_; }
  void set_auto_size(bool on);
  // 0 transparent, 1 opaque.
  int back_style() const { return back_style_; }
  void set_back_style(int style);
  Alignment alignment() const { return alignment_; }
  void set_alignment(Alignment a);
  bool word_wrap() const { return word_wrap_; }
  void set_word_wrap(bool on);

  std::function<void()> on_click;

  void copy_design_from(const Control& other) override;

 protected:
  void apply_font(const QFont& f) override;
  void apply_colors() override;

 private:
  void fit();
  void fit_to(const QFont& font);
  QLabel* label_;
  std::string caption_;
  // What the last fit measured and the size it gave the label: fitting the
  // same caption in the same font to a label of that size again changes
  // nothing, and the faces set their captions every tick.
  struct Fitted {
    std::string caption;
    QFont font;
    bool word_wrap = false;
    double width = 0;
    double height = 0;
  };
  std::optional<Fitted> fitted_;
  bool auto_size_ = false;
  int back_style_ = 1;
  Alignment alignment_ = Alignment::Left;
  bool word_wrap_ = false;
};

class TextBox final : public Control {
 public:
  TextBox(Container* parent, std::string_view name, int index = -1);

  std::string text() const;
  void set_text(std::string_view text);
  // Caret position and selection length in characters.
  int sel_start() const;
  void set_sel_start(int pos);
  int sel_length() const;
  void set_sel_length(int n);
  bool locked() const;
  void set_locked(bool on);

  // The text changed (by the user or from code).
  std::function<void()> on_change;
  // A click with the left button inside the box.
  std::function<void()> on_click;
  // A typed character; set key_ascii to 0 to drop it or to another code to
  // type that instead. Enter is 13, Backspace 8.
  std::function<void(int& key_ascii)> on_key_press;
  std::function<void()> on_lost_focus;
  std::function<void()> on_got_focus;

 protected:
  void apply_colors() override;

 private:
  friend class TextBoxFilter;
  bool key_press(int& code);
  QLineEdit* edit_;
  std::unique_ptr<QObject> filter_;
};

class CommandButton final : public Control {
 public:
  CommandButton(Container* parent, std::string_view name, int index = -1);
  const std::string& caption() const { return caption_; }
  void set_caption(std::string_view caption);
  // Presses the button as the user would (nothing when disabled).
  void press();
  // Enter on the focused button presses it too, as Space does.
  void press_on_enter();
  std::function<void()> on_click;

 private:
  QPushButton* button_;
  std::string caption_;
};

class CheckBox final : public Control {
 public:
  CheckBox(Container* parent, std::string_view name, int index = -1);
  const std::string& caption() const { return caption_; }
  void set_caption(std::string_view caption);
  // 0 unchecked, 1 checked; other values are refused (false).
  int value() const;
  bool set_value(int v);
  // Runs when the value changes, from the user or from code.
  std::function<void()> on_click;

 protected:
  void apply_colors() override;

 private:
  QCheckBox* box_;
  std::string caption_;
};

class OptionButton final : public Control {
 public:
  OptionButton(Container* parent, std::string_view name, int index = -1);
  const std::string& caption() const { return caption_; }
  void set_caption(std::string_view caption);
  // Setting one button of a container clears the others there.
  bool value() const;
  void set_value(bool on);
  // Runs when this button becomes the chosen one.
  std::function<void()> on_click;

 protected:
  void apply_colors() override;

 private:
  QRadioButton* button_;
  std::string caption_;
};

class ComboBox final : public Control {
 public:
  // 0 drop-down combo (editable), 2 drop-down list.
  ComboBox(Container* parent, std::string_view name, int index = -1);
  int style() const { return style_; }
  void set_style(int style);

  // Appends, or inserts at `at`; ListIndex stays where it was (-1 on a new
  // list, although Qt selects the first item it gets).
  void add_item(std::string_view text, int at = -1);
  bool remove_item(int at);
  void clear();
  int list_count() const;
  std::string list(int i) const;
  // -1 when nothing is chosen.
  int list_index() const;
  // Out-of-range values are refused (false, nothing changes).
  bool set_list_index(int i);
  std::string text() const;
  // Drop-down list: chooses the item with that text (false if none);
  // editable: sets the text.
  bool set_text(std::string_view text);

  // The chosen item changed, from the user or from code.
  std::function<void()> on_click;
  // The edit text changed (editable style).
  std::function<void()> on_change;

 private:
  QComboBox* combo_;
  int style_ = 0;
  int adding_ = 0;
};

class Frame final : public Control, public Container {
 public:
  Frame(Container* parent, std::string_view name, int index = -1);
  const std::string& caption() const { return caption_; }
  void set_caption(std::string_view caption);
  QWidget* container_widget() override;
  Form& owner_form() override { return form(); }

 private:
  QGroupBox* box_;
  std::string caption_;
};

class Image final : public Control {
 public:
  Image(Container* parent, std::string_view name, int index = -1);
  const Picture& picture() const { return picture_; }
  // Without Stretch the control takes the picture's size.
  void set_picture(const Picture& p);
  bool stretch() const { return stretch_; }
  void set_stretch(bool on);
  std::function<void()> on_click;

 private:
  friend class ImageWidget;
  Picture picture_;
  bool stretch_ = false;
};

class Shape final : public Control {
 public:
  enum Kind { Rectangle = 0, Square = 1, Oval = 2, Circle = 3, RoundedRectangle = 4, RoundedSquare = 5 };
  Shape(Container* parent, std::string_view name, int index = -1);
  int kind() const { return kind_; }
  void set_kind(int kind);
  Color border_color() const { return border_color_; }
  bool set_border_color(Color c);
  int border_width() const { return border_width_; }
  void set_border_width(int px);
  // 0 transparent, 1 filled with the back colour.
  int back_style() const { return back_style_; }
  void set_back_style(int s);

 private:
  friend class ShapeWidget;
  int kind_ = Rectangle;
  Color border_color_ = kWindowTextColor;
  int border_width_ = 1;
  int back_style_ = 0;
};

class ScrollBar : public Control {
 public:
  int min() const { return min_; }
  int max() const { return max_; }
  int value() const;
  // Values outside Min..Max are refused (false). Changing Min or Max pulls
  // the value inside the new range, which fires on_change.
  bool set_value(int v);
  void set_min(int v);
  void set_max(int v);
  int small_change() const;
  void set_small_change(int v);
  int large_change() const;
  void set_large_change(int v);
  // The value changed, from the user or from code.
  std::function<void()> on_change;

 protected:
  ScrollBar(Container* parent, std::string_view name, int index, bool vertical);

 private:
  void apply_range();
  QScrollBar* bar_;
  int min_ = 0;
  int max_ = 32767;
};

class HScrollBar final : public ScrollBar {
 public:
  HScrollBar(Container* parent, std::string_view name, int index = -1) : ScrollBar(parent, name, index, false) {}
};

// The top arrow lowers the value.
class VScrollBar final : public ScrollBar {
 public:
  VScrollBar(Container* parent, std::string_view name, int index = -1) : ScrollBar(parent, name, index, true) {}
};

}  // namespace platform::forms
