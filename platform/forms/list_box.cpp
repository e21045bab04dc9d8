#include "platform/forms/list_box.h"

#include <QAbstractListModel>
#include <QFontMetricsF>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <iterator>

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

// The rows as the view sees them. Texts are made into QStrings only for
// the rows the view draws, so a long list fills without an object per row.
class ListBoxModel final : public QAbstractListModel {
 public:
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= rowCount()) return {};
    return q(rows[static_cast<std::size_t>(index.row())].text);
  }
  using QAbstractListModel::beginInsertRows;
  using QAbstractListModel::beginRemoveRows;
  using QAbstractListModel::beginResetModel;
  using QAbstractListModel::endInsertRows;
  using QAbstractListModel::endRemoveRows;
  using QAbstractListModel::endResetModel;

  std::vector<ListBox::Item> rows;
};

// Every input that can move the selection or the focus row goes through
// here, so a press that moves both runs Click once.
class ListBoxWidget final : public QListView {
 public:
  ListBoxWidget(ListBox& box, QWidget* parent) : QListView(parent), box_(box) {}
  // Lays the rows out again before the next paint (their width changed).
  void relayout() { scheduleDelayedItemsLayout(); }

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    // The right button is for a pop-up menu: it leaves the selection and
    // the focus row alone (its MouseDown has already been relayed).
    if (e->button() == Qt::RightButton) {
      e->accept();
      return;
    }
    user([&] {
      QListView::mousePressEvent(e);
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
    user([&] { QListView::mouseMoveEvent(e); });
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::RightButton) {
      e->accept();
      return;
    }
    user([&] { QListView::mouseReleaseEvent(e); });
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    if (e->button() == Qt::RightButton) {
      e->accept();
      return;
    }
    user([&] { QListView::mouseDoubleClickEvent(e); });
  }
  void keyPressEvent(QKeyEvent* e) override {
    user([&] { QListView::keyPressEvent(e); });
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
      to.setTabStopDistance(8 * box_.average_char_px());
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

ListBox::ListBox(Container* parent, std::string_view name, int index)
    : Control(parent, name, index), model_(std::make_unique<ListBoxModel>()) {
  list_ = new ListBoxWidget(*this, parent_widget());
  list_->setModel(model_.get());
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
  QItemSelectionModel* selection = list_->selectionModel();
  QObject::connect(selection, &QItemSelectionModel::selectionChanged, list_, [this] { changed(); });
  QObject::connect(selection, &QItemSelectionModel::currentRowChanged, list_, [this] { changed(); });
}

ListBox::~ListBox() {
  // The widget goes with the control; its delegate and rows must outlive it.
  if (widget()) {
    QObject::disconnect(list_->selectionModel(), nullptr, list_, nullptr);
    list_->setItemDelegate(nullptr);
    list_->setModel(nullptr);
  }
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

QModelIndex ListBox::row_index(int i) const {
  return i < 0 || i >= list_count() ? QModelIndex() : model_->index(i, 0);
}

void ListBox::add_item(std::string_view text, RowData data, int at) {
  const int n = list_count();
  const int pos = at < 0 || at > n ? n : at;
  ++adding_;
  model_->beginInsertRows(QModelIndex(), pos, pos);
  const double w = row_width_px(q(text), QFontMetricsF(qfont()), tab_stop_pixels());
  widths_.insert(widths_.begin() + pos, w);
  if (widest_px_) widest_px_ = std::max(*widest_px_, w);
  model_->rows.insert(model_->rows.begin() + pos, Item{std::string(text), std::move(data)});
  model_->endInsertRows();
  --adding_;
}

void ListBox::add_items(std::vector<Item> items) {
  if (items.empty()) return;
  auto& rows = model_->rows;
  const std::size_t needed = rows.size() + items.size();
  if (rows.capacity() < needed) rows.reserve(std::max(needed, 2 * rows.size()));
  const int first = list_count();
  const QFontMetricsF fm(qfont());
  const std::vector<double> stops = tab_stop_pixels();
  widths_.reserve(needed);
  for (const Item& item : items) {
    widths_.push_back(row_width_px(q(item.text), fm, stops));
    if (widest_px_) widest_px_ = std::max(*widest_px_, widths_.back());
  }
  ++adding_;
  // One insertion of all rows: the view hears of them once, not per row.
  model_->beginInsertRows(QModelIndex(), first, first + static_cast<int>(items.size()) - 1);
  std::move(items.begin(), items.end(), std::back_inserter(rows));
  model_->endInsertRows();
  --adding_;
}

bool ListBox::set_list(int i, std::string_view text) {
  if (i < 0 || i >= list_count()) return false;
  const auto row = static_cast<std::size_t>(i);
  const double w = row_width_px(q(text), QFontMetricsF(qfont()), tab_stop_pixels());
  const double was = widths_[row];
  widths_[row] = w;
  model_->rows[row].text = std::string(text);
  // Every row is as wide as the widest: only a change of the widest lays
  // the rows out again.
  if (widest_px_ && w > *widest_px_) {
    widest_px_ = w;
    list_->relayout();
  } else if (widest_px_ && was >= *widest_px_ && w < was) {
    widest_px_.reset();
    list_->relayout();
  }
  const QModelIndex at = row_index(i);
  emit model_->dataChanged(at, at, {Qt::DisplayRole});
  return true;
}

bool ListBox::remove_item(int i) {
  if (i < 0 || i >= list_count()) return false;
  ++adding_;
  model_->beginRemoveRows(QModelIndex(), i, i);
  model_->rows.erase(model_->rows.begin() + i);
  // Only the widest row gone makes the widest unknown.
  if (widest_px_ && widths_[static_cast<std::size_t>(i)] >= *widest_px_) widest_px_.reset();
  widths_.erase(widths_.begin() + i);
  model_->endRemoveRows();
  --adding_;
  return true;
}

void ListBox::remove_items(const std::vector<int>& rows) {
  const int n = list_count();
  std::vector<bool> gone(static_cast<std::size_t>(n), false);
  bool any = false;
  for (int r : rows) {
    if (r >= 0 && r < n) gone[static_cast<std::size_t>(r)] = any = true;
  }
  if (!any) return;
  // Where each kept row goes, and which of them were selected: the rows
  // are taken out in one reset (a removal per row would walk the whole
  // selection each time), after which the selection and the focus row are
  // put back on the rows they were on.
  const int focus = list_index();
  int new_focus = -1;
  std::vector<int> kept_selected;
  const QItemSelection before = list_->selectionModel()->selection();
  std::vector<bool> was_selected(static_cast<std::size_t>(n), false);
  for (const QItemSelectionRange& range : before) {
    for (int r = range.top(); r <= range.bottom(); ++r) was_selected[static_cast<std::size_t>(r)] = true;
  }
  auto& all = model_->rows;
  ++adding_;
  model_->beginResetModel();
  std::size_t to = 0;
  for (std::size_t from = 0; from < all.size(); ++from) {
    if (gone[from]) continue;
    if (static_cast<int>(from) == focus) new_focus = static_cast<int>(to);
    if (was_selected[from]) kept_selected.push_back(static_cast<int>(to));
    if (to != from) {
      all[to] = std::move(all[from]);
      widths_[to] = widths_[from];
    }
    ++to;
  }
  all.resize(to);
  widths_.resize(to);
  widest_px_.reset();
  model_->endResetModel();
  QItemSelection after;
  for (std::size_t k = 0; k < kept_selected.size();) {
    std::size_t end = k + 1;
    while (end < kept_selected.size() && kept_selected[end] == kept_selected[end - 1] + 1) ++end;
    after.select(model_->index(kept_selected[k], 0), model_->index(kept_selected[end - 1], 0));
    k = end;
  }
  if (!after.isEmpty()) list_->selectionModel()->select(after, QItemSelectionModel::Select);
  if (new_focus >= 0) list_->selectionModel()->setCurrentIndex(row_index(new_focus), QItemSelectionModel::NoUpdate);
  --adding_;
}

void ListBox::clear() {
  ++adding_;
  model_->beginResetModel();
  model_->rows.clear();
  widths_.clear();
  widest_px_ = 0;
  model_->endResetModel();
  --adding_;
}

int ListBox::list_count() const { return model_->rowCount(); }

std::string ListBox::list(int i) const {
  return i < 0 || i >= list_count() ? std::string() : model_->rows[static_cast<std::size_t>(i)].text;
}

const ListBox::RowData& ListBox::item_data(int i) const {
  if (i < 0 || i >= list_count()) return kNoData;
  return model_->rows[static_cast<std::size_t>(i)].data;
}

bool ListBox::set_item_data(int i, RowData data) {
  if (i < 0 || i >= list_count()) return false;
  model_->rows[static_cast<std::size_t>(i)].data = std::move(data);
  return true;
}

int ListBox::list_index() const { return list_->selectionModel()->currentIndex().row(); }

bool ListBox::set_list_index(int i) {
  if (i < -1 || i >= list_count()) return false;
  // NoUpdate: the focus row moves, the selection stays as it is.
  if (i != list_index()) list_->selectionModel()->setCurrentIndex(row_index(i), QItemSelectionModel::NoUpdate);
  // The focus row is in sight, as after a move with the keys.
  if (i >= 0) list_->scrollTo(row_index(i));
  return true;
}

bool ListBox::selected(int i) const {
  const QModelIndex at = row_index(i);
  return at.isValid() && list_->selectionModel()->isSelected(at);
}

std::vector<int> ListBox::selected_rows() const {
  std::vector<int> rows;
  for (const QItemSelectionRange& range : list_->selectionModel()->selection()) {
    for (int r = range.top(); r <= range.bottom(); ++r) rows.push_back(r);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

bool ListBox::set_selected(int i, bool on) {
  const QModelIndex at = row_index(i);
  if (!at.isValid()) return false;
  if (list_->selectionModel()->isSelected(at) != on) {
    list_->selectionModel()->select(at, on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
  }
  return true;
}

int ListBox::sel_count() const { return static_cast<int>(selected_rows().size()); }

void ListBox::set_tab_stops(std::vector<int> quarters) {
  tab_stops_ = std::move(quarters);
  forget_widths();
  list_->doItemsLayout();
  list_->viewport()->update();
}

double ListBox::average_char_px() const {
  if (!average_char_px_) average_char_px_ = average_char_width(qfont());
  return *average_char_px_;
}

std::vector<double> ListBox::tab_stop_pixels() const {
  const double quarter = average_char_px() / 4.0;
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
      const double every = 8 * average_char_px();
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
    if (widths_[i] == kUnmeasured) widths_[i] = row_width_px(q(model_->rows[i].text), fm, stops);
    widest = std::max(widest, widths_[i]);
  }
  widest_px_ = widest;
  return widest;
}

void ListBox::forget_widths() {
  static_cast<ListBoxDelegate*>(delegate_.get())->forget_advances();
  average_char_px_.reset();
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
