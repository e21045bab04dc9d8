#pragma once
// A list box with extended multiple selection: a focus row (ListIndex) kept
// apart from the selected rows, text columns at tab stops, and a record of
// fields kept beside each row's text.
//
// Click runs once for every change of the selection or of the focus row,
// whether the user made it (a click, a shift- or ctrl-click, a drag, a key)
// or code did (set_list_index, set_selected); adding (one row or many),
// removing and clearing rows never run it. A right-button press changes neither the selection nor
// the focus row; it only reaches on_mouse_down.
//
// Rows are counted with int: lists of far more than 32,767 rows (recorded
// slides, for ever) are listed, selected and removed like short ones.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QModelIndex>

#include "platform/forms/control.h"

class QFontMetricsF;
class QString;

namespace platform::forms {

class ListBoxWidget;
class ListBoxModel;
class RowSource;

class ListBox final : public Control {
 public:
  // The fields a row keeps beside its text (its record), read back in place
  // of cutting the text apart.
  using RowData = std::vector<std::string>;

  ListBox(Container* parent, std::string_view name, int index = -1);
  ~ListBox() override;

  // Appends the row, or inserts it at `at` (0 to list_count()); the focus
  // row and the selection stay on the rows they were on. The adding and
  // changing of rows (add_item, add_items, set_list, set_item_data) works
  // on the list's own rows: while a source is shown they change nothing.
  void add_item(std::string_view text, const RowData& data = {}, int at = -1);
  // A row to append: its text and its record.
  struct Item {
    std::string text;
    RowData data;
  };
  // Appends the rows in order, as add_item would one by one, in one
  // insertion: a list of many thousand rows fills at once.
  void add_items(const std::vector<Item>& items);
  // False when there is no row i.
  bool remove_item(int i);
  // Removes the listed rows (others in the list are ignored) at once; the
  // other rows keep their selection and the focus row stays on its row (none
  // when it went). A list of many thousand rows shortens at once.
  void remove_items(const std::vector<int>& rows);
  // Clears the list, a shown source included: the list holds its own rows
  // again.
  void clear();

  // Shows the rows of `source` in place of the list's own, which are
  // cleared with the selection and the focus row. A row's text is asked
  // for when the row is painted or measured, so a list of a million rows
  // is shown without a text made for each; the source keeps its rows as it
  // likes. Removing rows removes them from the source.
  void show_source(std::unique_ptr<RowSource> source);
  // The source shown; null while the list shows its own rows.
  RowSource* source() const;
  // The shown source has gained rows at its end: they are listed, and
  // measured for the list's width.
  void source_grew();

  int list_count() const;
  // The text of row i; empty when there is none.
  std::string list(int i) const;
  // Gives row i a new text; its record, its selection and the focus row
  // stay. False when there is no row i. Only that row is drawn again.
  bool set_list(int i, std::string_view text);
  // The record of row i; empty when there is none.
  RowData item_data(int i) const;
  bool set_item_data(int i, const RowData& data);

  // The focus row; -1 when there is none.
  int list_index() const;
  // -1 takes the focus row away; indexes outside the list are refused
  // (false, nothing changes). The selection does not change; the list
  // scrolls to show the focus row.
  bool set_list_index(int i);

  bool selected(int i) const;
  // False for a row that is not there. Setting the state a row already
  // has changes nothing and runs nothing.
  bool set_selected(int i, bool on);
  int sel_count() const;
  // The selected rows, in order.
  std::vector<int> selected_rows() const;

  // Tab stops in quarters of the average character width of the list's
  // font, left to right; a TAB in a row's text moves to the next stop
  // (without stops, to every eighth average character).
  const std::vector<int>& tab_stops() const { return tab_stops_; }
  void set_tab_stops(std::vector<int> quarters);
  // The pixel position of each tab stop in the current font.
  std::vector<double> tab_stop_pixels() const;
  // The width of a text in the list's font, in twips.
  double text_width(std::string_view text) const;

  // The selection or the focus row changed (the user or code).
  std::function<void()> on_click;

 protected:
  void apply_font(const QFont& f) override;
  void apply_colors() override;

 private:
  friend class ListBoxWidget;
  friend class ListBoxDelegate;
  // A user action may move the focus row and the selection at once; it runs
  // Click once, at its end.
  void begin_user_action();
  void end_user_action();
  void changed();
  // The widest row's text in pixels. Rows are measured as they come, and
  // again after a change of font or tab stops.
  double widest_row_px() const;
  double row_width_px(std::string_view text, const QFontMetricsF& fm, const std::vector<double>& stops) const;
  void forget_widths();
  // The average character width of the list's font in pixels, measured
  // once per font.
  double average_char_px() const;

  QModelIndex row_index(int i) const;
  // Measures the rows from `first` on for the list's width.
  void measure_rows_from(std::size_t first);

  std::unique_ptr<ListBoxModel> model_;
  ListBoxWidget* list_;
  std::unique_ptr<QObject> delegate_;
  std::vector<int> tab_stops_;
  static constexpr double kUnmeasured = -1;
  mutable std::vector<double> widths_;  // per row; kUnmeasured after a change
  mutable std::optional<double> widest_px_{0.0};  // nothing: to be found again
  mutable std::optional<double> average_char_px_;  // nothing: to be measured
  int adding_ = 0;
  int user_depth_ = 0;
  bool user_changed_ = false;
};

}  // namespace platform::forms
