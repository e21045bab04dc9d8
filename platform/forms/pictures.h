#pragma once
// Pictures loaded from files (GIF, JPEG, BMP, PNG). A missing, empty or
// broken file gives a null picture with the reason, never an exception.

#include <QImage>

#include <filesystem>
#include <string>

namespace platform::forms {

class Picture {
 public:
  Picture() = default;
  explicit Picture(QImage image);

  // True when there is no picture (never loaded, or the load failed).
  bool is_null() const { return image_.isNull(); }
  int width_px() const { return image_.width(); }
  int height_px() const { return image_.height(); }
  // Sizes in twips at the fixed 15 twips per pixel.
  double width_twips() const;
  double height_twips() const;
  const QImage& image() const { return image_; }
  // Why the last load gave no picture; empty when it did not fail.
  const std::string& error() const { return error_; }

 private:
  friend Picture load_picture(const std::filesystem::path&);
  QImage image_;
  std::string error_;
};

// Loads a picture; the format is taken from the file's content. An empty
// path gives a null picture without an error.
Picture load_picture(const std::filesystem::path& file);

}  // namespace platform::forms
