#pragma once
// Drawing one slide: its title large and centred, its number in the corner,
// on a white page. The show and the document window draw slides alike.

#include <QRect>
#include <string>

class QPainter;

namespace zorvia_host {

// The title's text at most as long as a slide of this size can show at the
// smallest size a title shrinks to: a longer one is cut there and ends in
// "…", so laying it out costs what a page can hold, not what a file holds.
std::string shown_title(const std::string& title, const QRect& page);

void paint_slide(QPainter& painter, const QRect& page, const std::string& title, int number, int count);

}  // namespace zorvia_host
