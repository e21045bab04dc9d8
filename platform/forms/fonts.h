#pragma once
// Fonts by the names the windows use. A name that is installed (or was added
// from a file at run time) draws with that family; the names of fonts that
// cannot be shipped here go through one substitution table to free fonts of
// the system (DejaVu, Liberation, DSEG7, WenQuanYi Micro Hei).

#include <QFont>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::forms {

struct FontSpec {
  std::string name;  // as the window asks for it; empty: the default face
  double size = 9;   // points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

struct Substitute {
  const char* family;
  bool bold;  // the face is a heavy one; draw the substitute bold
};

// The substitute of a font name (case-insensitive), if the table has one.
std::optional<Substitute> font_substitute(std::string_view name);

class FontRegistry {
 public:
  // The face a control gets when it names none.
  static constexpr const char* kDefaultName = "宋体";

  // The family a name draws with: an installed family of that name, else its
  // substitute when installed, else the system's default family.
  QString resolve_family(std::string_view name) const;

  // True when the name draws with its own family or its substitute.
  bool is_available(std::string_view name) const;

  // A font sized in pixels at the fixed 96 dpi of the twips scale. Without
  // antialiasing every pixel is either text or background, which a colour
  // key needs.
  QFont make_font(const FontSpec& spec, bool antialias = true) const;

  // The box a text takes when drawn in `spec`, in pixels: its widest line
  // with the ink that bold glyphs put beyond their advance, and the height
  // of its lines (CR, LF and CRLF break lines).
  struct Extent {
    double width = 0;
    double height = 0;
  };
  Extent drawn_extent(const FontSpec& spec, std::string_view text) const;

  // The name a control reports back after the name was set: the name itself
  // when available, else the family actually used (so a missing font shows
  // as a different name).
  std::string reported_name(std::string_view requested) const;

  // The family the font system actually picked for a font.
  static std::string actual_family(const QFont& font);

  // Adds the fonts of a file for this process; the number of families
  // added, 0 when the file is missing or not a font.
  int add_font_file(const std::filesystem::path& file);

  // Every family installed or added, sorted.
  std::vector<std::string> families() const;

  // Changes whenever the fonts a name resolves to may have changed (a font
  // file was added), so a font made earlier can be kept until then.
  std::uint64_t generation() const { return generation_; }

 private:
  bool installed(const QString& family) const;
  mutable std::vector<QString> cache_;  // lower-cased families
  mutable bool cache_valid_ = false;
  std::uint64_t generation_ = 0;
};

}  // namespace platform::forms
