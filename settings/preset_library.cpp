// The preset library's lists: loading, search, reading rows back and the
// renumbering that keeps the tables' ID in list order.
#include "settings/preset_library.h"

#include <cmath>
#include <cstdio>

#include "common/fun_ml.h"
#include "platform/database/transaction.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"
#include "settings/fun_ml.h"
#include "settings/library_text.h"
#include "settings/settings_entry.h"

namespace settings {

namespace db = platform::database;

namespace {


// `make_row` reads the columns by position: number, name, two further texts, rowid. The three list
// queries and the searches must keep that order. The rowid also settles the order of rows that
// share an ID.
constexpr std::string_view kList1Query =
    "select ID,clockname,setdate,remark,rowid from clocksetting order by ID ASC, rowid ASC";
constexpr std::string_view kList2Query =
    "select ID,fliename,clockname,remark,rowid from file_list order by ID ASC, rowid ASC";
constexpr std::string_view kList3Query =
    "select ID,filename,clockname,remark,rowid from twoclock order by filename ASC, ID ASC";

std::string cut(std::string text) { return trim_line_end(text); }

}  // namespace

// Pads to three digits and drops fractions: 7 gives "007", 2.9 gives "002", 1000 stays "1000".
// Infinity and NaN are caught first, because converting them to an integer is undefined.
std::string number_text(double number) {
  if (!std::isfinite(number)) return "000";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%03lld", static_cast<long long>(number));
  return buf;
}

// "2024/3/5" becomes "2024-03-05". The sixth conversion is there to fail: in "2024/3/5 10:00" it
// picks up the blank, the count is 6 rather than 5, and the text comes back unchanged, as it does
// with mixed separators.
std::string date_text(std::string_view text) {
  int y = 0, m = 0, d = 0;
  char s1 = 0, s2 = 0, extra = 0;
  std::string t(text);
  if (std::sscanf(t.c_str(), "%d%c%d%c%d%c", &y, &s1, &m, &s2, &d, &extra) == 5 && s1 == s2 &&
      (s1 == '-' || s1 == '/') && y > 0 && m >= 1 && m <= 12 && d >= 1 && d <= 31) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
  }
  return t;
}

std::string library_row_text(double number, std::string_view id_pad, std::string_view name,
                             std::string_view second, std::string_view third) {
  std::string out = number_text(number);
  out += id_pad;
  out += name;
  out += '\t';
  out += second;
  out += '\t';
  out += third;
  return out;
}

// An empty pad is replaced by one blank, which keeps number and name apart in the row text.
PresetLibrary::PresetLibrary(platform::Services& s, std::string id_pad) : s_(s), id_pad_(std::move(id_pad)) {
  if (id_pad_.empty()) id_pad_ = " ";
}

bool PresetLibrary::database_exists() const {
  return s_.files().is_file(s_.install_file("testData.db"));
}

db::Result<db::Connection> PresetLibrary::connect() const {
  return s_.open_database(common::db_connection_text(s_));
}

void PresetLibrary::timed(const std::string& text, int ms, const std::string& title) {
  s_.toolkit().message_boxes().timed_message(text, title, ms);
}

int PresetLibrary::modal(const std::string& text, int flags, const std::string& title) {
  return s_.toolkit().message_boxes().show(text, flags, title);
}

// Same form as `date_text` gives, so new and loaded dates look alike.
std::string PresetLibrary::today() const {
  const auto now = s_.clock().local_now();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", now.year, now.month, now.day);
  return buf;
}

// Null for an unknown name, and so also for the empty `current_list` that stands before the first
// click; callers test for it.
LibraryList* PresetLibrary::list_named(std::string_view name) {
  if (name == "List1") return &List1;
  if (name == "List2") return &List2;
  if (name == "List3") return &List3;
  return nullptr;
}

// ---- loading ---------------------------------------------------------------

// The loaded lists number their rows 1 to n; List3 and search results show the
// stored ID.
LibraryRow PresetLibrary::make_row(const LibraryList& list, const db::Row& r, double number) const {
  // The rowid becomes the row's key, by which later updates find it even while its number changes.
  // The display text is left empty here and built last, from the adjusted fields.
  LibraryRow row{number, r[1].text(), r[2].text(), r[3].text(), {}, r[4].integer().value_or(0)};
  // The list is recognised by its address, so callers must pass one of this object's own lists,
  // not a copy.
  if (&list == &List1) row.second = date_text(row.second);
  if (&list == &List2) row.name = cut(row.name);
  row.text = library_row_text(row.number, id_pad_, row.name, row.second, row.third);
  return row;
}

// Rewrites the IDs of a table as 1 to n in their present order: IDs 1, 3, 3 become 1, 2, 3, the
// two equal ones ordered by rowid. A failure is logged and not reported to the caller, so the list
// still loads.
void PresetLibrary::close_gaps(db::Connection& c, std::string_view table) {
  const std::string name(table);
  auto ids = c.query("select rowid, ID from " + name + " order by ID ASC, rowid ASC");
  if (!ids) return;
  bool numbered = true;
  for (std::size_t i = 0; i < ids->size() && numbered; ++i) {
    // Stops at the first ID out of place; a missing ID counts as out of place too.
    numbered = (*ids)[i][1].integer() == static_cast<std::int64_t>(i + 1);
  }
  // The usual case: the numbers are in order and no write transaction is opened.
  if (numbered) return;
  const auto refused = [&](const db::Error& e) {
    s_.log().error("the numbers of " + name + " in testData.db were not closed up: " + e.message);
  };
  auto t = db::Transaction::begin(c);
  if (!t) return refused(t.error());
  for (std::size_t i = 0; i < ids->size(); ++i) {
    const long long rowid = (*ids)[i][0].integer().value_or(0);
    // Addressed by rowid, since an ID may occur twice while the numbers are being changed.
    auto changed = c.execute("update " + name + " set ID = ? where rowid = ?", {static_cast<long long>(i + 1), rowid});
    if (!changed) return refused(changed.error());
  }
  if (auto committed = t->commit(); !committed) refused(committed.error());
}

bool PresetLibrary::fill_list(db::Connection& c, LibraryList& list) {
  // The lists number their rows 1 to n and the moves, deletes and new rows
  // take these numbers for the stored IDs: a table whose IDs have gaps or
  // repeats (left by an older program) is numbered so first, in its order.
  if (&list == &List1) close_gaps(c, "clocksetting");
  if (&list == &List2) close_gaps(c, "file_list");
  auto rows = c.query(&list == &List1 ? kList1Query : &list == &List2 ? kList2Query : kList3Query);
  // Tested before the list is cleared, so a failed query leaves the rows already shown.
  if (!rows) return false;
  list.clear();
  list.rows.reserve(rows->size());
  int n = 0;
  for (const db::Row& r : *rows) {
    ++n;
    list.add(make_row(list, r, &list == &List3 ? r[0].number().value_or(0) : n));
  }
  return true;
}

// Stops at the first list that fails; the lists after it keep the rows they had.
bool PresetLibrary::fill_all(db::Connection& c) { return fill_list(c, List1) && fill_list(c, List2) && fill_list(c, List3); }

bool PresetLibrary::Form_Load() {
  bool ok = true;
  if (database_exists()) {
    auto c = connect();
    ok = c && fill_all(*c);
  } else {
    modal(kMissingDatabase);
  }
  // The number for a new entry follows the last row; an empty list gives 1.
  Text1[0] = std::to_string(List1.size() + 1);
  Text1[1].clear();
  Text1[2] = today();
  Text1[3].clear();
  Text2[0] = std::to_string(List2.size() + 1);
  for (int i = 1; i < 4; ++i) Text2[i].clear();
  for (auto& t : Text5) t.clear();
  // With no current list, a search asks the user to choose one first.
  current_list.clear();
  current_row.clear();
  if (!ok) modal(kRestricted);
  // A missing database had its own message above and leaves `ok` true, so the second message is
  // for a database that is there but could not be opened or read.
  return ok;
}

// Unlike `Form_Load` this keeps the typed names, remarks and the current list; just the next
// preset number and the date are renewed.
bool PresetLibrary::reload_all() {
  if (!database_exists()) {
    modal(kMissingDatabase);
    return false;
  }
  auto c = connect();
  const bool ok = c && fill_all(*c);
  Text1[0] = std::to_string(List1.size() + 1);
  Text1[2] = today();
  if (!ok) modal(kRestricted);
  return ok;
}

// Ticking alone changes nothing in the lists; it makes `Text4_Change` search. A search replaces
// the rows of a list, so unticking has to load them all again.
void PresetLibrary::Check1_Click(bool ticked) {
  Check1 = ticked;
  if (ticked) return;
  Text4.clear();
  reload_all();
}

void PresetLibrary::Text4_Change(std::string text) {
  Text4 = std::move(text);
  if (!Check1) return;
  LibraryList* list = list_named(current_list);
  if (!list) {
    // An empty text passes silently, so clearing the box brings no message.
    if (!Text4.empty()) {
      modal("请先选中【时钟名称/特殊计时/二次计时】文件列表", platform::forms::kQuestion, "查询提示");
      Text4.clear();
    }
    return;
  }
  if (!database_exists()) return;
  auto c = connect();
  if (!c) return;
  const std::string pattern = db::like_contains(Text4);
  // Starts as an error because the result needs some value; each of the four branches below
  // replaces it.
  db::Result<db::Rows> rows = db::Error{};
  if (list == &List1) {
    rows = c->query(
        "select ID,clockname,setdate,remark,rowid from clocksetting where clockname like ? order by ID ASC",
        {pattern});
  } else if (list == &List2) {
    rows = c->query("select ID,fliename,clockname,remark,rowid from file_list where fliename like ? order by ID ASC",
                    {pattern});
  } else if (Text4 == " ") {
    // A single blank is the way to ask for entries whose file name is empty, which a "contains"
    // pattern could not pick out.
    rows = c->query(
        "select ID,filename,clockname,remark,rowid from twoclock where length(filename) = 0"
        " order by filename ASC, ID ASC");
  } else {
    rows = c->query(
        "select ID,filename,clockname,remark,rowid from twoclock where filename like ? order by filename ASC, ID ASC",
        {pattern});
  }
  // Cleared before the result is tested: a failed search shows an empty list and not the hits of
  // the previous one.
  list->clear();
  if (!rows) return;
  for (const db::Row& r : *rows) list->add(make_row(*list, r, r[0].number().value_or(0)));
}

// Keeps the selection in one list at a time: the list used before loses its marks when another is
// clicked. The loop needs the old `current_list` and `current_row`, so both are set after it.
void PresetLibrary::list_click(std::string_view name, int index) {
  for (const char* other : {"List1", "List2", "List3"}) {
    if (other == name || current_list != other) continue;
    LibraryList* m = list_named(other);
    const int row = static_cast<int>(platform::convert::leading_number(current_row));
    // The remembered row may be gone since the list was reloaded or searched; the marks are
    // cleared only while that row still exists.
    if (row + 1 <= static_cast<int>(m->size())) m->selected.assign(m->size(), false);
  }
  current_list = std::string(name);
  current_row = std::to_string(index);
  if (LibraryList* l = list_named(name)) l->focus = index;
}

// ---- reading rows back and renumbering -------------------------------------

ListTable PresetLibrary::Listdata(std::string_view name) const {
  // Chosen here by hand because this method is const and `list_named` hands out a pointer that
  // allows changes. The caller gets a copy of the rows.
  const LibraryList* l = name == "List1"   ? &List1
                         : name == "List2" ? &List2
                         : name == "List3" ? &List3
                                           : nullptr;
  if (!l) return {};
  return l->rows;
}

PresetLibrary::Renumbered PresetLibrary::renumber(std::string_view list) {
  // This copy must live until `store_numbers` returns, because `all` points into it.
  const ListTable rows = Listdata(list);
  std::vector<const LibraryRow*> all;
  all.reserve(rows.size());
  for (const LibraryRow& r : rows) all.push_back(&r);
  return store_numbers(list, all);
}

// Writes the rows' numbers to their table in one transaction and says how it ended. `failure`,
// when given, receives the database error. The inner block ends the connection before a message
// box can wait for the user.
PresetLibrary::Renumbered PresetLibrary::store_numbers(std::string_view list, const std::vector<const LibraryRow*>& rows,
                                                      db::Error* failure) {
  if (!database_exists()) return Renumbered::no_database;
  const auto failed = [&](const db::Error& e) {
    if (failure) *failure = e;
    return Renumbered::failed;
  };
  const bool presets = list == "List1";
  Renumbered numbered = Renumbered::done;
  // Declared outside the block so that it outlives the connection and can be checked after the
  // commit.
  std::optional<ReloadAnnouncement> flag;
  {
    auto c = connect();
    if (!c) return failed(c.error());
    // Together or not at all: one row alone would share its number.
    auto t = db::Transaction::begin(*c);
    if (!t) return failed(t.error());
    // Before the first row changes, and for presets alone; for the file list `flag` stays empty.
    announce(flag, presets);
    numbered = number_rows(*c, list, rows, failure);
    // `number_rows` has already filled `failure`, so this does not go through `failed`.
    if (numbered == Renumbered::failed) return numbered;
    if (numbered == Renumbered::done) {
      if (auto committed = t->commit(); !committed) return failed(committed.error());
    }
  }
  // Told once the store is free again: nothing was changed.
  if (numbered == Renumbered::not_found) {
    modal("找不到该记录");
    return numbered;
  }
  keep_flag(flag);
  return Renumbered::done;
}

PresetLibrary::Renumbered PresetLibrary::number_rows(db::Connection& c, std::string_view list,
                                                     const std::vector<const LibraryRow*>& rows,
                                                     db::Error* failure) {
  // Any name but "List1" means the file list, so "List3" must not be passed: its IDs are page
  // numbers, not positions.
  const std::string table = list == "List1" ? "clocksetting" : "file_list";
  const std::string sql = "update " + table + " set ID = ? where rowid = ?";
  // Runs inside the caller's transaction and leaves the commit to it, so stopping halfway does not
  // commit the rows changed so far.
  for (const LibraryRow* r : rows) {
    auto changed = c.execute(sql, {static_cast<long long>(r->number), static_cast<long long>(r->key)});
    if (!changed) {
      if (failure) *failure = changed.error();
      return Renumbered::failed;
    }
    // No row changed means that the key is no longer in the table, as when the entry was deleted
    // elsewhere.
    if (*changed == 0) return Renumbered::not_found;
  }
  return Renumbered::done;
}

void PresetLibrary::store_refused(const db::Error& e, std::string_view step, const char* otherwise, int ms) {
  // The timed text is the fallback for an error that `report_store_refusal` did not report itself.
  if (!report_store_refusal(s_, e, step)) timed(otherwise, ms);
}

void PresetLibrary::announce(std::optional<ReloadAnnouncement>& flag, bool presets) {
  if (presets) flag.emplace(s_, "oftentime_change");
}

void PresetLibrary::keep_flag(std::optional<ReloadAnnouncement>& flag) {
  // An empty flag means nothing had to be announced. By this time the numbers are committed, and
  // the message does not take them back.
  if (flag && !flag->made()) modal(kSaveFailed);
}

bool PresetLibrary::clockrenumber() { return renumber("List1") == Renumbered::done; }
bool PresetLibrary::filerenumber() { return renumber("List2") == Renumbered::done; }

int PresetLibrary::second_record() {
  std::int32_t v = 0;
  common::regfallback(s_.registry(),
                      [&](common::RegOps& ops) { ops.read_int(common::kVelmora, "second_Record", v); });
  // A missing value gives 0; a stored number outside 0 to 2, such as 3 or -1, gives 1.
  return v < 0 || v > 2 ? 1 : v;
}

void PresetLibrary::Combo1_Click(int index) {
  if (!write_setting_now(s_, "second_Record", index, common::REG_DWORD)) modal(kSaveFailed);
}

// ---- duplicate tests -------------------------------------------------------

std::optional<bool> PresetLibrary::no_rows(std::string_view sql, const db::Params& params) {
  // Three answers: true for no match, false for a match, nothing when the database could not be
  // asked. Callers must test for the third first, since a bare `if` on the result tests presence
  // and not the answer.
  auto c = connect();
  if (!c) return std::nullopt;
  auto r = c->query(sql, params);
  if (!r) return std::nullopt;
  return r->empty();
}

std::optional<bool> PresetLibrary::clocknotexist(std::string_view name) {
  return no_rows("select clockname from clocksetting where clockname = ?", {name});
}

std::optional<bool> PresetLibrary::filenotexist(std::string_view name) {
  return no_rows("select fliename from file_list where fliename = ?", {name});
}

std::optional<bool> PresetLibrary::twoclocknotexist(std::string_view name, int slide) {
  // Slide 0 asks whether the file has an entry on any slide; another number asks about that slide
  // alone, so one file may have entries for slides 2 and 5.
  return slide == 0 ? no_rows("select filename from twoclock where filename = ?", {name})
                    : no_rows("select filename from twoclock where ID = ? and filename = ?", {slide, name});
}

// ---- export ----------------------------------------------------------------

std::optional<std::vector<std::vector<std::string>>> PresetLibrary::export_rows() const {
  // Read afresh from the database, so a search that shortened the list on screen does not shorten
  // the export. The header texts and the selected columns pair up by position and must change
  // together.
  std::vector<std::string> header;
  std::string_view sql;
  if (current_list == "List1") {
    header = {"序号", "时钟名称", "计时时长", "报警1", "报警2", "报警3", "备注"};
    sql = "select ID,clockname,timeall,tiemone,timetwo,tiemthree,remark from clocksetting order by ID ASC";
  } else if (current_list == "List2") {
    header = {"序号", "文件名称", "时钟名称", "备注"};
    sql = "select ID,fliename,clockname,remark from file_list order by ID ASC";
  } else if (current_list == "List3") {
    header = {"页码", "文件名称", "时钟名称", "备注"};
    sql = "select ID,filename,clockname,remark from twoclock order by ID ASC";
  } else {
    // No list chosen gives the same empty answer as a database that cannot be read.
    return std::nullopt;
  }
  auto c = connect();
  if (!c) return std::nullopt;
  auto rows = c->query(sql);
  if (!rows) return std::nullopt;
  std::vector<std::vector<std::string>> out;
  // One more for the header, which is returned even when the table has no rows.
  out.reserve(rows->size() + 1);
  out.push_back(std::move(header));
  for (const db::Row& r : *rows) {
    std::vector<std::string> cells;
    for (const db::Value& v : r.cells()) cells.push_back(v.text());
    out.push_back(std::move(cells));
  }
  return out;
}

}  // namespace settings
