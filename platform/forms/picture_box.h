#pragma once
// A picture box: a container with a persistent image (everything drawn goes
// into the box's own image and shows when drawing ends), text printed at
// CurrentX/CurrentY, text measuring, pictures painted with stretching, and
// an inner (Scale) size inside its border.

#include <QImage>
#include <QSize>

class QPainter;

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/forms/control.h"
#include "platform/forms/pictures.h"

namespace platform::forms {

class PictureBoxWidget;

class PictureBox final : public Control, public Container {
 public:
  PictureBox(Container* parent, std::string_view name, int index = -1);

  QWidget* container_widget() override;
  Form& owner_form() override { return form(); }

  // 0 none, 1 fixed single (2 pixels each side).
  int border_style() const { return border_style_; }
  void set_border_style(int s);
  // The inner size in twips (outer size less the border).
  double scale_width() const;
  double scale_height() const;

  // The background picture, drawn at the top-left corner at its own size;
  // with AutoSize the box takes the picture's size.
  const Picture& picture() const { return picture_; }
  void set_picture(const Picture& p);
  bool auto_size() const { return auto_size_; }
  void set_auto_size(bool on);
  bool auto_redraw() const { return auto_redraw_; }
  void set_auto_redraw(bool on) { auto_redraw_ = on; }

  // A new back colour clears the drawing, as Cls does.
  bool set_back_color(Color c) override;

  // Clears the drawing to the back colour (and background picture) and
  // puts CurrentX/CurrentY at 0, 0.
  void cls();
  double current_x() const { return current_x_; }
  double current_y() const { return current_y_; }
  void set_current_x(double v) { current_x_ = v; }
  void set_current_y(double v) { current_y_ = v; }
  // Prints text in the fore colour and font with its top at CurrentY;
  // each line advances CurrentY by the text height. With newline false,
  // CurrentX moves to the end of the text instead.
  void print(std::string_view text, bool newline = true);
  // The extent of text in the box's font, in twips.
  double text_width(std::string_view text) const;
  double text_height(std::string_view text) const;
  // Draws a picture (or part of it) stretched into (x, y, w, h) of the box;
  // the source rectangle is in the picture's own twips. A width or height
  // below 0 means "the picture's own". False (nothing drawn) for a null
  // picture or an empty rectangle.
  bool paint_picture(const Picture& p, double x, double y, double w = -1, double h = -1, double sx = 0,
                     double sy = 0, double sw = -1, double sh = -1);
  // Repaints now.
  void refresh();
  // Goes up with every change of the image (drawing, clearing, resizing),
  // so a caller can tell that what it drew is still there untouched.
  std::uint64_t content_version() const { return content_version_; }

  // The persistent image (inner size).
  const QImage& image() const;
  // What the box shows now, as a picture.
  Picture image_picture() const { return Picture(image()); }
  // Draws what the box shows at the painter's origin.
  void paint_to(QPainter& p) const;

  std::function<void()> on_click;

 protected:
  void apply_font(const QFont& f) override;
  void geometry_changed() override;

 private:
  friend class PictureBoxWidget;
  int border_px() const { return border_style_ == 1 ? 2 : 0; }
  void resize_image();
  // The image to draw into; made on first use.
  QImage& canvas();
  // The back colour with the background picture, at the inner size.
  QImage clean_image() const;
  void changed();

  PictureBoxWidget* outer_;
  QWidget* client_;
  // The inner size. Until something is drawn the box holds no image of its
  // own (a hidden full-screen box would otherwise keep megabytes of back
  // colour); image_ is made when drawing starts or someone asks for it.
  QSize size_;
  mutable QImage image_;
  bool drawn_ = false;
  Picture picture_;
  QFont font_cache_;
  int border_style_ = 1;
  bool auto_size_ = false;
  bool auto_redraw_ = false;
  double current_x_ = 0;
  double current_y_ = 0;
  std::uint64_t content_version_ = 0;
};

}  // namespace platform::forms
