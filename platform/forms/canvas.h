#pragma once
// Pictures a window draws for itself in code (a close mark, column titles,
// button faces, a colour fade): lines, frames, shapes and text in pixels and
// in the toolkit's 0x00BBGGRR colours. The pen and brush start as a black
// 1-pixel line and no fill; the font is the application's.

#include <initializer_list>
#include <memory>
#include <string_view>

#include "platform/forms/colors.h"
#include "platform/forms/pictures.h"

namespace platform::forms {

class Control;

struct PointF {
  double x = 0;
  double y = 0;
};

// One step of an outline: move to `to`, a line to `to`, a quadratic curve
// through `control` to `to`, or back to the start.
struct PathStep {
  enum class Kind { move, line, quad, close };
  Kind kind;
  PointF to{};
  PointF control{};
};

class Canvas {
 public:
  enum class Format { rgb32, argb32, rgb888 };
  enum class TextAlign { left_middle, centre };

  // A WIDTH x HEIGHT picture filled with `ground`.
  Canvas(int width, int height, Color ground, Format format = Format::rgb32);
  // A picture of clear pixels, for a mark laid over another picture.
  static Canvas clear(int width, int height);
  // A picture whose every pixel column is set with fill_column.
  static Canvas unfilled(int width, int height);
  ~Canvas();
  Canvas(Canvas&&) noexcept;
  Canvas& operator=(Canvas&&) noexcept;

  int width() const;
  int height() const;

  void set_antialias(bool on);
  // A solid line of `width` pixels with square ends.
  void set_pen(Color color, double width = 1);
  void set_no_pen();
  void set_brush(Color color);
  void set_no_brush();
  // The font `control` shows its text in.
  void set_font_of(const Control& control);
  // The current font at a size of `pixels`.
  void set_font_pixel_size(int pixels);
  // The width of `text` (UTF-8) in the current font, in pixels.
  int text_advance(std::string_view text);

  // Whole-pixel coordinates take the toolkit's integer drawing; fractional
  // ones its exact one, which places antialiased shapes between pixels.
  void line(int x1, int y1, int x2, int y2);
  void line(PointF from, PointF to);
  void rect(int x, int y, int width, int height);
  void rect(double x, double y, double width, double height);
  void rounded_rect(double x, double y, double width, double height, double radius);
  void ellipse(PointF centre, double rx, double ry);
  void polygon(std::initializer_list<PointF> corners);
  void path(std::initializer_list<PathStep> steps);
  // `text` (UTF-8) in the box, one line, clipped to nothing.
  void text(double x, double y, double width, double height, TextAlign align, std::string_view text);

  // Coordinates of later drawing: saved and restored in pairs, moved and
  // turned (degrees, clockwise on screen).
  void save();
  void restore();
  void translate(PointF by);
  void rotate(double degrees);

  // Sets every pixel of column `x` to `color` (an RGB value).
  void fill_column(int x, Color color);

  // The picture drawn so far; the canvas ends with it.
  Picture picture() &&;

 private:
  Canvas();
  struct State;
  std::unique_ptr<State> d_;
};

}  // namespace platform::forms
