/*
 * Draws the ribbon pictures in code, so no image files are needed. button_picture picks a drawing
 * by number and hands it a fresh white canvas; coordinates are pixels from the top left. Later
 * shapes cover earlier ones, so the drawing order matters.
 */
#include "addin/button_pictures.h"

#include "platform/forms/canvas.h"

namespace quorin {

namespace {

using platform::forms::Canvas;
using platform::forms::PathStep;
using platform::forms::PointF;
using platform::forms::rgb;

constexpr platform::forms::Color kInk = rgb(40, 52, 72);
constexpr platform::forms::Color kBlue = rgb(32, 110, 190);
constexpr platform::forms::Color kGreen = rgb(40, 160, 70);

PointF plus(PointF a, double dx, double dy) { return {a.x + dx, a.y + dy}; }

// The crown rises 4 above the circle: centre (14, 18) with radius 11 puts its top at y = 3. Small
// centres or large radii would push it off the canvas.
void stopwatch(Canvas& p, PointF centre, double radius) {
  p.set_pen(kInk, 2);
  p.set_brush(rgb(235, 242, 250));
  p.ellipse(centre, radius, radius);
  p.set_brush(kInk);
  p.rect(centre.x - 2, centre.y - radius - 4, 4.0, 3.0);  // crown
  p.set_pen(kBlue, 2);
  p.line(centre, plus(centre, 0, -radius * 0.7));
  p.line(centre, plus(centre, radius * 0.5, radius * 0.2));
}

void clock_face(Canvas& p) {
  const PointF c{16, 16};
  p.set_pen(kInk, 2);
  p.set_brush(rgb(250, 250, 236));
  p.ellipse(c, 13, 13);
  p.set_pen(kInk, 1);
  for (int h = 0; h < 12; ++h) {
    // Each mark turns from the upright position, so the state is restored to keep the angles from
    // adding up. Hour 3 turns 90 degrees and gets a mark 3 long, as do the other quarters; the
    // rest are 1 long.
    p.save();
    p.translate(c);
    p.rotate(h * 30.0);
    p.line(PointF{0, -11}, PointF{0, h % 3 == 0 ? -8.0 : -10.0});
    p.restore();
  }
  p.set_pen(kInk, 2);
  p.line(c, plus(c, 0, -8));
  p.set_pen(rgb(200, 40, 40), 2);
  p.line(c, plus(c, 6, 3));
}

void stopwatch_with_arrow(Canvas& p) {
  stopwatch(p, PointF{14, 18}, 11);
  // Without this the arrow would be outlined in the pen stopwatch() leaves set.
  p.set_no_pen();
  p.set_brush(kGreen);
  p.polygon({PointF{20, 14}, PointF{31, 21}, PointF{20, 28}});
}

void slide_with_stopwatch(Canvas& p) {
  p.set_pen(kInk, 1);
  p.set_brush(rgb(255, 244, 214));
  p.rect(2.0, 3.0, 26.0, 19.0);
  p.set_pen(kBlue, 2);
  p.line(PointF{6, 8}, PointF{22, 8});
  p.line(PointF{6, 12}, PointF{16, 12});
  // Drawn last to stand in front: it reaches from 14 to 30 both ways, over the slide's lower right
  // corner.
  stopwatch(p, PointF{22, 22}, 8);
}

void book_with_persons(Canvas& p) {
  using K = PathStep::Kind;
  p.set_pen(kInk, 1);
  p.set_brush(rgb(250, 250, 250));
  // A quad step gives its end point first, then its control point. The second page mirrors this
  // one about x = 16.
  p.path({{K::move, {16, 12}}, {K::quad, {2, 12}, {9, 9}}, {K::line, {2, 29}}, {K::quad, {16, 29}, {9, 26}},
          {K::close}});
  p.path({{K::move, {16, 12}}, {K::quad, {30, 12}, {23, 9}}, {K::line, {30, 29}}, {K::quad, {16, 29}, {23, 26}},
          {K::close}});
  for (const PointF head : {PointF{9, 16}, PointF{23, 16}}) {
    p.set_no_pen();
    // Sides are told apart by the fold at x = 16: the head at 9 is blue, the one at 23 green.
    p.set_brush(head.x < 16 ? kBlue : kGreen);
    p.ellipse(head, 2.5, 2.5);
    p.rounded_rect(head.x - 4, head.y + 3, 8, 6, 2);
  }
}

}  // namespace

platform::forms::Picture button_picture(int resource_id) {
  // Turns other numbers away before a canvas is made, which leaves 104 alone for the default case.
  if (resource_id < 101 || resource_id > 104) return {};
  Canvas p(32, 32, rgb(255, 255, 255), Canvas::Format::rgb888);
  p.set_antialias(true);
  switch (resource_id) {
    case 101: clock_face(p); break;
    case 102: stopwatch_with_arrow(p); break;
    case 103: slide_with_stopwatch(p); break;
    default: book_with_persons(p); break;
  }
  return std::move(p).picture();
}

}  // namespace quorin
