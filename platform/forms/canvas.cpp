/*
 * Draws shapes and text into an in-memory image through one painter, then hands the image over as
 * a picture. The image and painter sit together in a heap-held state, so moving a canvas leaves
 * the address the painter draws to unchanged. Drawing and pen, brush, font or transform calls
 * reach the painter through p(), which starts it on demand; fill_column writes pixels directly.
 * Settings stay in force for later drawing, so they must be made before the shapes they affect.
 */
#include "platform/forms/canvas.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>

#include "platform/forms/control.h"

namespace platform::forms {

struct Canvas::State {
  QImage image;
  // Declared after image so that it is destroyed first, while the image it may still be painting
  // on exists.
  QPainter painter;

  // The painter begins at the first drawing, so pixels set directly before
  // it are written to an image nothing paints on.
  QPainter& p() {
    // begin() resets pen, brush, font and transform, so it must not run again between drawings.
    if (!painter.isActive()) painter.begin(&image);
    return painter;
  }
};

namespace {

QColor qcolor(Color c) { return to_qcolor(c).value_or(QColor(Qt::black)); }

QImage::Format qformat(Canvas::Format f) {
  switch (f) {
    case Canvas::Format::argb32: return QImage::Format_ARGB32;
    case Canvas::Format::rgb888: return QImage::Format_RGB888;
    case Canvas::Format::rgb32: break;
  }
  return QImage::Format_RGB32;
}

QString qtext(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QPointF qpoint(PointF p) { return QPointF(p.x, p.y); }

}  // namespace

Canvas::Canvas() : d_(std::make_unique<State>()) {}

Canvas::Canvas(int width, int height, Color ground, Format format) : Canvas() {
  d_->image = QImage(width, height, qformat(format));
  d_->image.fill(qcolor(ground));
}

Canvas Canvas::clear(int width, int height) {
  Canvas c;
  c.d_->image = QImage(width, height, QImage::Format_ARGB32);
  // A new QImage holds uninitialised pixels, so the clear ground has to be written.
  c.d_->image.fill(Qt::transparent);
  return c;
}

Canvas Canvas::unfilled(int width, int height) {
  Canvas c;
  c.d_->image = QImage(width, height, QImage::Format_RGB32);
  return c;
}

Canvas::~Canvas() = default;
// The source is left with a null d_, so it may only be destroyed or assigned to afterwards.
Canvas::Canvas(Canvas&&) noexcept = default;
Canvas& Canvas::operator=(Canvas&&) noexcept = default;

int Canvas::width() const { return d_->image.width(); }
int Canvas::height() const { return d_->image.height(); }

void Canvas::set_antialias(bool on) { d_->p().setRenderHint(QPainter::Antialiasing, on); }
void Canvas::set_pen(Color color, double width) {
  d_->p().setPen(QPen(qcolor(color), width, Qt::SolidLine, Qt::SquareCap));
}
void Canvas::set_no_pen() { d_->p().setPen(Qt::NoPen); }
void Canvas::set_brush(Color color) { d_->p().setBrush(qcolor(color)); }
void Canvas::set_no_brush() { d_->p().setBrush(Qt::NoBrush); }
void Canvas::set_font_of(const Control& control) { d_->p().setFont(control.qfont()); }
void Canvas::set_font_pixel_size(int pixels) {
  // Changes a copy of the current font, keeping its family and style; set_font_of replaces the
  // whole font, size included, so call it first.
  QFont f = d_->p().font();
  f.setPixelSize(pixels);
  d_->p().setFont(f);
}
int Canvas::text_advance(std::string_view text) { return d_->p().fontMetrics().horizontalAdvance(qtext(text)); }

void Canvas::line(int x1, int y1, int x2, int y2) { d_->p().drawLine(x1, y1, x2, y2); }
void Canvas::line(PointF from, PointF to) { d_->p().drawLine(qpoint(from), qpoint(to)); }
void Canvas::rect(int x, int y, int width, int height) { d_->p().drawRect(x, y, width, height); }
void Canvas::rect(double x, double y, double width, double height) {
  d_->p().drawRect(QRectF(x, y, width, height));
}
void Canvas::rounded_rect(double x, double y, double width, double height, double radius) {
  d_->p().drawRoundedRect(QRectF(x, y, width, height), radius, radius);
}
void Canvas::ellipse(PointF centre, double rx, double ry) { d_->p().drawEllipse(qpoint(centre), rx, ry); }
void Canvas::polygon(std::initializer_list<PointF> corners) {
  QPolygonF poly;
  for (PointF c : corners) poly << qpoint(c);
  // Joins the last corner back to the first, so callers need not repeat it.
  d_->p().drawPolygon(poly);
}
void Canvas::path(std::initializer_list<PathStep> steps) {
  QPainterPath path;
  for (const PathStep& s : steps) {
    switch (s.kind) {
      case PathStep::Kind::move: path.moveTo(qpoint(s.to)); break;
      case PathStep::Kind::line: path.lineTo(qpoint(s.to)); break;
      case PathStep::Kind::quad: path.quadTo(qpoint(s.control), qpoint(s.to)); break;
      case PathStep::Kind::close: path.closeSubpath(); break;
    }
  }
  d_->p().drawPath(path);
}
void Canvas::text(double x, double y, double width, double height, TextAlign align, std::string_view text) {
  const int flags = align == TextAlign::centre ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter);
  d_->p().drawText(QRectF(x, y, width, height), flags, qtext(text));
}

// Pen, brush and font are saved along with the coordinates, and restore() brings them all back.
void Canvas::save() { d_->p().save(); }
void Canvas::restore() { d_->p().restore(); }
void Canvas::translate(PointF by) { d_->p().translate(qpoint(by)); }
// Turns about the current origin: after translate({10, 10}), the pivot is the point (10, 10).
void Canvas::rotate(double degrees) { d_->p().rotate(degrees); }

void Canvas::fill_column(int x, Color color) {
  if (x < 0 || x >= d_->image.width()) return;
  // Red is in the low byte of Color: 0x00FF8000 gives red 0, green 128, blue 255. qRgb adds full
  // opacity.
  const QRgb rgb = qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
  for (int y = 0; y < d_->image.height(); ++y) reinterpret_cast<QRgb*>(d_->image.scanLine(y))[x] = rgb;
}

Picture Canvas::picture() && {
  // The painter must let go of the image before it is moved out.
  if (d_->painter.isActive()) d_->painter.end();
  return Picture(std::move(d_->image));
}

}  // namespace platform::forms
