#pragma once
// The window shape of a colour-keyed window: the region of every pixel that
// is not exactly the key colour.

#include <QImage>
#include <QRegion>

namespace platform::forms {

// Pixels are compared on their RGB value (alpha ignored).
QRegion non_key_region(const QImage& image, QRgb key);

}  // namespace platform::forms
