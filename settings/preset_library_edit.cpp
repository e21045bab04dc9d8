// The preset library's changes: storing presets, special-timing files and
// second timings, the presentation list flieall, deleting and moving rows.
#include <algorithm>
#include <cmath>

#include "common/fun_ml.h"
#include "common/iniset.h"
#include "common/menu_ml.h"
#include "platform/convert/convert.h"
#include "platform/database/transaction.h"
#include "settings/fun_ml.h"
#include "settings/library_text.h"
#include "settings/preset_library.h"
#include "settings/settings_entry.h"

namespace settings {

namespace db = platform::database;

namespace {

constexpr const char* kUseNewest = "请使用最新版本的程序";

std::string cut(std::string text) { return trim_line_end(text); }

}  // namespace

// ---- presets -----------------------------------------------------------------

void PresetLibrary::Cmd_save_Click(const PageCapture& capture) {
  // Nothing is stored until every check has passed, and the page is read only after the name is
  // accepted, so a missing or taken name never runs the capture. Each refusal leaves the input
  // boxes as they are for another try.
  if (!database_exists()) {
    modal(kMissingDatabase);
    return;
  }
  const std::string name = Text1[1];
  if (name.empty()) {
    timed("没有填写名称，请添加", 800);
    entry_focus = EntryFocus::preset_name;
    return;
  }
  // A hint only: a name that is too wide is still stored after the message.
  if (text_width(name) > 10) timed("建议时钟名称控制在10个字符以内", 1200);
  const std::optional<bool> fresh = clocknotexist(name);
  if (!fresh) {
    timed(kRestricted, 1000);
    return;
  }
  if (!*fresh) {
    timed("名称" + name + "已录入，时钟名称不能重复", 800);
    entry_focus = EntryFocus::preset_name;
    return;
  }
  common::ClockSettings v;
  // Calling an empty std::function throws, so a library without a capture takes the failed path
  // instead.
  const Capture captured = capture ? capture(v) : Capture::failed;
  // Only `failed` gets a message here; any other result that is not `captured` ends the step
  // silently. Either way nothing has been written yet.
  if (captured == Capture::failed) timed(kRestricted, 1000);
  if (captured != Capture::captured) return;

  auto c = connect();
  if (!c) {
    store_refused(c.error(), "preset", kRestricted, 1000);
    return;
  }
  // Declared outside the store so that it lives until keep_flag at the end. The returns in between
  // never reach keep_flag, so a refused store does not confirm the announcement.
  std::optional<ReloadAnnouncement> flag;
  announce(flag, true);
  // The number box goes in as typed; a number column refuses what is not
  // a whole number, and nothing is stored then.
  auto added = c->append(
      "clocksetting",
      {{"ID", Text1[0]},
       {"clockname", name},
       {"setdate", Text1[2]},
       {"remark", Text1[3]},
       {"timeall", platform::convert::time_text(v.Time_all)},
       {"tiemone", v.Time_one},
       {"timetwo", v.Time_two},
       {"tiemthree", v.Time_three},
       {"checkvalue", v.checkvalue},
       {"optvalue", v.optvalue},
       {"EndEvent", static_cast<int>(v.EndEvent)},
       {"secondtimer", v.secondtimer},
       {"lastpage", static_cast<int>(v.lastpage)},
       {"tellShowPos", static_cast<int>(v.tellShowPos)},
       {"tellShowpicture", v.tellShowpicture},
       {"tellShowtime", static_cast<int>(v.tellShowtime)},
       {"tellsoundname", v.tellsoundname},
       {"tellprocesstext", v.tellprocesstext},
       {"tellShowtittle", v.tellShowtittle},
       {"tellShowtext", v.tellShowtext},
       {"clockFont", v.clockFont},
       {"Fontselect", v.Fontselect},
       {"picturename", v.picturename},
       {"pichigh", static_cast<int>(v.pichigh)},
       {"startcolor", v.startcolor},
       {"endcolor", v.endcolor}});
  if (!added) {
    store_refused(added.error(), "preset", kRestricted, 1000);
    return;
  }
  c->close();
  // The list row is built from the same inputs instead of reading the table again. `*added`, the
  // result of the append, becomes the key that later deletes, moves and loads use. The number is
  // cut to a whole one, and the text stays empty until the next statement, which needs the
  // finished fields.
  LibraryRow row{std::trunc(platform::convert::leading_number(Text1[0])), cut(name), date_text(Text1[2]),
                 Text1[3], {}, *added};
  row.text = library_row_text(row.number, id_pad(), row.name, row.second, row.third);
  List1.add(std::move(row));
  // The count already includes the new row: after the seventh preset the box offers "8". The date
  // in Text1[2] is left alone, so the next preset starts with the same one.
  Text1[0] = std::to_string(List1.size() + 1);
  Text1[1].clear();
  Text1[3].clear();
  keep_flag(flag);
  entry_focus = EntryFocus::preset_name;
}

std::optional<db::Row> PresetLibrary::Cmd_load_Click(int tab) {
  if (!database_exists()) {
    modal(kMissingDatabase);
    return std::nullopt;
  }
  if (List1.size() == 0) {
    timed("没有录入时钟名称", 800);
    return std::nullopt;
  }
  // With several rows selected the topmost one is used, because the search stops at the first
  // `true`.
  const auto chosen = std::find(List1.selected.begin(), List1.selected.end(), true);
  if (chosen == List1.selected.end()) {
    timed("请选择待加载时钟名称", 800);
    return std::nullopt;
  }
  const LibraryRow& row = List1.rows[static_cast<std::size_t>(chosen - List1.selected.begin())];
  std::optional<db::Row> preset;
  // A failed connection or query is not reported here. It only leaves `preset` empty, which
  // matters on the first tab alone; the other tabs need just the name from the list row.
  if (auto c = connect()) {
    auto rows = c->query("select * from clocksetting where rowid = ?", {static_cast<long long>(row.key)});
    if (rows && !rows->empty()) preset = (*rows)[0];
  }
  if (tab == 1) {
    Text2[2] = row.name;
    return std::nullopt;
  }
  if (tab == 2) {
    Text5[2] = row.name;
    return std::nullopt;
  }
  // The code that fills a page addresses columns by position up to 25, so a row of another width
  // must not get through. A preset that could not be read ends here with the same message.
  if (!preset || preset->size() != 26) {
    timed("请保持文件的完整性，使用新版本的全部文件", 800);
    return std::nullopt;
  }
  return preset;
}

// ---- special-timing files and second timings --------------------------------------

void PresetLibrary::Command1_Click(int index) {
  if (!database_exists()) {
    modal(kMissingDatabase);
    return;
  }
  // New IDs follow the whole table, not a search result.
  if (Check1) Check1_Click(false);
  std::string scratch;
  // Special files may come as several names in one box and are stored by savetodatabase. A second
  // timing is one row and is handled in the rest of this method.
  if (index == 0) {
    if (Text2[1].empty()) {
      timed("没有选择文件名称，请选择", 1500);
      return;
    }
    if (Text2[2].empty()) {
      timed("没有选择时钟名称，请选择", 1500);
      return;
    }
    if (text_width(Text2[2]) > 10) timed("建议时钟名称控制在10个字符以内", 1500);
    savetodatabase(Text2[1], Text2[2]);
    // Counted after the store, so files skipped as duplicates use up no number: with 5 rows and
    // three names, one of them taken, the list grows to 7 and the box shows "8".
    Text2[0] = std::to_string(List2.size() + 1);
    for (int i = 1; i < 4; ++i) Text2[i].clear();
    // Has to follow the store, because the presentation list is read back from the tables and not
    // from the boxes.
    getTimeData("write", scratch);
    return;
  }

  // A ticked Check2 stores an empty file name, which stands for a timing that applies without
  // regard to the name. The missing-file test must therefore let the empty text pass in that case.
  const std::string file = Check2 ? std::string() : Text5[1];
  if (file.empty() && !Check2) {
    timed("没有选择文件名称，请选择", 1500);
    return;
  }
  if (text_width(file) > 14) timed("建议文件名控制在14个字符以内", 1500);
  if (Text5[2].empty()) {
    timed("没有选择时钟名称，请选择", 1500);
    return;
  }
  if (text_width(Text5[2]) > 10) timed("建议时钟名称控制在10个字符以内", 1500);
  // A file already stored for special timing cannot also get a second timing, whatever the slide.
  // savetodatabase makes the opposite check before it adds a special file.
  const std::optional<bool> not_special = filenotexist(file);
  if (!not_special) {
    timed(kRestricted, 2000);
    return;
  }
  if (!*not_special) {
    timed("【" + file + "】已录入特殊计时文件", 5000, "录入提示");
    entry_focus = EntryFocus::second_file;
    return;
  }
  // A text that does not convert counts as slide 0 for the duplicate test and the messages. The
  // append below still receives the box text itself, not this number.
  const auto slide_number = platform::convert::to_int32(Text5[0]);
  const int slide = slide_number.value_or(0);
  const std::optional<bool> free = twoclocknotexist(file, slide);
  if (!free) {
    timed(kRestricted, 2000);
    return;
  }
  if (!*free) {
    const std::string n = std::to_string(slide);
    timed(file.empty() ? "【不按名称二次计时】第" + n + "页已录入" : "二次计时文件【" + file + "】第" + n + "页已录入",
          5000, "录入提示");
    return;
  }
  // A failed connection is turned into a failed append result, so the single branch below reports
  // both kinds of failure.
  auto c = connect();
  // The slide goes in as typed: an empty or non-numeric box is refused by
  // the number column and nothing is stored.
  auto added = c ? c->append("twoclock",
                             {{"ID", Text5[0]}, {"filename", file}, {"clockname", Text5[2]}, {"remark", Text5[3]}})
                 : db::Result<std::int64_t>(c.error());
  if (!added) {
    store_refused(added.error(), "second timing", kRestricted, 2000);
    return;
  }
  // The shown number of a second timing is its slide, not its position in the list, which is why
  // deleting never renumbers List3.
  LibraryRow row{static_cast<double>(slide), file, Text5[2], Text5[3], {}, *added};
  row.text = library_row_text(row.number, id_pad(), row.name, row.second, row.third);
  List3.add(std::move(row));
  // File, slide and remark stay in their boxes for a further entry of the same file. The slide has
  // to be changed first, since this pair of file and slide is now taken.
  Text5[2].clear();
  getTimeData("write", scratch);
}

void PresetLibrary::savetodatabase(std::string_view files, std::string_view clockname) {
  if (!database_exists()) return;
  auto c = connect();
  if (!c) {
    timed("受账户权限限制只能调用，保存数据需管理员权限", 2000);
    return;
  }
  // One clock name and one remark serve all the files: "a.ppt\b.ppt" gives two rows. Each file is
  // a separate append, so a failure at the second leaves the first stored and listed.
  for (const std::string& name : split_at(files, '\\')) {
    if (text_width(name) > 14) timed("建议文件名控制在14个字符以内", 1500);
    const std::optional<bool> fresh = filenotexist(name);
    const std::optional<bool> no_second = twoclocknotexist(name, 0);
    if (!fresh || !no_second) {
      timed("受账户权限限制只能调用，保存数据需管理员权限", 2000);
      return;
    }
    // Both messages can appear for one file. A duplicate skips only that file and the loop goes
    // on, whereas a test the database could not answer ends the whole step.
    if (!*fresh) timed("文件【" + name + "】已录入", 3000, "提示");
    if (!*no_second) timed("文件【" + name + "】二次计时已录入", 3000, "提示");
    if (!*fresh || !*no_second) continue;
    // Taken afresh for each file, since every stored row joins List2 before the next one: 5 rows
    // give the IDs 6 and 7. This holds only while List2 shows the whole table, so Command1_Click
    // ends a search before calling.
    const int id = static_cast<int>(List2.size()) + 1;
    auto added = c->append("file_list", {{"ID", id},
                                         {"fliename", name},
                                         {"clockname", clockname},
                                         {"remark", Text2[3]}});
    if (!added) {
      store_refused(added.error(), "special-timing file", "受账户权限限制只能调用，保存数据需管理员权限", 2000);
      return;
    }
    LibraryRow row{static_cast<double>(id), cut(name), std::string(clockname), Text2[3], {}, *added};
    row.text = library_row_text(row.number, id_pad(), row.name, row.second, row.third);
    List2.add(std::move(row));
  }
}

// Joins the file names of both tables with commas: A and B in file_list and C in twoclock give
// "A,B,C". `distinct` covers the twoclock half only, so several slides of one file count once
// there, while `union all` would keep a name found in both tables twice. A timing without a file
// name adds an empty entry.
void PresetLibrary::getTimeData(std::string_view mode, std::string& list) {
  list.clear();
  const bool rebuild = mode == "write" || mode == "del";
  if (!database_exists()) {
    modal(kMissingDatabase);
    // A missing database empties the stored list, unlike a failed query, which leaves it
    // untouched.
    if (rebuild) write_file_list("");
    return;
  }
  auto c = connect();
  auto rows = c ? c->query("select fliename from file_list   union all select distinct filename from twoclock")
                : db::Result<db::Rows>(c.error());
  if (!rows) {
    // The add-in relies on this list at every show: a failed rebuild keeps
    // the previous one rather than leaving every presentation untimed.
    timed(kRestricted, 1000);
    return;
  }
  // Other modes still run the query, so they can report a failure, but hand back an empty text.
  if (!rebuild) return;
  bool first = true;
  for (const db::Row& r : *rows) {
    if (!first) list += ',';
    list += r[0].text();
    first = false;
  }
  write_file_list(list);
}

void PresetLibrary::write_file_list(const std::string& list) {
  const platform::profile::Edit edit = platform::profile::Edit::set("flieall", "file", list);
  if (!write_install_ini(s_, common::kTimeData, {&edit, 1})) modal(kSaveFailed);
}

// ---- deleting ----------------------------------------------------------------

std::optional<std::string> PresetLibrary::used_by(std::string_view sql, const LibraryRow& preset, bool every_ppt) {
  auto c = connect();
  if (!c) return std::nullopt;
  // The rows that name the preset in any case; a row uses it when its
  // name picks this very row (an exact name elsewhere picks that one).
  auto rows = c->query(sql, {preset.name});
  if (!rows) return std::nullopt;
  for (const db::Row& r : *rows) {
    // Matching without letter case finds too many rows, so each name is resolved the way a lookup
    // would do it. With presets "Exam" and "exam", a file that names "exam" picks the exact one
    // and does not keep "Exam" from being deleted.
    const auto picked = common::find_named_preset(*c, r[1].text());
    if (!picked) return std::nullopt;
    if (!*picked || (*picked)->rowid != preset.key) continue;
    std::string user = r[0].text();
    // An empty result means "not used" to the caller. A second timing without a file name would
    // look like that and let its preset be deleted, so it gets a label instead.
    if (every_ppt && user.empty()) user = "全部PPT二次计时";
    return user;
  }
  return std::string();
}

// Works in three stages: choose the rows that may go, change the tables in one transaction, then
// bring the list into line. The list is untouched until the commit has succeeded, so each earlier
// return leaves the window showing the old rows.
void PresetLibrary::Cmd_del_Click() {
  if (!database_exists()) {
    modal(kMissingDatabase);
    return;
  }
  LibraryList* list = list_named(current_list);
  if (!list) {
    timed("请鼠标选中待删除的行\r\r同时按下shift按钮可连续多选\r\r同时按下Ctrl按钮可间隔多选", 5000);
    return;
  }
  if (list->size() == 0) {
    timed(list == &List1   ? "没有记录可删除"
          : list == &List2 ? "没有特殊计时文件待删除"
                           : "没有二次计时文件待删除",
          800);
    return;
  }
  // The index of the lowest selected row, remembered now because the selection is gone once rows
  // are removed; it decides which row is selected at the end.
  int last = -1;
  for (int i = static_cast<int>(list->size()) - 1; i >= 0; --i) {
    if (list->selected[static_cast<std::size_t>(i)]) {
      last = i;
      break;
    }
  }
  if (modal("确定删除数据吗？", platform::forms::kYesNo + platform::forms::kQuestion, "提示") !=
      platform::forms::kAnswerYes) {
    return;
  }
  const bool presets = list == &List1;
  // The rows that go, from the bottom up; a preset still in use stays.
  std::vector<std::size_t> gone;
  for (int i = static_cast<int>(list->size()) - 1; i >= 0; --i) {
    if (!list->selected[static_cast<std::size_t>(i)]) continue;
    // Only presets are referred to by other tables, through clockname; special files and second
    // timings can go without this check.
    if (presets) {
      const LibraryRow& row = list->rows[static_cast<std::size_t>(i)];
      const std::string& name = row.name;
      // A preset whose use cannot be checked is kept.
      const auto f =
          used_by("select fliename, clockname from file_list where clockname = ? order by rowid", row, false);
      const auto t =
          used_by("select filename, clockname from twoclock where clockname = ? order by rowid", row, true);
      if (!f || !t) {
        timed(kUseNewest, 800);
        return;
      }
      if (!f->empty()) {
        timed("时钟名称【" + name + "】被特殊计时文件【" + *f + "】调用\r\r删除对应特殊计时文件后才能删除【" + name +
                  "】",
              5000);
      }
      if (!t->empty()) {
        timed("时钟名称【" + name + "】被二次计时文件【" + *t + "】调用\r\r删除对应二次计时文件后才能删除【" + name +
                  "】",
              5000);
      }
      // Either kind of use keeps the preset, after the messages naming its first users. The other
      // selected rows are still deleted.
      if (!f->empty() || !t->empty()) continue;
    }
    // The indices are collected in falling order, and the removal from the list further down
    // relies on it: taking row 4 before row 2 leaves index 2 valid.
    gone.push_back(static_cast<std::size_t>(i));
  }

  // The rows, the renumbering of the rest and (for presets) the reload flag
  // are one change: a program stopped at any moment leaves the old rows or
  // the new ones numbered 1 to n, and the window shows what is stored.
  auto c = connect();
  if (!c) {
    store_refused(c.error(), "delete", kUseNewest, 800);
    return;
  }
  auto t = db::Transaction::begin(*c);
  if (!t) {
    store_refused(t.error(), "delete", kUseNewest, 800);
    return;
  }
  for (const std::size_t i : gone) {
    const std::string table = presets ? "clocksetting" : list == &List2 ? "file_list" : "twoclock";
    const db::Result<std::int64_t> done =
        c->execute("delete from " + table + " where rowid = ?", {static_cast<long long>(list->rows[i].key)});
    if (!done) {
      store_refused(done.error(), "delete", kUseNewest, 800);
      return;
    }
  }
  // In a search result the whole table is renumbered, so the rows the
  // search hid keep numbers of their own.
  std::vector<LibraryRow> numbered;
  if (list != &List3) {
    if (Check1) {
      auto rest = c->query(presets ? "select clockname, rowid from clocksetting order by ID ASC, rowid ASC"
                                   : "select fliename, rowid from file_list order by ID ASC, rowid ASC");
      if (!rest) {
        store_refused(rest.error(), "delete", kUseNewest, 800);
        return;
      }
      for (const db::Row& r : *rest) numbered.push_back({0, r[0].text(), {}, {}, {}, r[1].integer().value_or(0)});
    } else {
      // The list still holds the deleted rows at this point, so they are left out of the copy by
      // index.
      for (std::size_t i = 0; i < list->size(); ++i) {
        if (std::find(gone.begin(), gone.end(), i) == gone.end()) numbered.push_back(list->rows[i]);
      }
    }
    // Closes the gaps in list order: if rows 2 and 4 of five go, the remaining 1, 3 and 5 become
    // 1, 2 and 3.
    int n = 0;
    for (LibraryRow& r : numbered) r.number = ++n;
  }
  std::optional<ReloadAnnouncement> flag;
  announce(flag, presets);
  // These pointers refer to elements of `numbered`, which must not grow or shrink until
  // number_rows has returned.
  std::vector<const LibraryRow*> rows;
  rows.reserve(numbered.size());
  for (const LibraryRow& r : numbered) rows.push_back(&r);
  db::Error failure;
  // Called instead of store_numbers, because the transaction is already open here and the deletes
  // must stand or fall with the new numbers.
  const Renumbered renumbered = number_rows(*c, current_list, rows, &failure);
  if (renumbered == Renumbered::failed) {
    store_refused(failure, "delete", kUseNewest, 800);
    return;
  }
  // A row no longer stored ends the renumbering there; what was done
  // up to it is kept.
  if (auto committed = t->commit(); !committed) {
    store_refused(committed.error(), "delete", kUseNewest, 800);
    return;
  }
  c->close();
  if (renumbered == Renumbered::not_found) modal("找不到该记录");
  keep_flag(flag);

  // The window follows what was stored.
  for (const std::size_t i : gone) list->remove(i);
  const int deleted = static_cast<int>(gone.size());
  std::string scratch;
  // The presentation list is built from file_list and twoclock alone, so deleting presets cannot
  // change it.
  if (!presets) getTimeData("del", scratch);
  bool reloaded = false;
  if (list != &List3) {
    // Ending the search fills the lists again from the tables, with the new numbers. Otherwise the
    // rows in memory are counted just as the stored ones were above.
    if (Check1) {
      Check1_Click(false);
      reloaded = true;
    } else {
      int n = 0;
      for (LibraryRow& r : list->rows) {
        r.number = ++n;
        r.text = library_row_text(r.number, id_pad(), r.name, r.second, r.third);
      }
    }
  }
  // Selects the remaining row just above the lowest deleted one. With rows 1, 2 and 4 deleted by
  // index, 4 - 3 = 1, and index 1 now holds what was row 3. A negative result, or a list filled
  // again after a search, selects the first row.
  const int k = reloaded ? 0 : last - deleted;
  if (list->size() > 0) list->select_only(k <= 0 ? 0 : std::min(k, static_cast<int>(list->size()) - 1));
}

// ---- moving ------------------------------------------------------------------

void PresetLibrary::Cmd_up_Click() { move(-1); }
void PresetLibrary::Cmd_down_Click() { move(+1); }

void PresetLibrary::move(int step) {
  if (current_list == "List3") {
    timed("二次计时文件不支持上下移动", 800);
    return;
  }
  LibraryList* list = current_list == "List1" || current_list == "List2" ? list_named(current_list) : nullptr;
  if (!list) {
    timed("请先选中要移动的数据行", 800);
    return;
  }
  const char* empty_text = step < 0 && list == &List2 ? "没有录入特殊文件名称" : "没有录入时钟名称";
  if (list->size() == 0) {
    timed(empty_text, 800);
    return;
  }
  // The focus row is the one that moves, so a selection of several rows would be ambiguous. No
  // selection at all is accepted, as long as there is a focus row.
  if (std::count(list->selected.begin(), list->selected.end(), true) > 1) {
    timed("上下移动请只选中一行数据", 1500);
    return;
  }
  const int i = list->focus;
  if (i < 0 || i >= static_cast<int>(list->size())) {
    timed(empty_text, 800);
    return;
  }
  if (step < 0 && i == 0) {
    timed("已经是第一行了", 800);
    return;
  }
  if (step > 0 && i == static_cast<int>(list->size()) - 1) {
    timed("已经是最后一行了", 800);
    return;
  }
  const int j = i + step;
  LibraryRow& moved = list->rows[static_cast<std::size_t>(i)];
  LibraryRow& other = list->rows[static_cast<std::size_t>(j)];
  // The two rows exchange their numbers, so the stored IDs stay unique and
  // in list order even when the numbers have gaps (a search result). Only
  // these two rows change, so only they are stored; the window shows the
  // move once the store has taken it.
  LibraryRow moved_now = moved;
  // Both changes are made on copies. With A numbered 3 above B numbered 7, moving B up stores B as
  // 3 and A as 7, so the order by ID matches the new places.
  LibraryRow other_now = other;
  std::swap(moved_now.number, other_now.number);
  db::Error failure;
  const Renumbered stored = store_numbers(current_list, {&moved_now, &other_now}, &failure);
  if (stored == Renumbered::failed) store_refused(failure, "move", kUseNewest, 800);
  if (stored == Renumbered::failed || stored == Renumbered::not_found) return;
  // Each slot takes the other row whole, including its key, so the key still leads to the right
  // table row after the move.
  moved = std::move(other_now);
  other = std::move(moved_now);
  // The shown text contains the number and is out of date after the exchange.
  for (LibraryRow* r : {&moved, &other}) r->text = library_row_text(r->number, id_pad(), r->name, r->second, r->third);
  // Selection and focus follow the moved row, so pressing the button again carries the same row
  // further.
  list->select_only(j);
  current_row = std::to_string(j);
}

}  // namespace settings
