#include "platform/forms/pictures.h"

#include <QImageReader>

#include "platform/forms/units.h"

namespace platform::forms {

Picture::Picture(QImage image) : image_(std::move(image)) {}

double Picture::width_twips() const { return px_to_twips(width_px()); }
double Picture::height_twips() const { return px_to_twips(height_px()); }

Picture load_picture(const std::filesystem::path& file) {
  Picture p;
  if (file.empty()) return p;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    p.error_ = "no such file: " + file.string();
    return p;
  }
  QImageReader reader(QString::fromStdString(file.string()));
  reader.setDecideFormatFromContent(true);
  reader.setAutoTransform(false);
  QImage img = reader.read();
  if (img.isNull()) {
    p.error_ = "cannot read picture " + file.string() + ": " + reader.errorString().toStdString();
    return p;
  }
  // One format for every drawing path: opaque pictures stay opaque, so that
  // colour-key comparisons see exactly the file's colours.
  p.image_ = img.convertToFormat(img.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  return p;
}

}  // namespace platform::forms
