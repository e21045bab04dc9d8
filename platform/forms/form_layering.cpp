// Colour-key and alpha layering of a form.
#include <QGuiApplication>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>

#include <xcb/xcb.h>

#include <algorithm>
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

xcb_connection_t* x_connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

namespace {

// Holds the X server for every other client (the compositor, the window
// manager, screen readers) while a keyed window's shape and pixels change,
// so none of them sees one without the other. Nothing without X.
class ServerGrab {
 public:
  ServerGrab() : c_(x_connection()) {
    if (c_) xcb_grab_server(c_);
  }
  ~ServerGrab() {
    if (!c_) return;
    xcb_ungrab_server(c_);
    xcb_flush(c_);
  }
  ServerGrab(const ServerGrab&) = delete;
  ServerGrab& operator=(const ServerGrab&) = delete;
  xcb_connection_t* connection() const { return c_; }

 private:
  xcb_connection_t* c_;
};

// Makes `image` the window's X background, which the server paints itself
// wherever the window is exposed (when it is mapped again, uncovered or
// grown) before the program repaints: the first frame a keyed window shows
// is its content, never an empty or stale one. Skipped where the server's
// pixel layout is not the picture's (32 bits a pixel, least significant
// byte first).
void set_x_background(xcb_connection_t* c, xcb_window_t win, const QImage& image) {
  if (!c || !win || image.isNull()) return;
  const xcb_setup_t* setup = xcb_get_setup(c);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return;
  xcb_get_geometry_reply_t* geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, win), nullptr);
  if (!geo) return;
  const std::uint8_t depth = geo->depth;
  free(geo);
  bool fits = false;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
    if (it.data->depth == depth) fits = it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
  }
  if (!fits || (depth != 24 && depth != 32)) return;
  const QImage img = image.convertToFormat(QImage::Format_RGB32);
  const xcb_pixmap_t pix = xcb_generate_id(c);
  xcb_create_pixmap(c, depth, pix, win, static_cast<std::uint16_t>(img.width()),
                    static_cast<std::uint16_t>(img.height()));
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, pix, 0, nullptr);
  const auto stride = static_cast<std::uint32_t>(img.bytesPerLine());
  const std::uint32_t max_bytes = xcb_get_maximum_request_length(c) * 4u - 64u;
  const int rows_per_put = std::max<int>(1, static_cast<int>(max_bytes / stride));
  for (int y = 0; y < img.height(); y += rows_per_put) {
    const int rows = std::min(rows_per_put, img.height() - y);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pix, gc, static_cast<std::uint16_t>(img.width()),
                  static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(y), 0, depth, stride * rows,
                  img.constScanLine(y));
  }
  xcb_free_gc(c, gc);
  const std::uint32_t value = pix;
  xcb_change_window_attributes(c, win, XCB_CW_BACK_PIXMAP, &value);
  xcb_free_pixmap(c, pix);  // the window keeps it as long as it needs it
}

}  // namespace

KeyedCover::KeyedCover(Form& form, QWidget* parent) : QWidget(parent), form_(form) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
}

void KeyedCover::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  // Straight copies, rectangle by rectangle: the window's mask makes the
  // region ragged, and a ragged clip would send every pixel through the
  // general blending path (which hands the lines to worker threads).
  p.setCompositionMode(QPainter::CompositionMode_Source);
  const QColor beyond = to_qcolor(form_.color_key_.value_or(form_.back_color_)).value_or(Qt::black);
  const QImage& shown = form_.shown_;
  for (const QRect& r : e->region()) {
    // Beyond the picture (a window grown since) lies outside the mask.
    const QRect inside = r.intersected(shown.rect());
    if (inside != r) p.fillRect(r, beyond);
    if (!inside.isEmpty()) p.drawImage(inside.topLeft(), shown, inside);
  }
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
    if (!c || c == cover_ || c->isWindow() || c->isHidden()) continue;
    c->render(&p, c->pos(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  }
  return img;
}

void Form::update_layering() {
  layering_pending_ = false;
  QWidget* w = widget_.get();
  if (!color_key_) {
    if (cover_) {
      delete cover_;
      cover_ = nullptr;
      shown_ = QImage();
    }
    if (!w->mask().isEmpty()) w->clearMask();
    if (fully_keyed_) {
      fully_keyed_ = false;
      sync_window();
    }
    return;
  }
  ++layering_builds_;
  QImage image = render_image();
  const QRegion region = non_key_region(image, *to_qrgb(*color_key_));
  if (region.isEmpty()) {
    // Nothing but key pixels: the window is taken off the screen as it
    // stands (an empty mask would mean "no mask" and show a solid box).
    if (!fully_keyed_) {
      fully_keyed_ = true;
      sync_window();
    }
    return;
  }
  if (!fully_keyed_ && region == w->mask() && image == shown_) return;
  present_keyed(std::move(image), region);
}

void Form::present_keyed(QImage image, const QRegion& region) {
  QWidget* w = widget_.get();
  if (!cover_) cover_ = new KeyedCover(*this, w);
  cover_->setGeometry(w->rect());
  if (w->children().constLast() != cover_) cover_->raise();
  if (!cover_->isVisible()) cover_->show();

  shown_ = std::move(image);
  if (w->isVisible()) {
    const ServerGrab grab;
    set_x_background(grab.connection(), static_cast<xcb_window_t>(w->winId()), shown_);
    w->setMask(region);
    cover_->repaint();
  } else {
    w->setMask(region);
    cover_->update();
  }
  if (fully_keyed_) {
    fully_keyed_ = false;
    sync_window();
  }
}

void Form::ready_keyed_for_map() {
  if (!color_key_ || shown_.isNull()) return;
  if (xcb_connection_t* c = x_connection()) {
    set_x_background(c, static_cast<xcb_window_t>(widget_->winId()), shown_);
  }
}

QRegion Form::mask() const { return widget_->mask(); }

}  // namespace platform::forms
