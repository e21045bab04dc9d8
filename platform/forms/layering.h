#pragma once
// The window shape of a colour-keyed window: the region of every pixel that
// is not exactly the key colour.

#include <QImage>
#include <QRegion>

namespace platform::forms {

// Pixels are compared on their RGB value (alpha ignored).
QRegion non_key_region(const QImage& image, QRgb key);

// The smallest rectangle holding every pixel where two pictures differ:
// empty when they are equal, all of `after` when their sizes or pixel
// formats differ.
QRect changed_rect(const QImage& before, const QImage& after);

}  // namespace platform::forms
