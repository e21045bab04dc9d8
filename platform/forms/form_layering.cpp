// Colour-key and alpha layering of a form.
#include <QGuiApplication>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/forms/form.h"
#include "platform/forms/form_widget.h"
#include "platform/forms/layering.h"

namespace platform::forms {

QRect changed_rect(const QImage& before, const QImage& after) {
  if (before.size() != after.size() || before.format() != after.format() || after.depth() != 32) {
    return after.rect();
  }
  const int w = after.width();
  const auto row_bytes = static_cast<std::size_t>(w) * sizeof(QRgb);
  int top = -1;
  int bottom = -1;
  for (int y = 0; y < after.height(); ++y) {
    if (std::memcmp(before.constScanLine(y), after.constScanLine(y), row_bytes) == 0) continue;
    if (top < 0) top = y;
    bottom = y;
  }
  if (top < 0) return {};
  int left = w;
  int right = -1;
  for (int y = top; y <= bottom; ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
    for (int x = 0; x < left; ++x) {
      if (a[x] != b[x]) {
        left = x;
        break;
      }
    }
    for (int x = w - 1; x > right; --x) {
      if (a[x] != b[x]) {
        right = x;
        break;
      }
    }
  }
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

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

 private:
  xcb_connection_t* c_;
};

// The depth of a window whose pixels the server lays out as a picture's
// (32 bits a pixel, least significant byte first); 0 for any other layout.
std::uint8_t picture_depth(xcb_connection_t* c, xcb_window_t win) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return 0;
  xcb_get_geometry_reply_t* geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, win), nullptr);
  if (!geo) return 0;
  const std::uint8_t depth = geo->depth;
  free(geo);
  bool fits = false;
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
    if (it.data->depth == depth) fits = it.data->bits_per_pixel == 32 && it.data->scanline_pad == 32;
  }
  return fits && (depth == 24 || depth == 32) ? depth : 0;
}

// Draws img into the pixmap with its top left corner at `at`, in requests no
// larger than the server takes.
void put_picture(xcb_connection_t* c, xcb_pixmap_t pix, std::uint8_t depth, const QImage& img, QPoint at) {
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, pix, 0, nullptr);
  const auto stride = static_cast<std::uint32_t>(img.bytesPerLine());
  const std::uint32_t max_bytes = xcb_get_maximum_request_length(c) * 4u - 64u;
  const int rows_per_put = std::max<int>(1, static_cast<int>(max_bytes / stride));
  for (int y = 0; y < img.height(); y += rows_per_put) {
    const int rows = std::min(rows_per_put, img.height() - y);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pix, gc, static_cast<std::uint16_t>(img.width()),
                  static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(at.x()),
                  static_cast<std::int16_t>(at.y() + y), 0, depth, stride * rows, img.constScanLine(y));
  }
  xcb_free_gc(c, gc);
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
  release_x_background();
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
  // by) the mask it already has. Each child draws its background only where
  // it would on the screen (a filled one fills it, a transparent one lets
  // the window show): asked to draw "the window background", a transparent
  // label would paint its palette's colour, which is not the key.
  QPainter p(&img);
  for (QObject* o : w->children()) {
    auto* c = qobject_cast<QWidget*>(o);
    if (!c || c == cover_ || c->isWindow() || c->isHidden()) continue;
    c->render(&p, c->pos(), QRegion(), QWidget::DrawChildren);
  }
  return img;
}

void Form::update_layering() {
  layering_pending_ = false;
  if (!color_key_) {
    if (cover_) {
      delete cover_;
      cover_ = nullptr;
      shown_ = QImage();
    }
    set_window_mask(QRegion());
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
  if (!fully_keyed_ && region == mask_ && image == shown_) return;
  present_keyed(std::move(image), region);
}

void Form::present_keyed(QImage image, const QRegion& region) {
  QWidget* w = widget_.get();
  if (!cover_) cover_ = new KeyedCover(*this, w);
  cover_->setGeometry(w->rect());
  if (w->children().constLast() != cover_) cover_->raise();
  if (!cover_->isVisible()) cover_->show();

  // The cover shows the last picture already: only what changed is painted,
  // and sent to the X background when that held the last picture.
  const QRect changed = changed_rect(shown_, image);
  const QRect stale = x_background_.holds_shown ? changed : image.rect();
  shown_ = std::move(image);
  x_background_.holds_shown = false;
  if (w->isVisible()) {
    const ServerGrab grab;
    set_x_background(stale);
    set_window_mask(region);
    if (!changed.isEmpty()) cover_->repaint(changed);
  } else {
    set_window_mask(region);
    cover_->update();
  }
  if (fully_keyed_) {
    fully_keyed_ = false;
    sync_window();
  }
}

void Form::ready_keyed_for_map() {
  if (!color_key_ || shown_.isNull()) return;
  set_x_background(x_background_.holds_shown ? QRect() : shown_.rect());
  // A window made anew (its flags changed) has no shape yet.
  set_window_mask(mask_);
}

// The shape is given to the native window alone, not to the widget: a
// widget's mask clips all painting inside it, and the cover's repaint of a
// whole face then runs through a clip of as many spans as the shape has
// runs (hundreds of kilobytes at every change of colour). The server cuts
// what lies beyond the shape anyway.
void Form::set_window_mask(const QRegion& region) {
  mask_ = region;
  QWindow* window = widget_->windowHandle();
  if (window && window->mask() != region) window->setMask(region);
}

// Makes the picture shown the window's X background, which the server paints itself
// wherever the window is exposed (when it is mapped again, uncovered or
// grown) before the program repaints: the first frame a keyed window shows
// is its content, never an empty or stale one. Skipped where the server's
// pixel layout is not the picture's. The pixmap is kept: a new picture of
// the same size sends only the stale rectangle and sets the pixmap again
// (what is drawn into a background pixmap is only sure to show once it is
// set again).
void Form::set_x_background(QRect stale) {
  xcb_connection_t* c = x_connection();
  if (!c || shown_.isNull()) return;
  const auto win = static_cast<xcb_window_t>(widget_->winId());
  if (!win) return;
  XBackground& bg = x_background_;
  if (bg.window != win) {
    release_x_background();
    bg.window = win;
    bg.depth = picture_depth(c, win);  // a window keeps its depth: asked once
  }
  if (bg.depth == 0) return;
  const QImage image = shown_.convertToFormat(QImage::Format_RGB32);
  const bool reuse = bg.pixmap != 0 && bg.size == image.size();
  const QRect part = reuse ? stale.intersected(image.rect()) : image.rect();
  bg.holds_shown = true;
  if (part.isEmpty()) return;  // the background is this picture already
  if (!reuse) {
    if (bg.pixmap != 0) xcb_free_pixmap(c, bg.pixmap);
    bg.pixmap = xcb_generate_id(c);
    bg.size = image.size();
    xcb_create_pixmap(c, bg.depth, bg.pixmap, win, static_cast<std::uint16_t>(image.width()),
                      static_cast<std::uint16_t>(image.height()));
  }
  put_picture(c, bg.pixmap, bg.depth, part == image.rect() ? image : image.copy(part), part.topLeft());
  const std::uint32_t value = bg.pixmap;
  xcb_change_window_attributes(c, win, XCB_CW_BACK_PIXMAP, &value);
}

void Form::release_x_background() {
  // The window keeps its background as long as it needs it.
  if (x_background_.pixmap != 0) {
    if (xcb_connection_t* c = x_connection()) xcb_free_pixmap(c, x_background_.pixmap);
  }
  x_background_ = XBackground{};
}

QRegion Form::mask() const { return mask_; }

}  // namespace platform::forms
