#include "host/slide_painter.h"

#include <QFont>
#include <QPainter>

#include <algorithm>

namespace zorvia_host {

void paint_slide(QPainter& painter, const QRect& page, const std::string& title, int number, int count) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.fillRect(page, Qt::white);
  painter.setPen(QPen(QColor(200, 200, 200), 1));
  painter.drawRect(page.adjusted(0, 0, -1, -1));
  // A band at the top, so a slide reads as a slide even when it has no title.
  painter.fillRect(QRect(page.left(), page.top(), page.width(), std::max(4, page.height() / 40)), QColor(31, 78, 121));

  const int margin = page.width() / 12;
  QRect text_area = page.adjusted(margin, page.height() / 8, -margin, -page.height() / 5);
  QFont font(QStringLiteral("WenQuanYi Micro Hei"));
  font.setStyleHint(QFont::SansSerif);
  font.setBold(true);
  font.setPixelSize(std::max(10, page.height() / 10));
  painter.setFont(font);
  painter.setPen(QColor(20, 20, 20));
  const QString text = title.empty() ? QStringLiteral("(无标题)") : QString::fromStdString(title);
  // Long titles shrink until they fit.
  for (int size = font.pixelSize(); size > 10; size = size * 9 / 10) {
    font.setPixelSize(size);
    painter.setFont(font);
    const QRect needed = painter.boundingRect(text_area, Qt::AlignCenter | Qt::TextWordWrap, text);
    if (needed.height() <= text_area.height() && needed.width() <= text_area.width()) break;
  }
  painter.drawText(text_area, Qt::AlignCenter | Qt::TextWordWrap, text);

  QFont small = font;
  small.setBold(false);
  small.setPixelSize(std::max(8, page.height() / 28));
  painter.setFont(small);
  painter.setPen(QColor(90, 90, 90));
  const QString position = QStringLiteral("%1 / %2").arg(number).arg(count);
  painter.drawText(page.adjusted(margin, 0, -page.width() / 40, -page.height() / 30), Qt::AlignRight | Qt::AlignBottom,
                   position);
  painter.restore();
}

}  // namespace zorvia_host
