#include "platform/forms/list_box.h"

#include <QAbstractListModel>
#include <QFontMetricsF>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextOption>

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

#include "platform/forms/form.h"
#include "platform/forms/list_rows.h"
#include "platform/forms/units.h"

namespace platform::forms {

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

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
    return parent.isValid() ? 0 : static_cast<int>(rows().size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || index.row() < 0 || index.row() >= rowCount()) return {};
    std::string spare;
    return q(rows().text(static_cast<std::size_t>(index.row()), spare));
  }
  // The rows shown: a source's while one is shown, else the list's own.
  const RowSource& rows() const { return source ? *source : static_cast<const RowSource&>(own); }
  RowSource& rows() { return source ? *source : static_cast<RowSource&>(own); }
  using QAbstractListModel::beginInsertRows;
  using QAbstractListModel::beginRemoveRows;
  using QAbstractListModel::beginResetModel;
  using QAbstractListModel::endInsertRows;
  using QAbstractListModel::endRemoveRows;
  using QAbstractListModel::endResetModel;

  ListRows own;
  std::unique_ptr<RowSource> source;
};

// Every input that can move the selection or the focus row goes through
// here, so a press that moves both runs Click once.
//
// Every row is one line of the list's font and as wide as the widest, so
// row i stands at i row heights from the top: the view places, finds and
// draws rows by that sum and never lays out each row (a list of a million
// rows is laid out, scrolled and painted in constant time).
class ListBoxWidget final : public QListView {
 public:
  ListBoxWidget(ListBox& box, QWidget* parent) : QListView(parent), box_(box) {
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  }
  // Lays the rows out again before the next paint (their width changed).
  void relayout() { scheduleDelayedItemsLayout(); }

  void doItemsLayout() override {
    row_height_ = 0;  // measured again: the font or the widest row may have changed
    QAbstractItemView::doItemsLayout();
  }

  QRect visualRect(const QModelIndex& index) const override {
    if (!index.isValid() || index.model() != model() || index.parent() != rootIndex()) return {};
    return {-horizontalOffset(), static_cast<int>(row_top(index.row()) - verticalOffset()), row_width(), row_height()};
  }

  QModelIndex indexAt(const QPoint& p) const override {
    const qint64 y = static_cast<qint64>(p.y()) + verticalOffset();
    if (y < 0 || p.x() + horizontalOffset() < 0 || p.x() + horizontalOffset() >= row_width()) return {};
    const qint64 row = y / row_height();
    return row < rows() ? model()->index(static_cast<int>(row), 0, rootIndex()) : QModelIndex();
  }

  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override {
    if (!index.isValid() || index.model() != model()) return;
    executeDelayedItemsLayout();  // the scroll range must hold rows added just now
    const qint64 top = row_top(index.row());
    const qint64 h = row_height();
    const qint64 page = viewport()->height();
    const qint64 now = verticalOffset();
    qint64 to = now;
    switch (hint) {
      case PositionAtTop:
        to = top;
        break;
      case PositionAtBottom:
        to = top + h - page;
        break;
      case PositionAtCenter:
        to = top + h / 2 - page / 2;
        break;
      case EnsureVisible:
        if (top < now) {
          to = top;
        } else if (top + h > now + page) {
          to = std::min(top, top + h - page);
        }
        break;
    }
    verticalScrollBar()->setValue(static_cast<int>(std::clamp<qint64>(to, 0, verticalScrollBar()->maximum())));
    // A row starts at the list's left edge, which comes into sight with it.
    if (hint == EnsureVisible) horizontalScrollBar()->setValue(0);
  }

 protected:
  int horizontalOffset() const override { return horizontalScrollBar()->value(); }
  int verticalOffset() const override { return verticalScrollBar()->value(); }
  void scrollContentsBy(int dx, int dy) override {
    scrollDirtyRegion(dx, dy);
    viewport()->scroll(dx, dy);
  }

  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers) override {
    const int n = rows();
    if (n == 0) return {};
    executeDelayedItemsLayout();
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    const int page = std::max(1, viewport()->height() / row_height());
    int to = row;
    switch (action) {
      case MoveUp:
      case MovePrevious:
        to = row < 0 ? 0 : row - 1;
        break;
      case MoveDown:
      case MoveNext:
        to = row < 0 ? 0 : row + 1;
        break;
      case MovePageUp:
        to = row - page;
        break;
      case MovePageDown:
        to = row < 0 ? page : row + page;
        break;
      case MoveHome:
        to = 0;
        break;
      case MoveEnd:
        to = n - 1;
        break;
      case MoveLeft:
      case MoveRight:
        return current;
    }
    return model()->index(std::clamp(to, 0, n - 1), 0, rootIndex());
  }

  // The rows the rectangle (in the viewport) reaches, whole.
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override {
    executeDelayedItemsLayout();
    const QRect r = rect.normalized();
    const qint64 h = row_height();
    const qint64 top = (static_cast<qint64>(r.top()) + verticalOffset()) / h;
    const qint64 bottom = (static_cast<qint64>(r.bottom()) + verticalOffset()) / h;
    const qint64 first = std::max<qint64>(top, 0);
    const qint64 last = std::min<qint64>(bottom, rows() - 1);
    QItemSelection selection;
    if (r.bottom() + verticalOffset() >= 0 && first <= last) {
      selection.select(model()->index(static_cast<int>(first), 0, rootIndex()),
                       model()->index(static_cast<int>(last), 0, rootIndex()));
    }
    selectionModel()->select(selection, command);
  }

  QRegion visualRegionForSelection(const QItemSelection& selection) const override {
    QRegion region;
    const QRect shown = viewport()->rect();
    for (const QItemSelectionRange& range : selection) {
      if (!range.isValid() || range.parent() != rootIndex()) continue;
      const qint64 top = row_top(range.top()) - verticalOffset();
      const qint64 bottom = row_top(range.bottom() + 1) - verticalOffset();
      if (bottom <= shown.top() || top > shown.bottom()) continue;
      const int y = static_cast<int>(std::max<qint64>(top, shown.top() - 1));
      const int end = static_cast<int>(std::min<qint64>(bottom, shown.bottom() + 1));
      region += QRect(-horizontalOffset(), y, row_width(), end - y);
    }
    return region;
  }

  void updateGeometries() override {
    const qint64 height = row_top(rows());
    const int page = viewport()->height();
    verticalScrollBar()->setSingleStep(row_height());
    verticalScrollBar()->setPageStep(page);
    verticalScrollBar()->setRange(0, static_cast<int>(std::clamp<qint64>(height - page, 0, INT_MAX)));
    const int width = rows() > 0 ? row_width() : 0;
    horizontalScrollBar()->setSingleStep(std::max(1, row_height()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
    QAbstractItemView::updateGeometries();
  }

  // Only the rows in the damaged part of the list are drawn.
  void paintEvent(QPaintEvent* e) override {
    const int n = rows();
    if (n == 0) return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State base = option.state;
    const bool focus = hasFocus() || viewport()->hasFocus();
    const QModelIndex current = currentIndex();
    const qint64 h = row_height();
    const qint64 first = std::max<qint64>(0, (static_cast<qint64>(e->rect().top()) + verticalOffset()) / h);
    const qint64 last = std::min<qint64>(n - 1, (static_cast<qint64>(e->rect().bottom()) + verticalOffset()) / h);
    for (qint64 row = first; row <= last; ++row) {
      const QModelIndex index = model()->index(static_cast<int>(row), 0, rootIndex());
      option.rect = visualRect(index);
      option.state = base;
      if (selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
      if (focus && index == current) option.state |= QStyle::State_HasFocus;
      itemDelegateForIndex(index)->paint(&painter, option, index);
    }
  }

 private:
  int rows() const { return model() ? model()->rowCount(rootIndex()) : 0; }
  qint64 row_top(int row) const { return static_cast<qint64>(row) * row_height(); }
  // The height of a row and the width of the widest (at least the list's),
  // measured once per layout.
  int row_height() const {
    measure();
    return row_height_;
  }
  int row_width() const {
    measure();
    return std::max(row_width_, viewport()->width());
  }
  void measure() const {
    if (row_height_ > 0) return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex first = rows() > 0 ? model()->index(0, 0, rootIndex()) : QModelIndex();
    const QSize hint = first.isValid() && itemDelegateForIndex(first)
                           ? itemDelegateForIndex(first)->sizeHint(option, first)
                           : QSize(0, fontMetrics().height());
    row_height_ = std::max(1, hint.height());
    row_width_ = hint.width();
  }

  mutable int row_height_ = 0;  // 0: to be measured
  mutable int row_width_ = 0;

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
  explicit ListBoxDelegate(ListBox& box) : box_(box) { forget_advances(); }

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
  // shaping every row of a list of many thousand would take seconds. The
  // text is read as UTF-8 in place (a byte that starts no character counts
  // as one replacement character), so measuring makes no copy of the row.
  double advance(const QFontMetricsF& fm, std::string_view text) {
    if (!ascii_measured_) {
      for (char16_t c = 0; c < 0x80; ++c) ascii_[c] = fm.horizontalAdvance(QString(QChar(c)));
      ascii_measured_ = true;
    }
    double sum = 0;
    for (std::size_t i = 0; i < text.size();) {
      // A run of ASCII characters is summed from the table alone, in a tight
      // loop: most rows are mostly ASCII.
      for (unsigned char c = 0; i < text.size() && (c = static_cast<unsigned char>(text[i])) < 0x80; ++i) sum += ascii_[c];
      if (i == text.size()) break;
      const auto lead = static_cast<unsigned char>(text[i]);
      const std::size_t n = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
      char32_t cp = n == 4 ? lead & 0x07u : n == 3 ? lead & 0x0Fu : lead & 0x1Fu;
      bool whole = n > 0 && i + n <= text.size();
      for (std::size_t k = 1; whole && k < n; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        whole = (b & 0xC0u) == 0x80u;
        cp = (cp << 6) | (b & 0x3Fu);
      }
      if (!whole) cp = 0xFFFD;
      auto it = advances_.find(cp);
      if (it == advances_.end()) it = advances_.emplace(cp, fm.horizontalAdvance(QString::fromUcs4(&cp, 1))).first;
      sum += it->second;
      i += whole ? n : 1;
    }
    return sum;
  }
  void forget_advances() {
    advances_.clear();
    ascii_measured_ = false;
  }

 private:
  ListBox& box_;
  std::unordered_map<char32_t, double> advances_;
  double ascii_[0x80] = {};
  bool ascii_measured_ = false;
};

ListBox::ListBox(Container* parent, std::string_view name, int index)
    : Control(parent, name, index), model_(std::make_unique<ListBoxModel>()) {
  list_ = new ListBoxWidget(*this, parent_widget());
  list_->setModel(model_.get());
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setUniformItemSizes(true);
  list_->setContextMenuPolicy(Qt::PreventContextMenu);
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

void ListBox::add_item(std::string_view text, const RowData& data, int at) {
  if (model_->source) return;
  const int n = list_count();
  const int pos = at < 0 || at > n ? n : at;
  ++adding_;
  model_->beginInsertRows(QModelIndex(), pos, pos);
  const double w = row_width_px(text, QFontMetricsF(qfont()), tab_stop_pixels());
  widths_.insert(widths_.begin() + pos, w);
  if (widest_px_) widest_px_ = std::max(*widest_px_, w);
  model_->own.insert(static_cast<std::size_t>(pos), text, data);
  model_->endInsertRows();
  --adding_;
}

void ListBox::add_items(const std::vector<Item>& items) {
  if (items.empty() || model_->source) return;
  const int first = list_count();
  ++adding_;
  // One insertion of all rows: the view hears of them once, not per row.
  model_->beginInsertRows(QModelIndex(), first, first + static_cast<int>(items.size()) - 1);
  for (const Item& item : items) model_->own.push_back(item.text, item.data);
  measure_rows_from(widths_.size());
  model_->endInsertRows();
  --adding_;
}

bool ListBox::set_list(int i, std::string_view text) {
  if (i < 0 || i >= list_count() || model_->source) return false;
  const auto row = static_cast<std::size_t>(i);
  const double w = row_width_px(text, QFontMetricsF(qfont()), tab_stop_pixels());
  const double was = widths_[row];
  widths_[row] = w;
  model_->own.set_text(row, text);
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
  if (model_->source) {
    std::vector<bool> gone(static_cast<std::size_t>(list_count()), false);
    gone[static_cast<std::size_t>(i)] = true;
    model_->source->erase_marked(gone);
  } else {
    model_->own.erase(static_cast<std::size_t>(i));
  }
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
  ++adding_;
  model_->beginResetModel();
  std::size_t to = 0;
  for (std::size_t from = 0; from < gone.size(); ++from) {
    if (gone[from]) continue;
    if (static_cast<int>(from) == focus) new_focus = static_cast<int>(to);
    if (was_selected[from]) kept_selected.push_back(static_cast<int>(to));
    widths_[to++] = widths_[from];
  }
  model_->rows().erase_marked(gone);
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
  model_->own.clear();
  model_->source.reset();
  widths_.clear();
  widest_px_ = 0;
  model_->endResetModel();
  --adding_;
}

void ListBox::show_source(std::unique_ptr<RowSource> source) {
  clear();
  ++adding_;
  model_->beginResetModel();
  model_->source = std::move(source);
  model_->endResetModel();
  --adding_;
  source_grew();
}

RowSource* ListBox::source() const { return model_->source.get(); }

void ListBox::source_grew() {
  const int first = static_cast<int>(widths_.size());
  const int n = list_count();
  if (n <= first) return;
  ++adding_;
  // One insertion of all new rows: the view hears of them once.
  model_->beginInsertRows(QModelIndex(), first, n - 1);
  measure_rows_from(widths_.size());
  model_->endInsertRows();
  --adding_;
}

void ListBox::measure_rows_from(std::size_t first) {
  // The widths' room grows by doubling, so a list filled part by part is
  // copied a bounded number of times, not once per part.
  const std::size_t needed = model_->rows().size();
  if (widths_.capacity() < needed) widths_.reserve(std::max(needed, 2 * widths_.size()));
  const QFontMetricsF fm(qfont());
  const std::vector<double> stops = tab_stop_pixels();
  std::string spare;
  for (std::size_t i = first; i < needed; ++i) {
    widths_.push_back(row_width_px(model_->rows().text(i, spare), fm, stops));
    if (widest_px_) widest_px_ = std::max(*widest_px_, widths_.back());
  }
}

int ListBox::list_count() const { return model_->rowCount(); }

std::string ListBox::list(int i) const {
  if (i < 0 || i >= list_count()) return {};
  std::string spare;
  return std::string(model_->rows().text(static_cast<std::size_t>(i), spare));
}

ListBox::RowData ListBox::item_data(int i) const {
  if (i < 0 || i >= list_count()) return {};
  return model_->rows().record(static_cast<std::size_t>(i));
}

bool ListBox::set_item_data(int i, const RowData& data) {
  if (i < 0 || i >= list_count() || model_->source) return false;
  model_->own.set_record(static_cast<std::size_t>(i), data);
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

double ListBox::row_width_px(std::string_view text, const QFontMetricsF& fm, const std::vector<double>& stops) const {
  // Each TAB moves to the next stop past the text before it (without
  // stops, to the next eighth average character), as the rows are drawn.
  auto* delegate = static_cast<ListBoxDelegate*>(delegate_.get());
  double x = 0;
  std::size_t from = 0;
  while (true) {
    const std::size_t tab = text.find('\t', from);
    x += delegate->advance(fm, text.substr(from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
    if (tab == std::string_view::npos) return x;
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
  std::string spare;
  for (std::size_t i = 0; i < widths_.size(); ++i) {
    if (widths_[i] == kUnmeasured) widths_[i] = row_width_px(model_->rows().text(i, spare), fm, stops);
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
  list_->relayout();
  list_->viewport()->update();
}

void ListBox::apply_colors() {
  QPalette p = list_->palette();
  if (const auto c = to_qcolor(back_color())) p.setColor(QPalette::Base, *c);
  if (const auto c = to_qcolor(fore_color())) p.setColor(QPalette::Text, *c);
  list_->setPalette(p);
}

}  // namespace platform::forms
