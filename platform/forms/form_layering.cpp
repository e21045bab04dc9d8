// Colour-key and alpha layering of a form.
#include <QMetaObject>
#include <QPainter>

#include <vector>

#include "platform/forms/form.h"
#include "platform/forms/form_widget.h"
#include "platform/forms/layering.h"

namespace platform::forms {

QRegion non_key_region(const QImage& source, QRgb key) {
  const QImage img = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
                         ? source
                         : source.convertToFormat(QImage::Format_RGB32);
  const QRgb k = key & 0x00FFFFFFu;
  const int w = img.width();
  const int h = img.height();
  std::vector<QRect> rects;
  std::vector<QRect> band;       // runs of the rows being merged
  std::vector<QRect> row;        // runs of the current row
  auto flush = [&] {
    rects.insert(rects.end(), band.begin(), band.end());
    band.clear();
  };
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    row.clear();
    int x = 0;
    while (x < w) {
      while (x < w && (line[x] & 0x00FFFFFFu) == k) ++x;
      if (x >= w) break;
      const int start = x;
      while (x < w && (line[x] & 0x00FFFFFFu) != k) ++x;
      row.emplace_back(start, y, x - start, 1);
    }
    // Rows with the same runs as the band above extend it downwards.
    bool same = !band.empty() && band.size() == row.size() && band.front().bottom() == y - 1;
    for (std::size_t i = 0; same && i < row.size(); ++i) {
      same = band[i].left() == row[i].left() && band[i].width() == row[i].width();
    }
    if (same) {
      for (QRect& r : band) r.setBottom(y);
    } else {
      flush();
      band = row;
    }
  }
  flush();
  QRegion region;
  if (!rects.empty()) region.setRects(rects.data(), static_cast<int>(rects.size()));
  return region;
}

void Form::set_color_key(Color key) {
  if (!to_qcolor(key)) return;
  const bool changed = color_key_ != key;
  color_key_ = key;
  if (changed) {
    const std::vector<Control*> cs = controls_;
    for (Control* c : cs) c->refresh_font();
  }
  update_layering();
}

void Form::clear_color_key() {
  if (!color_key_) return;
  color_key_.reset();
  const std::vector<Control*> cs = controls_;
  for (Control* c : cs) c->refresh_font();
  update_layering();
}

void Form::layering_changed() {
  if (!color_key_ || layering_pending_) return;
  layering_pending_ = true;
  // After the drawing in progress has ended: one rebuild per burst.
  QMetaObject::invokeMethod(
      widget_.get(),
      [this] {
        if (layering_pending_) update_layering();
      },
      Qt::QueuedConnection);
}

QImage Form::render_image() const {
  QWidget* w = widget_.get();
  QImage img(w->size(), QImage::Format_RGB32);
  img.fill(to_qcolor(back_color_).value_or(Qt::lightGray));
  // Child by child: rendering the window itself would clip to (and shift
  // by) the mask it already has.
  QPainter p(&img);
  for (QObject* o : w->children()) {
    auto* c = qobject_cast<QWidget*>(o);
    if (!c || c->isWindow() || c->isHidden()) continue;
    c->render(&p, c->pos(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  }
  return img;
}

void Form::update_layering() {
  layering_pending_ = false;
  QWidget* w = widget_.get();
  if (!color_key_) {
    if (!w->mask().isEmpty()) w->clearMask();
    if (fully_keyed_) {
      fully_keyed_ = false;
      sync_window();
    }
    return;
  }
  ++layering_builds_;
  const QRegion region = non_key_region(render_image(), *to_qrgb(*color_key_));
  const bool all_key = region.isEmpty();
  // An empty mask means "no mask" to the window system: a window with
  // nothing but key pixels is hidden instead.
  if (!all_key && region != w->mask()) w->setMask(region);
  if (all_key != fully_keyed_) {
    fully_keyed_ = all_key;
    sync_window();
  }
}

QRegion Form::mask() const { return widget_->mask(); }

}  // namespace platform::forms
