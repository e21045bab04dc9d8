#pragma once
// Drawing one slide: its title large and centred, its number in the corner,
// on a white page. The show and the document window draw slides alike.

#include <QRect>
#include <string>

class QPainter;

namespace zorvia_host {

void paint_slide(QPainter& painter, const QRect& page, const std::string& title, int number, int count);

}  // namespace zorvia_host
