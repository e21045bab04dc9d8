/*
 * Turns requested font names into fonts that can be drawn, and measures text with them. A name is
 * trimmed, looked up among the installed families, then in the substitution table, and at last
 * replaced by the system's general font. Lookups share a lazily built cache of lower-cased family
 * names, which add_font_file invalidates while raising the generation, so that fonts kept
 * elsewhere can be renewed. Measuring goes through make_font, so it uses the same family, size and
 * weight as drawing.
 */
#include "platform/forms/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringList>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

#include "platform/forms/units.h"

namespace platform::forms {

namespace {

struct Entry {
  const char* name;
  Substitute sub;
};

// Searched from the top with a whole-name, case-insensitive comparison. A Chinese name and its
// Latin spelling are not linked in any other way, so each spelling needs its own row.
constexpr Entry kTable[] = {
    {"Trebuchet MS", {"DejaVu Sans", false}},
    {"Arial Black", {"DejaVu Sans", true}},
    {"Arial", {"Liberation Sans", false}},
    {"Times New Roman", {"Liberation Serif", false}},
    {"Courier New", {"Liberation Mono", false}},
    {"Tahoma", {"DejaVu Sans", false}},
    {"Verdana", {"DejaVu Sans", false}},
    {"MS Sans Serif", {"DejaVu Sans", false}},
    {"Microsoft Sans Serif", {"DejaVu Sans", false}},
    {"DS-Digital", {"DSEG7 Classic", false}},
    {"宋体", {"WenQuanYi Micro Hei", false}},
    {"新宋体", {"WenQuanYi Micro Hei", false}},
    {"SimSun", {"WenQuanYi Micro Hei", false}},
    {"NSimSun", {"WenQuanYi Micro Hei", false}},
    {"黑体", {"WenQuanYi Micro Hei", false}},
    {"SimHei", {"WenQuanYi Micro Hei", false}},
    {"隶书", {"WenQuanYi Micro Hei", false}},
    {"LiSu", {"WenQuanYi Micro Hei", false}},
    {"楷体", {"WenQuanYi Micro Hei", false}},
    {"华文楷体", {"WenQuanYi Micro Hei", false}},
    {"华文宋体", {"WenQuanYi Micro Hei", false}},
    {"楷体_GB2312", {"WenQuanYi Micro Hei", false}},
    {"KaiTi", {"WenQuanYi Micro Hei", false}},
    {"仿宋", {"WenQuanYi Micro Hei", false}},
    {"微软雅黑", {"WenQuanYi Micro Hei", false}},
    {"Microsoft YaHei", {"WenQuanYi Micro Hei", false}},
};

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

std::optional<Substitute> font_substitute(std::string_view name) {
  const QString n = qs(name).trimmed();
  for (const Entry& e : kTable) {
    if (n.compare(QString::fromUtf8(e.name), Qt::CaseInsensitive) == 0) return e.sub;
  }
  return std::nullopt;
}

// The cache must be lower-cased and sorted, since binary_search relies on both. It is rebuilt on
// the first lookup after cache_valid_ was cleared, and is mutable so that const lookups can do
// this.
bool FontRegistry::installed(const QString& family) const {
  if (!cache_valid_) {
    cache_.clear();
    for (const QString& f : QFontDatabase::families()) cache_.push_back(f.toLower());
    std::sort(cache_.begin(), cache_.end());
    cache_valid_ = true;
  }
  return std::binary_search(cache_.begin(), cache_.end(), family.toLower());
}

QString FontRegistry::resolve_family(std::string_view name) const {
  QString n = qs(name).trimmed();
  if (n.isEmpty()) n = QString::fromUtf8(kDefaultName);
  if (installed(n)) return n;
  if (auto sub = font_substitute(name.empty() ? std::string_view(kDefaultName) : name)) {
    const QString family = QString::fromUtf8(sub->family);
    if (installed(family)) return family;
  }
  return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

bool FontRegistry::is_available(std::string_view name) const {
  const QString n = qs(name).trimmed();
  // An empty name counts as unavailable here, although resolve_family gives it the default face.
  if (n.isEmpty()) return false;
  if (installed(n)) return true;
  const auto sub = font_substitute(name);
  return sub && installed(QString::fromUtf8(sub->family));
}

QFont FontRegistry::make_font(const FontSpec& spec, bool antialias) const {
  QFont f(resolve_family(spec.name));
  const double size = spec.size > 0 ? spec.size : 9;
  // At 96 dpi the default 9 points become 9 * 96 / 72 = 12 pixels. The cap of 10000 keeps the
  // rounded value within int, and the floor of 1 is there because Qt rejects a pixel size of zero.
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(std::min(points_to_px(size), 10000.0)))));
  bool bold = spec.bold;
  const QString n = qs(spec.name).trimmed();
  if (!installed(n)) {
    if (auto sub = font_substitute(spec.name); sub && sub->bold) bold = true;
  }
  f.setBold(bold);
  f.setItalic(spec.italic);
  f.setUnderline(spec.underline);
  f.setStrikeOut(spec.strikeout);
  f.setStyleStrategy(antialias ? QFont::PreferDefault : QFont::NoAntialias);
  f.setHintingPreference(QFont::PreferFullHinting);
  return f;
}

std::string FontRegistry::reported_name(std::string_view requested) const {
  if (is_available(requested)) return std::string(requested);
  return actual_family(QFont(resolve_family(requested)));
}

std::string FontRegistry::actual_family(const QFont& font) { return QFontInfo(font).family().toStdString(); }

int FontRegistry::add_font_file(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return 0;
  const int id = QFontDatabase::addApplicationFont(QString::fromStdString(file.string()));
  if (id < 0) return 0;
  // Both steps are needed: the cache would otherwise miss the new families, and holders of older
  // fonts would see no change of generation.
  cache_valid_ = false;
  ++generation_;
  return static_cast<int>(QFontDatabase::applicationFontFamilies(id).size());
}

std::vector<std::string> FontRegistry::families() const {
  std::vector<std::string> out;
  for (const QString& f : QFontDatabase::families()) out.push_back(f.toStdString());
  std::sort(out.begin(), out.end());
  return out;
}

FontRegistry::Extent FontRegistry::drawn_extent(const FontSpec& spec, std::string_view text) const {
  const QFontMetricsF fm(make_font(spec));
  QString t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // CRLF has to go first. Were lone CRs replaced before it, "a\r\nb" would split into three lines
  // instead of two.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QChar(u'\r'), QChar(u'\n'));
  const QStringList lines = t.split(QChar(u'\n'));
  double width = 0;
  for (const QString& line : lines) {
    const QRectF ink = fm.tightBoundingRect(line);
    // Ink may stick out on both sides of the advance: with an advance of 40 and ink from -1 to 42,
    // the line is 43 wide.
    const double right = std::max(fm.horizontalAdvance(line), ink.right());
    const double left = std::min(0.0, ink.left());
    width = std::max(width, right - left);
  }
  // The last line adds its full height and the others their line spacing: three lines with spacing
  // 15 and height 14 take 2 * 15 + 14 = 44. Empty text still splits into one line, so it has a
  // height but no width.
  return {width, fm.lineSpacing() * static_cast<double>(lines.size() - 1) + fm.height()};
}

}  // namespace platform::forms
