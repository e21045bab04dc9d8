#include "addin/button_pictures.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace quorin {

namespace {

const QColor kInk(40, 52, 72);
const QColor kBlue(32, 110, 190);
const QColor kGreen(40, 160, 70);

void stopwatch(QPainter& p, QPointF centre, double radius) {
  p.setPen(QPen(kInk, 2));
  p.setBrush(QColor(235, 242, 250));
  p.drawEllipse(centre, radius, radius);
  p.setBrush(kInk);
  p.drawRect(QRectF(centre.x() - 2, centre.y() - radius - 4, 4, 3));  // crown
  p.setPen(QPen(kBlue, 2));
  p.drawLine(centre, centre + QPointF(0, -radius * 0.7));
  p.drawLine(centre, centre + QPointF(radius * 0.5, radius * 0.2));
}

void clock_face(QPainter& p) {
  const QPointF c(16, 16);
  p.setPen(QPen(kInk, 2));
  p.setBrush(QColor(250, 250, 236));
  p.drawEllipse(c, 13, 13);
  p.setPen(QPen(kInk, 1));
  for (int h = 0; h < 12; ++h) {
    p.save();
    p.translate(c);
    p.rotate(h * 30.0);
    p.drawLine(QPointF(0, -11), QPointF(0, h % 3 == 0 ? -8 : -10));
    p.restore();
  }
  p.setPen(QPen(kInk, 2));
  p.drawLine(c, c + QPointF(0, -8));
  p.setPen(QPen(QColor(200, 40, 40), 2));
  p.drawLine(c, c + QPointF(6, 3));
}

void stopwatch_with_arrow(QPainter& p) {
  stopwatch(p, QPointF(14, 18), 11);
  p.setPen(Qt::NoPen);
  p.setBrush(kGreen);
  p.drawPolygon(QPolygonF({QPointF(20, 14), QPointF(31, 21), QPointF(20, 28)}));
}

void slide_with_stopwatch(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(QColor(255, 244, 214));
  p.drawRect(QRectF(2, 3, 26, 19));
  p.setPen(QPen(kBlue, 2));
  p.drawLine(QPointF(6, 8), QPointF(22, 8));
  p.drawLine(QPointF(6, 12), QPointF(16, 12));
  stopwatch(p, QPointF(22, 22), 8);
}

void book_with_persons(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(QColor(250, 250, 250));
  QPainterPath left, right;
  left.moveTo(16, 12);
  left.quadTo(9, 9, 2, 12);
  left.lineTo(2, 29);
  left.quadTo(9, 26, 16, 29);
  left.closeSubpath();
  right.moveTo(16, 12);
  right.quadTo(23, 9, 30, 12);
  right.lineTo(30, 29);
  right.quadTo(23, 26, 16, 29);
  right.closeSubpath();
  p.drawPath(left);
  p.drawPath(right);
  for (const QPointF head : {QPointF(9, 16), QPointF(23, 16)}) {
    p.setPen(Qt::NoPen);
    p.setBrush(head.x() < 16 ? kBlue : kGreen);
    p.drawEllipse(head, 2.5, 2.5);
    p.drawRoundedRect(QRectF(head.x() - 4, head.y() + 3, 8, 6), 2, 2);
  }
}

}  // namespace

platform::forms::Picture button_picture(int resource_id) {
  if (resource_id < 101 || resource_id > 104) return {};
  QImage image(32, 32, QImage::Format_RGB888);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  switch (resource_id) {
    case 101: clock_face(p); break;
    case 102: stopwatch_with_arrow(p); break;
    case 103: slide_with_stopwatch(p); break;
    default: book_with_persons(p); break;
  }
  p.end();
  return platform::forms::Picture(image);
}

}  // namespace quorin
