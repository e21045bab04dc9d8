#include "platform/forms/list_box.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/forms/form.h"
#include "platform/forms/units.h"

namespace platform::forms {

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

const ListBox::RowData kNoData;

// The average character width as dialog units measure it: the mean advance
// of the 52 Latin letters (a font's own average may be that of its wide CJK
// glyphs).
double average_char_width(const QFont& font) {
  static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return QFontMetricsF(font).horizontalAdvance(letters) / 52.0;
}

}  // namespace

// Every input that can move the selection or the focus row goes through
// here, so a press that moves both runs Click once.
class ListBoxWidget final : public QListWidget {
 public:
  ListBoxWidget(ListBox& box, QWidget* parent) : QListWidget(parent), box_(box) {}

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    // The right button is for a pop-up menu: it leaves the selection and
    // the focus row alone (its MouseDown has already been relayed).
    if (e->button() == Qt::RightButton) {
      e->accept();
      return;
    }
    user([&] {
      QListWidget::mousePressEvent(e);
      // Qt leaves a plain press on a row of a larger selection for the
      // release (it could start a drag); a list box selects on the press.
      const QModelIndex at = indexAt(e->position().toPoint());
      if (e->button() == Qt::LeftButton && !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) &&
          at.isValid() && selectionModel()->selectedRows().size() > 1) {
        selectionModel()->select(at, QItemSelectionModel::ClearAndSelect);
      }
    });
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (e->buttons() & Qt::RightButton) {
      e->accept();
      return;
    }
    user([&] { QListWidget::mouseMoveEvent(e); });
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::RightButton) {
      e->accept();
      return;
    }
    user([&] { QListWidget::mouseReleaseEvent(e); });
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() == Qt::RightButton) {
      e->accept();
      return;
    }
    user([&] { QListWidget::mouseDoubleClickEvent(e); });
  }
  void keyPressEvent(QKeyEvent* e) override {
    user([&] { QListWidget::keyPressEvent(e); });
  }
  void contextMenuEvent(QContextMenuEvent* e) override { e->accept(); }

 private:
  template <class F>
  void user(F&& f) {
    box_.begin_user_action();
    f();
    box_.end_user_action();
  }
  ListBox& box_;
};

// Draws a row's text with its TABs at the list's tab stops.
class ListBoxDelegate final : public QStyledItemDelegate {
 public:
  explicit ListBoxDelegate(ListBox& box) : box_(box) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    QWidget* w = box_.widget();
    QStyle* style = w ? w->style() : nullptr;
    if (style) style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);

    QTextOption to;
    to.setWrapMode(QTextOption::NoWrap);
    QList<QTextOption::Tab> tabs;
    for (double px : box_.tab_stop_pixels()) tabs.append(QTextOption::Tab(px, QTextOption::LeftTab));
    if (tabs.isEmpty()) {
      to.setTabStopDistance(8 * average_char_width(opt.font));
    } else {
      to.setTabs(tabs);
    }
    const bool selected = (opt.state & QStyle::State_Selected) != 0;
    painter->save();
    painter->setFont(opt.font);
    painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QRectF r = style ? QRectF(style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w)) : QRectF(opt.rect);
    painter->drawText(r, text, to);
    painter->restore();
  }

  // Every row is as wide as the widest, so the list scrolls sideways to
  // the end of its longest row.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    const double margin = base.width() - QFontMetricsF(opt.font).horizontalAdvance(opt.text);
    const int widest = static_cast<int>(std::ceil(box_.widest_row_px() + std::max(margin, 0.0)));
    return {std::max(base.width(), widest), base.height()};
  }

  // The advance of a text as the sum of its characters' advances, each
  // measured once per font: rows are measured as they are added, and
  // shaping every row of a list of many thousand would take seconds.
  double advance(const QFontMetricsF& fm, QStringView text) {
    double sum = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
      qsizetype n = 1;
      char32_t cp = text[i].unicode();
      if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
        n = 2;
      }
      auto it = advances_.find(cp);
      if (it == advances_.end()) it = advances_.emplace(cp, fm.horizontalAdvance(text.mid(i, n).toString())).first;
      sum += it->second;
      i += n - 1;
    }
    return sum;
  }
  void forget_advances() { advances_.clear(); }

 private:
  ListBox& box_;
  std::unordered_map<char32_t, double> advances_;
};

ListBox::ListBox(Container* parent, std::string_view name, int index) : Control(parent, name, index) {
  list_ = new ListBoxWidget(*this, parent_widget());
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setUniformItemSizes(true);
  list_->setContextMenuPolicy(Qt::PreventContextMenu);
  list_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  auto* delegate = new ListBoxDelegate(*this);
  delegate_.reset(delegate);
  list_->setItemDelegate(delegate);
  set_back_color(kWindowBackgroundColor);
  set_fore_color(kWindowTextColor);
  set_widget(list_);
  relay_mouse(list_->viewport());
  QObject::connect(list_, &QListWidget::itemSelectionChanged, list_, [this] { changed(); });
  QObject::connect(list_, &QListWidget::currentRowChanged, list_, [this](int) { changed(); });
}

ListBox::~ListBox() {
  // The widget goes with the control; its delegate must outlive it.
  if (widget()) list_->setItemDelegate(nullptr);
}

void ListBox::changed() {
  if (adding_ > 0) return;
  if (user_depth_ > 0) {
    user_changed_ = true;
    return;
  }
  detail::invoke(on_click);
}

void ListBox::begin_user_action() {
  if (user_depth_++ == 0) user_changed_ = false;
}

void ListBox::end_user_action() {
  if (--user_depth_ > 0 || !user_changed_) return;
  user_changed_ = false;
  detail::invoke(on_click);
}

void ListBox::add_item(std::string_view text, RowData data, int at) {
  const int n = list_count();
  const int pos = at < 0 || at > n ? n : at;
  ++adding_;
  list_->insertItem(pos, q(text));
  --adding_;
  data_.insert(data_.begin() + pos, std::move(data));
  const std::vector<double> stops = tab_stops_.empty() ? std::vector<double>() : tab_stop_pixels();
  const double w = row_width_px(q(text), QFontMetricsF(qfont()), stops);
  widths_.insert(widths_.begin() + pos, w);
  if (widest_px_) widest_px_ = std::max(*widest_px_, w);
}

void ListBox::add_items(std::vector<Item> items) {
  if (items.empty()) return;
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(items.size()));
  const QFontMetricsF fm(qfont());
  const std::vector<double> stops = tab_stop_pixels();
  for (const Item& item : items) {
    texts.append(q(item.text));
    widths_.push_back(row_width_px(texts.back(), fm, stops));
    if (widest_px_) widest_px_ = std::max(*widest_px_, widths_.back());
  }
  const std::size_t needed = data_.size() + items.size();
  if (data_.capacity() < needed) data_.reserve(std::max(needed, 2 * data_.size()));
  ++adding_;
  // One insertion of all rows: the view hears of them once, not per row.
  list_->addItems(texts);
  --adding_;
  for (Item& item : items) data_.push_back(std::move(item.data));
}

bool ListBox::remove_item(int i) {
  if (i < 0 || i >= list_count()) return false;
  ++adding_;
  delete list_->takeItem(i);
  --adding_;
  data_.erase(data_.begin() + i);
  // Only the widest row gone makes the widest unknown.
  if (widest_px_ && widths_[static_cast<std::size_t>(i)] >= *widest_px_) widest_px_.reset();
  widths_.erase(widths_.begin() + i);
  return true;
}

void ListBox::clear() {
  ++adding_;
  list_->clear();
  --adding_;
  data_.clear();
  widths_.clear();
  widest_px_ = 0;
}

int ListBox::list_count() const { return list_->count(); }

std::string ListBox::list(int i) const {
  const QListWidgetItem* item = list_->item(i);
  return item ? item->text().toStdString() : std::string();
}

const ListBox::RowData& ListBox::item_data(int i) const {
  if (i < 0 || i >= list_count()) return kNoData;
  return data_[static_cast<std::size_t>(i)];
}

bool ListBox::set_item_data(int i, RowData data) {
  if (i < 0 || i >= list_count()) return false;
  data_[static_cast<std::size_t>(i)] = std::move(data);
  return true;
}

int ListBox::list_index() const { return list_->currentRow(); }

bool ListBox::set_list_index(int i) {
  if (i < -1 || i >= list_count()) return false;
  if (i == list_->currentRow()) return true;
  // NoUpdate: the focus row moves, the selection stays as it is.
  list_->setCurrentRow(i, QItemSelectionModel::NoUpdate);
  return true;
}

bool ListBox::selected(int i) const {
  const QListWidgetItem* item = list_->item(i);
  return item && item->isSelected();
}

bool ListBox::set_selected(int i, bool on) {
  QListWidgetItem* item = list_->item(i);
  if (!item) return false;
  if (item->isSelected() != on) item->setSelected(on);
  return true;
}

int ListBox::sel_count() const { return static_cast<int>(list_->selectionModel()->selectedRows().size()); }

void ListBox::set_tab_stops(std::vector<int> quarters) {
  tab_stops_ = std::move(quarters);
  forget_widths();
  list_->doItemsLayout();
  list_->viewport()->update();
}

std::vector<double> ListBox::tab_stop_pixels() const {
  const double quarter = average_char_width(qfont()) / 4.0;
  std::vector<double> px;
  px.reserve(tab_stops_.size());
  for (int t : tab_stops_) px.push_back(t * quarter);
  return px;
}

double ListBox::row_width_px(const QString& text, const QFontMetricsF& fm, const std::vector<double>& stops) const {
  // Each TAB moves to the next stop past the text before it (without
  // stops, to the next eighth average character), as the rows are drawn.
  double x = 0;
  qsizetype from = 0;
  while (true) {
    const qsizetype tab = text.indexOf(QChar(u'\t'), from);
    x += static_cast<ListBoxDelegate*>(delegate_.get())->advance(fm, QStringView(text).mid(from, tab < 0 ? -1 : tab - from));
    if (tab < 0) return x;
    const auto next = std::upper_bound(stops.begin(), stops.end(), x);
    if (next != stops.end()) {
      x = *next;
    } else {
      const double every = 8 * average_char_width(qfont());
      x = (std::floor(x / every) + 1) * every;
    }
    from = tab + 1;
  }
}

double ListBox::widest_row_px() const {
  if (widest_px_) return *widest_px_;
  const QFontMetricsF fm(qfont());
  const std::vector<double> stops = tab_stop_pixels();
  double widest = 0;
  for (std::size_t i = 0; i < widths_.size(); ++i) {
    if (widths_[i] == kUnmeasured) widths_[i] = row_width_px(list_->item(static_cast<int>(i))->text(), fm, stops);
    widest = std::max(widest, widths_[i]);
  }
  widest_px_ = widest;
  return widest;
}

void ListBox::forget_widths() {
  static_cast<ListBoxDelegate*>(delegate_.get())->forget_advances();
  std::fill(widths_.begin(), widths_.end(), kUnmeasured);
  widest_px_.reset();
}

double ListBox::text_width(std::string_view text) const {
  return px_to_twips(QFontMetricsF(qfont()).horizontalAdvance(q(text)));
}

void ListBox::apply_font(const QFont& f) {
  forget_widths();
  list_->setFont(f);
  list_->viewport()->update();
}

void ListBox::apply_colors() {
  QPalette p = list_->palette();
  if (const auto c = to_qcolor(back_color())) p.setColor(QPalette::Base, *c);
  if (const auto c = to_qcolor(fore_color())) p.setColor(QPalette::Text, *c);
  list_->setPalette(p);
}

}  // namespace platform::forms
