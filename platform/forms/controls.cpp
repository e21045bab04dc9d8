/*
 * Builds the concrete controls, each a layer over one Qt widget. A constructor creates the widget,
 * hands it to Control::set_widget and then connects its signals or mouse relay, so the set-up
 * itself runs no handler. Since most handlers hang on Qt's change signals, a value set by code can
 * run them just as the user's action does; the combo box holds them back while its list is edited.
 * Label can size itself to its caption, and Image and Shape paint themselves from their owner's
 * fields, so their setters must ask for a repaint.
 */
#include "platform/forms/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "platform/forms/form.h"
#include "platform/forms/units.h"

namespace platform::forms {

namespace {

// Passes the length along, because a string_view need not end in a null character.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Captions break lines at CR, LF and CR LF.
QString display_text(std::string_view s) {
  QString t = q(s);
  // The pair must be replaced first: with single CRs done before it, "a\r\nb" would show an empty
  // line between a and b.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QChar(u'\r'), QChar(u'\n'));
  return t;
}

// Changes one role in a copy of the widget's palette and leaves the others as they are. A value
// that is no colour changes nothing.
void set_palette_color(QWidget* w, QPalette::ColorRole role, Color c) {
  const auto qc = to_qcolor(c);
  if (!qc) return;
  QPalette p = w->palette();
  p.setColor(role, *qc);
  w->setPalette(p);
}

}  // namespace

// --------------------------------------------------------------------- Label

Label::Label(Container* parent, std::string_view name, int index) : Control(parent, name, index) {
  label_ = new QLabel(parent_widget());
  // Plain text keeps Qt from reading a caption such as "<b>" as markup.
  label_->setTextFormat(Qt::PlainText);
  label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  set_widget(label_);
  relay_mouse(label_, [this] { detail::invoke(on_click); });
}

void Label::set_caption(std::string_view caption) {
  // A hidden label, or the text it already shows, changes no pixel of the
  // window: no mask rebuild (the faces set hidden captions every tick).
  const bool changed = caption != caption_;
  if (changed) {
    caption_ = caption;
    label_->setText(display_text(caption_));
  }
  // Runs for an unchanged caption too; the record kept by fit makes that cheap, and
  // copy_design_from relies on it to size a label whose caption is already equal.
  fit();
  if (changed && visible()) form().layering_changed();
}

void Label::set_auto_size(bool on) {
  auto_size_ = on;
  fit();
}

void Label::set_back_style(int style) {
  // Any style but 0 counts as 1, filled.
  back_style_ = style == 0 ? 0 : 1;
  apply_colors();
  form().layering_changed();
}

void Label::set_alignment(Alignment a) {
  alignment_ = a;
  const Qt::Alignment h = a == Alignment::Center ? Qt::AlignHCenter : a == Alignment::Right ? Qt::AlignRight : Qt::AlignLeft;
  label_->setAlignment(h | Qt::AlignTop);
}

void Label::set_word_wrap(bool on) {
  word_wrap_ = on;
  label_->setWordWrap(on);
  fit();
}

void Label::apply_font(const QFont& f) {
  label_->setFont(f);
  fit();
}

void Label::apply_colors() {
  // With style 0 the container shows through. The back colour still goes into the palette, ready
  // for a later change to style 1.
  label_->setAutoFillBackground(back_style_ == 1);
  set_palette_color(label_, QPalette::Window, back_color());
  set_palette_color(label_, QPalette::WindowText, fore_color());
}

// Sizes the label to its caption when auto-size is on. It measures again only if the caption,
// font, wrapping or size differs from the last fit, which spares the move and the layering work
// behind it.
void Label::fit() {
  if (!auto_size_) return;
  const QFont font = qfont();
  // A wrapped label keeps its width, so its width is one of the inputs.
  if (fitted_ && fitted_->width == width() && fitted_->height == height() && fitted_->word_wrap == word_wrap_ &&
      fitted_->caption == caption_ && fitted_->font == font) {
    return;
  }
  fit_to(font);
  // Recorded after fit_to, so it holds the resulting size. If code then moves the label to another
  // size, the next call sees the difference and fits it again.
  fitted_ = Fitted{caption_, font, word_wrap_, width(), height()};
}

// Takes the widest line as the width. An empty caption still counts as one line, so it gets width
// 0 and the height of one line.
void Label::fit_to(const QFont& font) {
  const QFontMetricsF fm(font);
  const QStringList lines = display_text(caption_).split(QChar(u'\n'));
  double w = 0;
  for (const QString& l : lines) w = std::max(w, fm.horizontalAdvance(l));
  // The first line takes the full height and each further one the line spacing: three lines with
  // height 15 and spacing 17 need 15 + 2 * 17 = 49 pixels.
  const double h = fm.height() + (lines.size() - 1) * fm.lineSpacing();
  if (word_wrap_) {
    // Wrapping keeps the width and grows downwards.
    const QRectF r = fm.boundingRect(QRectF(0, 0, std::max(1.0, width() / kTwipsPerPixel), 1e6),
                                     Qt::TextWordWrap, display_text(caption_));
    // Rounded up, so that a fraction of a pixel does not cut off the last line.
    move(left(), top(), width(), px_to_twips(std::ceil(r.height())));
    return;
  }
  move(left(), top(), px_to_twips(std::ceil(w)), px_to_twips(std::ceil(h)));
}

// A source of another type gives only the base part. The caption is set last, after auto_size_, so
// the fit inside set_caption measures the copied text with the copied font, wrapping and width.
void Label::copy_design_from(const Control& other) {
  Control::copy_design_from(other);
  if (const auto* l = dynamic_cast<const Label*>(&other)) {
    back_style_ = l->back_style_;
    set_alignment(l->alignment_);
    set_word_wrap(l->word_wrap_);
    auto_size_ = l->auto_size_;
    set_caption(l->caption_);
    apply_colors();
  }
}

// ------------------------------------------------------------------- TextBox

class TextBoxFilter final : public QObject {
 public:
  // Turns key presses into character codes for TextBox::key_press and reports focus changes.
  // Returning true keeps the key from the line edit; false lets it be typed as usual.
  explicit TextBoxFilter(TextBox& box) : box_(box) {}
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        int code = 0;
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
          code = 13;
        } else if (k->key() == Qt::Key_Backspace) {
          code = 8;
        } else if (k->key() == Qt::Key_Escape) {
          code = 27;
        } else if (!k->text().isEmpty() && k->text().at(0).unicode() >= 32 && !(k->modifiers() & Qt::ControlModifier)) {
          // The first UTF-16 unit is the code, so "a" gives 97. Combinations with Ctrl are left
          // out and reach the line edit as shortcuts, without on_key_press.
          code = k->text().at(0).unicode();
        }
        if (code == 0) return false;  // keys without a character
        return box_.key_press(code);
      }
      case QEvent::FocusOut: {
        // The focus leaves the box, not just the window: another window or
        // a message box coming up keeps it in the box for when it returns.
        const Qt::FocusReason why = static_cast<QFocusEvent*>(e)->reason();
        if (why != Qt::ActiveWindowFocusReason && why != Qt::PopupFocusReason) detail::invoke(box_.on_lost_focus);
        return false;
      }
      case QEvent::FocusIn:
        detail::invoke(box_.on_got_focus);
        return false;
      default:
        return false;
    }
  }

 private:
  TextBox& box_;
};

TextBox::TextBox(Container* parent, std::string_view name, int index) : Control(parent, name, index) {
  // The line edit must exist before the colours are set, because set_back_color calls
  // apply_colors, which writes to edit_.
  edit_ = new QLineEdit(parent_widget());
  set_back_color(kWindowBackgroundColor);
  set_fore_color(kWindowTextColor);
  set_widget(edit_);
  filter_ = std::make_unique<TextBoxFilter>(*this);
  edit_->installEventFilter(filter_.get());
  relay_mouse(edit_, [this] { detail::invoke(on_click); });
  // textChanged comes for typing and for setText alike, so set_text with a new text runs on_change
  // too.
  QObject::connect(edit_, &QLineEdit::textChanged, edit_, [this] { detail::invoke(on_change); });
}

// Lets the handler change the code by reference; true means the key is used up. If "a" (97) comes
// back as 65, "A" is inserted and the original key is swallowed. A code below 32 other than 8,
// such as 13 put in place of a letter, swallows the key and inserts nothing.
bool TextBox::key_press(int& code) {
  const int original = code;
  detail::invoke(on_key_press, code);
  if (code == original) return false;  // typed as it is
  if (code == 0) return true;          // dropped
  // Another character in its place.
  if (code == 8) {
    edit_->backspace();
  } else if (code >= 32) {
    edit_->insert(QString(QChar(static_cast<char16_t>(code))));
  }
  return true;
}

std::string TextBox::text() const { return edit_->text().toStdString(); }

void TextBox::set_text(std::string_view text) {
  const QString t = q(text);
  // Setting the same text again would move the cursor to the end and drop the selection, so it is
  // skipped.
  if (edit_->text() == t) return;
  edit_->setText(t);
}

// With a selection this is its start, since the cursor may stand at either end of it.
int TextBox::sel_start() const { return edit_->hasSelectedText() ? edit_->selectionStart() : edit_->cursorPosition(); }

void TextBox::set_sel_start(int pos) {
  edit_->deselect();
  // Past the end means the end: 10 in "abc" becomes 3.
  edit_->setCursorPosition(std::clamp(pos, 0, static_cast<int>(edit_->text().size())));
}

int TextBox::sel_length() const { return static_cast<int>(edit_->selectedText().size()); }

void TextBox::set_sel_length(int n) {
  const int start = sel_start();
  // Limited to what follows the start: in a text of 5 characters with the start at 3, a length of
  // 10 selects 2.
  edit_->setSelection(start, std::clamp(n, 0, static_cast<int>(edit_->text().size()) - start));
}

bool TextBox::locked() const { return edit_->isReadOnly(); }
void TextBox::set_locked(bool on) { edit_->setReadOnly(on); }

void TextBox::apply_colors() {
  set_palette_color(edit_, QPalette::Base, back_color());
  set_palette_color(edit_, QPalette::Text, fore_color());
}

// ------------------------------------------------------------- CommandButton

CommandButton::CommandButton(Container* parent, std::string_view name, int index) : Control(parent, name, index) {
  button_ = new QPushButton(parent_widget());
  set_widget(button_);
  // A push button has no value: its Click is the user's press.
  QObject::connect(button_, &QPushButton::clicked, button_, [this] { detail::invoke(on_click); });
}

void CommandButton::set_caption(std::string_view caption) {
  caption_ = caption;
  button_->setText(display_text(caption_));
}

// Runs the click handler directly, without going through Qt's clicked signal; a disabled button
// does nothing.
void CommandButton::press() {
  if (enabled()) detail::invoke(on_click);
}

namespace {

// Makes Return and the keypad's Enter press a button that has the focus. The key is swallowed, so
// neither the button nor its parents act on it as well.
class EnterPresses final : public QObject {
 public:
  EnterPresses(CommandButton& button, QObject* parent) : QObject(parent), button_(button) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(e)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    button_.press();
    return true;
  }

 private:
  CommandButton& button_;
};

}  // namespace

void CommandButton::press_on_enter() {
  // The filter lives as long as the button's widget.
  button_->installEventFilter(new EnterPresses(*this, button_));
}

// ------------------------------------------------------------------ CheckBox

CheckBox::CheckBox(Container* parent, std::string_view name, int index) : Control(parent, name, index) {
  box_ = new QCheckBox(parent_widget());
  set_widget(box_);
  // toggled covers the user's click and setChecked, so set_value runs on_click when it changes the
  // box.
  QObject::connect(box_, &QCheckBox::toggled, box_, [this](bool) { detail::invoke(on_click); });
}

void CheckBox::set_caption(std::string_view caption) {
  caption_ = caption;
  box_->setText(display_text(caption_));
}

int CheckBox::value() const { return box_->isChecked() ? 1 : 0; }

bool CheckBox::set_value(int v) {
  // Other numbers are refused, not rounded to checked, and the box stays as it was.
  if (v != 0 && v != 1) return false;
  box_->setChecked(v == 1);  // toggled fires only on a change
  return true;
}

void CheckBox::apply_colors() { set_palette_color(box_, QPalette::WindowText, fore_color()); }

// -------------------------------------------------------------- OptionButton

OptionButton::OptionButton(Container* parent, std::string_view name, int index) : Control(parent, name, index) {
  button_ = new QRadioButton(parent_widget());
  set_widget(button_);
  QObject::connect(button_, &QRadioButton::toggled, button_, [this](bool on) {
    // Choosing one button of a group also toggles the previous one off. Ignoring that half gives
    // one on_click per choice, from the button now chosen.
    if (on) detail::invoke(on_click);
  });
}

void OptionButton::set_caption(std::string_view caption) {
  caption_ = caption;
  button_->setText(display_text(caption_));
}

bool OptionButton::value() const { return button_->isChecked(); }

void OptionButton::set_value(bool on) {
  if (on == button_->isChecked()) return;
  // Checking a button clears the others in the same container through Qt's own grouping, and runs
  // on_click.
  if (on) {
    button_->setChecked(true);
    return;
  }
  // Qt keeps the chosen button of a group checked; code may clear it.
  button_->setAutoExclusive(false);
  // This toggles the button off, which the constructor's connection ignores, so clearing runs no
  // on_click.
  button_->setChecked(false);
  button_->setAutoExclusive(true);
}

void OptionButton::apply_colors() { set_palette_color(button_, QPalette::WindowText, fore_color()); }

// ------------------------------------------------------------------ ComboBox

ComboBox::ComboBox(Container* parent, std::string_view name, int index) : Control(parent, name, index) {
  combo_ = new QComboBox(parent_widget());
  set_widget(combo_);
  // Called before the signals are connected, so turning the list editable runs no on_change.
  set_style(0);
  QObject::connect(combo_, &QComboBox::currentIndexChanged, combo_, [this](int) {
    // Above zero, adding_ marks a change that comes from editing the list or its style, not from a
    // choice, and on_click stays quiet.
    if (adding_ == 0) detail::invoke(on_click);
  });
  QObject::connect(combo_, &QComboBox::editTextChanged, combo_, [this](const QString&) {
    if (adding_ == 0 && style_ != 2) detail::invoke(on_change);
  });
}

// Style 2 is a list without a text field; any other number is stored as 0, the editable form.
void ComboBox::set_style(int style) {
  style_ = style == 2 ? 2 : 0;
  ++adding_;
  combo_->setEditable(style_ != 2);
  // The text field of an editable box starts with the chosen item, or empty when nothing is
  // chosen.
  if (combo_->lineEdit()) combo_->lineEdit()->setText(combo_->currentIndex() >= 0 ? combo_->currentText() : QString());
  --adding_;
}

// Adds the text at the given place, or at the end when the place is negative or past the count:
// with 3 items, 7 becomes 3. Inserting above the chosen item raises its index by one, and adding_
// keeps that from running on_click.
void ComboBox::add_item(std::string_view text, int at) {
  ++adding_;
  const int before = combo_->currentIndex();
  // Text typed into the field is saved here, because the insertion into an empty list and the
  // reset of the index below can overwrite it.
  const QString edit = combo_->isEditable() ? combo_->currentText() : QString();
  const int pos = at < 0 || at > combo_->count() ? combo_->count() : at;
  combo_->insertItem(pos, q(text));
  // Qt selects the first item of an empty list; the list keeps "nothing
  // chosen" until code or the user chooses.
  if (before < 0) {
    combo_->setCurrentIndex(-1);
    if (combo_->isEditable()) combo_->setEditText(edit);
  }
  --adding_;
}

bool ComboBox::remove_item(int at) {
  if (at < 0 || at >= combo_->count()) return false;
  ++adding_;
  const bool was_current = at == combo_->currentIndex();
  combo_->removeItem(at);
  // Qt would move on to a neighbouring item; this leaves nothing chosen instead, still without
  // on_click.
  if (was_current) combo_->setCurrentIndex(-1);
  --adding_;
  return true;
}

void ComboBox::clear() {
  ++adding_;
  combo_->clear();
  --adding_;
}

int ComboBox::list_count() const { return combo_->count(); }

std::string ComboBox::list(int i) const {
  // An index outside the list gives an empty string, the same answer as an item with an empty
  // text.
  if (i < 0 || i >= combo_->count()) return {};
  return combo_->itemText(i).toStdString();
}

int ComboBox::list_index() const { return combo_->currentIndex(); }

bool ComboBox::set_list_index(int i) {
  // -1 is allowed and means nothing chosen; a change to it runs on_click like any other.
  if (i < -1 || i >= combo_->count()) return false;
  combo_->setCurrentIndex(i);  // currentIndexChanged fires only on a change
  return true;
}

std::string ComboBox::text() const { return combo_->currentText().toStdString(); }

// Style 2 can show only what is in its list: the text must match an item exactly, the first match
// is chosen and on_click may run. The editable style takes any text and runs on_change if it
// differs.
bool ComboBox::set_text(std::string_view text) {
  if (style_ == 2) {
    const int i = combo_->findText(q(text), Qt::MatchExactly);
    if (i < 0) return false;
    return set_list_index(i);
  }
  if (combo_->currentText() != q(text)) combo_->setEditText(q(text));
  return true;
}

// --------------------------------------------------------------------- Frame

Frame::Frame(Container* parent, std::string_view name, int index) : Control(parent, name, index) {
  box_ = new QGroupBox(parent_widget());
  set_widget(box_);
  // No click callback is given, so a frame reports mouse down, move, up and double click, but no
  // click.
  relay_mouse(box_);
}

void Frame::set_caption(std::string_view caption) {
  caption_ = caption;
  box_->setTitle(display_text(caption_));
}

// Controls placed in the frame become children of the group box, so they move and hide with it,
// and its option buttons form a group of their own.
QWidget* Frame::container_widget() { return box_; }

// --------------------------------------------------------------------- Image

class ImageWidget final : public QWidget {
 public:
  ImageWidget(Image& image, QWidget* parent) : QWidget(parent), image_(image) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    if (image_.picture_.is_null()) return;
    QPainter p(this);
    // Smooth scaling mixes neighbouring pixels into new colours, so it is switched off on a form
    // with a colour key.
    p.setRenderHint(QPainter::SmoothPixmapTransform, !image_.form().color_key().has_value());
    const QImage& img = image_.picture_.image();
    if (image_.stretch_) {
      p.drawImage(rect(), img);
    } else {
      p.drawImage(QPoint(0, 0), img);
    }
  }

 private:
  Image& image_;
};

Image::Image(Container* parent, std::string_view name, int index) : Control(parent, name, index) {
  auto* w = new ImageWidget(*this, parent_widget());
  set_widget(w);
  relay_mouse(w, [this] { detail::invoke(on_click); });
}

void Image::set_picture(const Picture& p) {
  picture_ = p;
  // Without stretching, the control takes the picture's size. A null picture keeps the old size
  // and leaves the widget unpainted.
  if (!stretch_ && !p.is_null()) move(left(), top(), p.width_twips(), p.height_twips());
  widget()->update();
  form().layering_changed();
}

void Image::set_stretch(bool on) {
  stretch_ = on;
  // Turning stretching off returns the control to the picture's size; turning it on keeps the
  // current rectangle and scales the picture into it.
  if (!stretch_ && !picture_.is_null()) move(left(), top(), picture_.width_twips(), picture_.height_twips());
  widget()->update();
  form().layering_changed();
}

// --------------------------------------------------------------------- Shape

class ShapeWidget final : public QWidget {
 public:
  ShapeWidget(Shape& shape, QWidget* parent) : QWidget(parent), shape_(shape) {
    // Mouse events pass through the shape to whatever lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, !shape_.form().color_key().has_value());
    const int bw = std::max(0, shape_.border_width_);
    if (bw > 0) {
      p.setPen(QPen(to_qcolor(shape_.border_color_).value_or(Qt::black), bw));
    } else {
      p.setPen(Qt::NoPen);
    }
    // An empty brush paints nothing, so with back style 0 the inside of the shape shows what is
    // behind it.
    p.setBrush(shape_.back_style_ == 1 ? QBrush(to_qcolor(shape_.back_color()).value_or(Qt::white)) : QBrush());
    // The pen is centred on the outline, so the rectangle is drawn in by half its width; an odd
    // width takes one more pixel off the right and bottom. A 100 by 60 widget with border 1 gives
    // a rectangle at 0.5, 0.5 of 98 by 58.
    QRectF r = QRectF(rect()).adjusted(bw / 2.0, bw / 2.0, -bw / 2.0 - (bw % 2), -bw / 2.0 - (bw % 2));
    if (shape_.kind_ == Shape::Square || shape_.kind_ == Shape::Circle || shape_.kind_ == Shape::RoundedSquare) {
      // The equal-sided kinds use the shorter side, centred: 98 by 58 becomes 58 by 58, starting
      // at x = 20.5.
      const double s = std::min(r.width(), r.height());
      r = QRectF(r.center().x() - s / 2, r.center().y() - s / 2, s, s);
    }
    switch (shape_.kind_) {
      case Shape::Oval:
      case Shape::Circle: p.drawEllipse(r); break;
      case Shape::RoundedRectangle:
      case Shape::RoundedSquare: p.drawRoundedRect(r, 15, 15, Qt::RelativeSize); break;
      default: p.drawRect(r); break;
    }
  }

 private:
  Shape& shape_;
};

Shape::Shape(Container* parent, std::string_view name, int index) : Control(parent, name, index) {
  // Stored before there is a widget; ShapeWidget reads the colour from the control when it paints.
  set_back_color(kWindowBackgroundColor);
  set_widget(new ShapeWidget(*this, parent_widget()));
}

void Shape::set_kind(int kind) {
  kind_ = std::clamp(kind, 0, 5);
  widget()->update();
  form().layering_changed();
}

bool Shape::set_border_color(Color c) {
  if (!to_qcolor(c)) return false;
  border_color_ = c;
  widget()->update();
  form().layering_changed();
  return true;
}

void Shape::set_border_width(int px) {
  border_width_ = std::clamp(px, 0, 8192);
  widget()->update();
  form().layering_changed();
}

void Shape::set_back_style(int s) {
  // Only 1 fills the shape, unlike Label, where every style but 0 does: style 2 is unfilled here
  // and filled there.
  back_style_ = s == 1 ? 1 : 0;
  widget()->update();
  form().layering_changed();
}

// ----------------------------------------------------------------- ScrollBar

ScrollBar::ScrollBar(Container* parent, std::string_view name, int index, bool vertical)
    : Control(parent, name, index) {
  bar_ = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, parent_widget());
  // Change comes when the thumb is let go, not on every pixel of a drag.
  bar_->setTracking(false);
  bar_->setSingleStep(1);
  bar_->setPageStep(1);
  set_widget(bar_);
  // The range is set before valueChanged is connected, so a value moved by it runs no on_change.
  apply_range();
  QObject::connect(bar_, &QScrollBar::valueChanged, bar_, [this](int) { detail::invoke(on_change); });
}

void ScrollBar::apply_range() {
  // Min may lie above Max: the bar then counts the other way.
  bar_->setRange(std::min(min_, max_), std::max(min_, max_));
  // With min 100 and max 0 the bar runs from 0 to 100 inside, but is drawn and operated with its
  // ends swapped, so min stays at the starting end.
  bar_->setInvertedAppearance(min_ > max_);
  bar_->setInvertedControls(min_ > max_);
}

int ScrollBar::value() const { return bar_->value(); }

bool ScrollBar::set_value(int v) {
  // A value outside the range is refused, where the Qt bar would have clamped it. The limits are
  // ordered first, since min may be the larger.
  if (v < std::min(min_, max_) || v > std::max(min_, max_)) return false;
  bar_->setValue(v);  // valueChanged fires only on a change
  return true;
}

// Qt clamps the value to the new range: with max 100 and value 5, a new min of 10 moves the value
// to 10 and runs on_change. set_max works the same way.
void ScrollBar::set_min(int v) {
  min_ = v;
  apply_range();
}

void ScrollBar::set_max(int v) {
  max_ = v;
  apply_range();
}

int ScrollBar::small_change() const { return bar_->singleStep(); }
// Steps below 1 become 1, so the arrows still move the bar.
void ScrollBar::set_small_change(int v) { bar_->setSingleStep(std::max(1, v)); }
int ScrollBar::large_change() const { return bar_->pageStep(); }
void ScrollBar::set_large_change(int v) { bar_->setPageStep(std::max(1, v)); }

}  // namespace platform::forms
