#include "host/slide_painter.h"

#include <QFont>
#include <QPainter>

#include <algorithm>

#include "platform/convert/convert.h"

namespace zorvia_host {

namespace {

constexpr int kMinTitlePx = 10;

QRect title_area(const QRect& page) {
  const int margin = page.width() / 12;
  return page.adjusted(margin, page.height() / 8, -margin, -page.height() / 5);
}

// No glyph is narrower than a fifth of the font's size nor a line lower
// than the size, so n characters need at least n * size * size / 5 pixels.
std::size_t fits_at_most(const QRect& area, int px) {
  const auto pixels = static_cast<std::size_t>(std::max(0, area.width())) * static_cast<std::size_t>(std::max(0, area.height()));
  return pixels * 5 / static_cast<std::size_t>(px * px);
}

}  // namespace

std::string shown_title(const std::string& title, const QRect& page) {
  return platform::convert::cut_with_ellipsis(title, fits_at_most(title_area(page), kMinTitlePx));
}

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
  const QRect text_area = title_area(page);
  QFont font(QStringLiteral("WenQuanYi Micro Hei"));
  font.setStyleHint(QFont::SansSerif);
  font.setBold(true);
  font.setPixelSize(std::max(10, page.height() / 10));
  painter.setFont(font);
  painter.setPen(QColor(20, 20, 20));
  const QString text = title.empty() ? QStringLiteral("(无标题)") : QString::fromStdString(shown_title(title, page));
  // Long titles shrink until they fit; sizes at which the text cannot fit
  // are passed over without laying it out.
  const auto length = static_cast<std::size_t>(text.size());
  for (int size = font.pixelSize(); size > kMinTitlePx; size = size * 9 / 10) {
    font.setPixelSize(size);
    if (length > fits_at_most(text_area, size)) continue;
    painter.setFont(font);
    const QRect needed = painter.boundingRect(text_area, Qt::AlignCenter | Qt::TextWordWrap, text);
    if (needed.height() <= text_area.height() && needed.width() <= text_area.width()) break;
  }
  painter.setFont(font);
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
