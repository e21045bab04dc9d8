/*
 * Shows a picture with text and images drawn over it, in a client widget set inside a bordered
 * outer one. Positions and sizes come in twips and are drawn in pixels. While nothing is drawn,
 * paint_to() can paint the back colour and the picture directly; print() and paint_picture() go
 * through canvas(), which makes image_ and sets drawn_ so that a resize keeps the drawing. cls()
 * returns to the undrawn state. Drawing, clearing and a new client size end in changed(), which
 * counts the change and asks for a repaint.
 */
#include "platform/forms/picture_box.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "platform/forms/form.h"
#include "platform/forms/units.h"

namespace platform::forms {

namespace {

// CR LF is replaced before a lone CR, or it would count as two breaks. The result has at least one
// entry, even for an empty text, so callers may use back().
QStringList lines_of(std::string_view s) {
  QString t = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QChar(u'\r'), QChar(u'\n'));
  return t.split(QChar(u'\n'));
}

}  // namespace

// The outer widget draws the border; the client shows the image and holds
// the child controls.
class PictureBoxWidget final : public QWidget {
 public:
  PictureBoxWidget(PictureBox& box, QWidget* parent) : QWidget(parent), box_(box) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const int b = box_.border_px();
    if (b > 0) {
      // Three fills, each covering part of the one before, leave a dark line at the top and left,
      // a light line at the bottom and right, and the middle colour between.
      p.fillRect(rect(), palette().color(QPalette::Dark));
      p.fillRect(rect().adjusted(1, 1, 0, 0), palette().color(QPalette::Light));
      p.fillRect(rect().adjusted(1, 1, -1, -1), palette().color(QPalette::Mid));
    }
  }

 private:
  PictureBox& box_;
};

class PictureClient final : public QWidget {
 public:
  PictureClient(PictureBox& box, QWidget* parent) : QWidget(parent), box_(box) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  // A press or release on a picture box is its own (its relay has given it
  // to the box's handlers): passed on, it would reach a picture box holding
  // this one as a second press there, and a pop-up menu shown for the first
  // would open again once it had closed.
  void mousePressEvent(QMouseEvent* e) override { e->accept(); }
  void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }

  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    p.setClipRegion(e->region());
    box_.paint_to(p);
  }

 private:
  PictureBox& box_;
};

PictureBox::PictureBox(Container* parent, std::string_view name, int index) : Control(parent, name, index) {
  outer_ = new PictureBoxWidget(*this, parent_widget());
  client_ = new PictureClient(*this, outer_);
  // Control's own setter is called because this class's version would also run cls(), which the
  // constructor does once at its end.
  Control::set_back_color(kButtonFaceColor);
  Control::set_fore_color(kButtonTextColor);
  set_widget(outer_);
  relay_mouse(client_, [this] { detail::invoke(on_click); });
  geometry_changed();
  cls();
}

QWidget* PictureBox::container_widget() { return client_; }

void PictureBox::set_border_style(int s) {
  border_style_ = s == 1 ? 1 : 0;
  geometry_changed();
  outer_->update();
}

double PictureBox::scale_width() const { return std::max(0.0, width() - px_to_twips(2 * border_px())); }
double PictureBox::scale_height() const { return std::max(0.0, height() - px_to_twips(2 * border_px())); }

void PictureBox::geometry_changed() {
  if (!client_) return;
  const int b = border_px();
  const QSize outer = outer_->size();
  // With a border of 2, an outer widget 100 pixels wide gives a client 96 wide at 2; a box smaller
  // than its borders gives 0.
  client_->setGeometry(b, b, std::max(0, outer.width() - 2 * b), std::max(0, outer.height() - 2 * b));
  resize_image();
}

void PictureBox::resize_image() {
  const QSize want = client_->size();
  if (size_ == want) return;
  size_ = want;
  if (!drawn_) {
    image_ = QImage();
  } else {
    // Pixels cut off by shrinking are lost: going from 100 wide to 80 and back leaves the last 20
    // columns in the back colour.
    QImage next(want, QImage::Format_RGB32);
    next.fill(to_qcolor(back_color()).value_or(Qt::lightGray));
    // The drawing so far stays where it is when the box grows or shrinks.
    if (!image_.isNull() && !next.isNull()) {
      QPainter p(&next);
      p.drawImage(QPoint(0, 0), image_);
    }
    image_ = std::move(next);
  }
  changed();
}

QImage PictureBox::clean_image() const {
  QImage img(size_, QImage::Format_RGB32);
  if (img.isNull()) return img;
  img.fill(to_qcolor(back_color()).value_or(Qt::lightGray));
  if (!picture_.is_null()) {
    QPainter p(&img);
    p.drawImage(QPoint(0, 0), picture_.image());
  }
  return img;
}

// Makes the image on first request but leaves drawn_ false, so a resize may drop it and have it
// made again at the new size.
const QImage& PictureBox::image() const {
  if (image_.isNull() && !size_.isEmpty()) image_ = clean_image();
  return image_;
}

QImage& PictureBox::canvas() {
  // The clean box must be in image_ before anything is drawn, as paint_to() shows image_ alone
  // once it exists.
  image();
  drawn_ = true;
  return image_;
}

void PictureBox::paint_to(QPainter& p) const {
  if (!image_.isNull()) {
    p.drawImage(QPoint(0, 0), image_);
    return;
  }
  p.fillRect(QRect(QPoint(0, 0), size_), to_qcolor(back_color()).value_or(Qt::lightGray));
  if (!picture_.is_null()) {
    p.save();
    // The picture may be larger than the client; the clip cuts it where an image of size_ would,
    // and restore() gives the caller its own clip back.
    p.setClipRect(QRect(QPoint(0, 0), size_));
    p.drawImage(QPoint(0, 0), picture_.image());
    p.restore();
  }
}

void PictureBox::set_picture(const Picture& p) {
  picture_ = p;
  if (auto_size_ && !p.is_null()) {
    move(left(), top(), p.width_twips() + px_to_twips(2 * border_px()), p.height_twips() + px_to_twips(2 * border_px()));
  }
  cls();
}

void PictureBox::set_auto_size(bool on) {
  auto_size_ = on;
  if (on && !picture_.is_null()) set_picture(picture_);
}

bool PictureBox::set_back_color(Color c) {
  // A refused colour leaves the drawing alone. An accepted one erases it, since the old colour is
  // already in the image's pixels.
  if (!Control::set_back_color(c)) return false;
  cls();
  return true;
}

void PictureBox::cls() {
  // Back to the clean box: the image is made again when drawing starts.
  drawn_ = false;
  image_ = QImage();
  current_x_ = 0;
  current_y_ = 0;
  changed();
}

void PictureBox::apply_font(const QFont& f) {
  font_cache_ = f;
  outer_->setFont(f);
}

void PictureBox::print(std::string_view text, bool newline) {
  const QStringList lines = lines_of(text);
  const QFontMetricsF fm(font_cache_);
  if (!size_.isEmpty()) {
    QPainter p(&canvas());
    p.setFont(font_cache_);
    p.setPen(to_qcolor(fore_color()).value_or(Qt::black));
    // With a key colour set, smoothed text edges would mix with it and give pixels that no longer
    // match it.
    p.setRenderHint(QPainter::TextAntialiasing, !form().color_key().has_value());
    double y = current_y_ / kTwipsPerPixel;
    for (qsizetype i = 0; i < lines.size(); ++i) {
      // drawText() takes the baseline, so the ascent is added to the line's top. The first line
      // starts at current_x_, later ones at the left edge.
      p.drawText(QPointF(current_x_ / kTwipsPerPixel, y + fm.ascent()), lines[i]);
      if (i + 1 < lines.size()) {
        y += fm.height();
        current_x_ = 0;
      }
    }
  }
  if (newline) {
    current_y_ += px_to_twips(fm.height() * lines.size());
    current_x_ = 0;
  } else {
    current_y_ += px_to_twips(fm.height() * (lines.size() - 1));
    current_x_ += px_to_twips(fm.horizontalAdvance(lines.back()));
  }
  changed();
}

double PictureBox::text_width(std::string_view text) const {
  const QFontMetricsF fm(font_cache_);
  double w = 0;
  for (const QString& l : lines_of(text)) w = std::max(w, fm.horizontalAdvance(l));
  return px_to_twips(w);
}

double PictureBox::text_height(std::string_view text) const {
  const QFontMetricsF fm(font_cache_);
  // A closing line break counts as one more, empty line: "a\n" is two lines high.
  return px_to_twips(fm.height() * lines_of(text).size());
}

bool PictureBox::paint_picture(const Picture& pic, double x, double y, double w, double h, double sx, double sy,
                               double sw, double sh) {
  if (pic.is_null() || size_.isEmpty()) return false;
  if (w < 0) w = pic.width_twips();
  if (h < 0) h = pic.height_twips();
  // A negative source size means the rest of the picture: from sx 300 in a picture 1000 wide, sw
  // becomes 700.
  if (sw < 0) sw = pic.width_twips() - sx;
  if (sh < 0) sh = pic.height_twips() - sy;
  // Written as a negated test so that NaN sizes fail too; the sum catches a NaN or infinite
  // position. Refusing before canvas() leaves drawn_ and the image untouched.
  if (!(w > 0 && h > 0 && sw > 0 && sh > 0) || !std::isfinite(x + y + w + h + sx + sy + sw + sh)) return false;
  const QRectF target(x / kTwipsPerPixel, y / kTwipsPerPixel, w / kTwipsPerPixel, h / kTwipsPerPixel);
  const QRectF source(sx / kTwipsPerPixel, sy / kTwipsPerPixel, sw / kTwipsPerPixel, sh / kTwipsPerPixel);
  QPainter p(&canvas());
  // A smooth stretch would blend colours into the key colour's neighbours.
  p.setRenderHint(QPainter::SmoothPixmapTransform, !form().color_key().has_value());
  p.drawImage(target, pic.image(), source);
  changed();
  return true;
}

// Paints at once, where the update() in changed() waits for the event loop.
void PictureBox::refresh() { client_->repaint(); }

void PictureBox::changed() {
  // The version rises for a hidden box too; the form is told only while the box is visible.
  ++content_version_;
  if (client_) client_->update();
  if (visible()) form().layering_changed();
}

}  // namespace platform::forms
