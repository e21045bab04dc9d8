#include "platform/database/database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>
#include <system_error>

#include "platform/system/disk_writes.h"

namespace platform::database {
namespace {

constexpr std::string_view kText = "TEXT COLLATE NOCASE";
constexpr std::string_view kInteger = "INTEGER";
constexpr std::string_view kAutoKey = "INTEGER PRIMARY KEY AUTOINCREMENT";

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

ErrorKind kind_of(int code) {
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ErrorKind::busy;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return ErrorKind::not_a_database;
    case SQLITE_CONSTRAINT:
      return ErrorKind::constraint;
    case SQLITE_RANGE:
      return ErrorKind::parameters;
    case SQLITE_CANTOPEN:
      return ErrorKind::open_failed;
    case SQLITE_READONLY:
      return ErrorKind::read_only;
    default:
      return ErrorKind::failed;
  }
}

Error engine_error(sqlite3* db, int code, std::string_view what) {
  std::string msg(what);
  msg += ": ";
  msg += db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  return Error{kind_of(code), std::move(msg)};
}

struct StmtDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// Compiles exactly one statement and binds its parameters.
Result<Stmt> prepare(sqlite3* db, std::string_view sql, const Params& params) {
  if (!db) return Error{ErrorKind::closed, "the connection is not open"};
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, &tail);
  Stmt stmt(raw);
  if (rc != SQLITE_OK) {
    Error e = engine_error(db, rc, "statement refused");
    if (e.kind != ErrorKind::busy && e.kind != ErrorKind::not_a_database) e.kind = ErrorKind::sql;
    return e;
  }
  if (!stmt) return Error{ErrorKind::sql, "empty statement"};
  std::string_view rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
  rest = trim(rest);
  while (!rest.empty() && rest.front() == ';') rest = trim(rest.substr(1));
  if (!rest.empty()) return Error{ErrorKind::sql, "only one statement may be run at a time"};

  const int wanted = sqlite3_bind_parameter_count(stmt.get());
  if (static_cast<std::size_t>(wanted) != params.size()) {
    return Error{ErrorKind::parameters, "the statement takes " + std::to_string(wanted) +
                                            " parameter(s), " + std::to_string(params.size()) +
                                            " given"};
  }
  for (int i = 0; i < wanted; ++i) {
    const Value& v = params[static_cast<std::size_t>(i)];
    switch (v.type()) {
      case Value::Type::null:
        rc = sqlite3_bind_null(stmt.get(), i + 1);
        break;
      case Value::Type::integer:
        rc = sqlite3_bind_int64(stmt.get(), i + 1, *v.integer());
        break;
      case Value::Type::real:
        rc = sqlite3_bind_double(stmt.get(), i + 1, *v.number());
        break;
      case Value::Type::text: {
        std::string t = v.text();
        rc = sqlite3_bind_text64(stmt.get(), i + 1, t.data(), t.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8);
        break;
      }
    }
    if (rc != SQLITE_OK) return engine_error(db, rc, "parameter refused");
  }
  return Result<Stmt>(std::move(stmt));
}

// A connection is used by one thread at a time (a task run beside the
// window takes it while the window only paints), so the engine takes no
// lock of its own at every call on it: reading a cell costs no lock.
constexpr int kOneThreadAtATime = SQLITE_OPEN_NOMUTEX;

CellView read_cell_view(sqlite3_stmt* stmt, int i) {
  CellView cell;
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
      cell.type = Value::Type::integer;
      cell.integer = sqlite3_column_int64(stmt, i);
      break;
    case SQLITE_FLOAT:
      cell.type = Value::Type::real;
      cell.real = sqlite3_column_double(stmt, i);
      break;
    case SQLITE_NULL:
      break;
    default: {  // text, and blobs taken as their bytes
      const auto* p = sqlite3_column_blob(stmt, i);
      const int n = sqlite3_column_bytes(stmt, i);
      cell.type = Value::Type::text;
      cell.text = std::string_view(p ? static_cast<const char*>(p) : "", static_cast<std::size_t>(n));
      break;
    }
  }
  return cell;
}

Value read_cell(sqlite3_stmt* stmt, int i) { return read_cell_view(stmt, i).value(); }

std::string quote_identifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

bool valid_identifier(std::string_view name) {
  return !trim(name).empty() && name.find('\0') == std::string_view::npos;
}

// Jet's len(): the number of characters of the value's text; Null stays Null.
void sql_len(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const auto* p = sqlite3_value_text(argv[0]);
  const int n = sqlite3_value_bytes(argv[0]);
  sqlite3_int64 chars = 0;
  for (int i = 0; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) ++chars;
  }
  sqlite3_result_int64(ctx, chars);
}

Result<int> run_simple(sqlite3* db, const char* sql) {
  char* err = nullptr;
  int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  if (rc != SQLITE_OK) {
    std::string msg = std::string("setup failed: ") + (err ? err : sqlite3_errstr(rc));
    sqlite3_free(err);
    return Error{kind_of(rc), msg};
  }
  return 0;
}

std::string create_statement(const TableSpec& t) {
  std::string sql = "CREATE TABLE IF NOT EXISTS " + quote_identifier(t.name) + " (";
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    if (i) sql += ", ";
    sql += quote_identifier(t.columns[i].name);
    sql += ' ';
    sql += t.columns[i].type;
  }
  sql += ")";
  return sql;
}

// Makes an empty file that only its owner may read and write; SQLite gives
// its side files (-wal, -shm) the same mode.
Result<int> create_private_file(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return 0;  // made by another program meanwhile
    return Error{ErrorKind::open_failed, "cannot create " + file.string() + ": " +
                                             std::generic_category().message(errno)};
  }
  ::fchmod(fd, 0600);
  ::close(fd);
  return 0;
}

bool is_number_column(const ColumnSpec& c) { return c.type == kInteger; }

std::string guard_name(const TableSpec& t, std::string_view event) {
  return lower_ascii(t.name) + "_whole_numbers_" + std::string(event);
}

// The columns of a table as the file declares them (an older file may lack
// some of ours).
std::set<std::string> file_columns(sqlite3* db, std::string_view table) {
  std::set<std::string> out;
  Result<Stmt> stmt = prepare(db, "SELECT name FROM pragma_table_info(?)", {Value(table)});
  if (!stmt) return out;
  while (sqlite3_step(stmt.value().get()) == SQLITE_ROW) {
    const auto* p = sqlite3_column_text(stmt.value().get(), 0);
    out.insert(lower_ascii(p ? reinterpret_cast<const char*>(p) : ""));
  }
  return out;
}

// SQLite keeps any text in an INTEGER column, where the programs count on a
// number column refusing it (an empty slide box must not become a slide).
// The triggers see the value after the column's affinity made a number of
// what spells one, so a whole number, or a text that spells one, is stored
// as that integer and anything else fails as a constraint.
std::vector<std::string> number_guards(sqlite3* db, const TableSpec& t) {
  std::set<std::string> present = file_columns(db, t.name);
  std::string refused;
  std::string columns;
  for (const ColumnSpec& c : t.columns) {
    if (!is_number_column(c) || !present.count(lower_ascii(c.name))) continue;
    const std::string col = "new." + quote_identifier(c.name);
    if (!refused.empty()) {
      refused += " OR ";
      columns += ", ";
    }
    refused += "typeof(" + col + ") NOT IN ('integer', 'null')";
    columns += quote_identifier(c.name);
  }
  if (refused.empty()) return {};
  const std::string body = " WHEN " + refused +
                           " BEGIN SELECT RAISE(ABORT, 'a number column of " + std::string(t.name) +
                           " refuses a value that is not a whole number'); END";
  return {"CREATE TRIGGER IF NOT EXISTS " + quote_identifier(guard_name(t, "insert")) +
              " BEFORE INSERT ON " + quote_identifier(t.name) + body,
          "CREATE TRIGGER IF NOT EXISTS " + quote_identifier(guard_name(t, "update")) +
              " BEFORE UPDATE OF " + columns + " ON " + quote_identifier(t.name) + body};
}

// Checks what the file holds and adds the tables and guards that are missing.
Result<int> prepare_schema(sqlite3* db) {
  Result<Stmt> stmt =
      prepare(db, "SELECT name, type FROM sqlite_master WHERE type IN ('table', 'trigger')", {});
  if (!stmt) {
    Error e = stmt.error();
    if (e.kind == ErrorKind::not_a_database) e.message = "not a database file (" + e.message + ")";
    return e;
  }
  std::set<std::string> present;
  std::set<std::string> triggers;
  std::size_t others = 0;
  for (;;) {
    int rc = sqlite3_step(stmt.value().get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      Error e = engine_error(db, rc, "cannot read the database");
      return e;
    }
    const auto* p = sqlite3_column_text(stmt.value().get(), 0);
    std::string name = lower_ascii(p ? reinterpret_cast<const char*>(p) : "");
    const auto* kind = sqlite3_column_text(stmt.value().get(), 1);
    if (kind && std::string_view(reinterpret_cast<const char*>(kind)) == "trigger") {
      triggers.insert(name);
      continue;
    }
    if (name.rfind("sqlite_", 0) == 0) continue;
    bool ours = std::any_of(schema().begin(), schema().end(),
                            [&](const TableSpec& t) { return iequals(t.name, name); });
    if (ours) {
      present.insert(name);
    } else {
      ++others;
    }
  }
  stmt.value().reset();
  if (present.empty() && others > 0) {
    return Error{ErrorKind::foreign_database,
                 "the file is a database of another kind (none of the expected tables)"};
  }

  // Two programs write at once (the clock appends while the settings program
  // edits), so readers must not block writers.
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  // Every change of the file is a record or something a person did (a run's
  // row, a preset, a deletion): each commit syncs the log, so it is on the
  // disk when the call returns, whatever default the engine was built with.
  sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);

  auto guarded = [&](const TableSpec& t) {
    return triggers.count(guard_name(t, "insert")) && triggers.count(guard_name(t, "update"));
  };
  if (present.size() != schema().size()) {
    if (auto r = run_simple(db, "BEGIN IMMEDIATE"); !r) return r;
    for (const TableSpec& t : schema()) {
      if (present.count(lower_ascii(t.name))) continue;
      if (auto r = run_simple(db, create_statement(t).c_str()); !r) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return r;
      }
    }
    if (auto r = run_simple(db, "COMMIT"); !r) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return r;
    }
  }
  if (std::all_of(schema().begin(), schema().end(), guarded)) return 0;
  // The guards are added once per file. A file that cannot be written (read
  // only, or held by a writer past the timeout) is still opened: it will be
  // guarded by the next connection that can write it.
  if (!run_simple(db, "BEGIN IMMEDIATE")) return 0;
  for (const TableSpec& t : schema()) {
    if (guarded(t)) continue;
    for (const std::string& sql : number_guards(db, t)) {
      if (!run_simple(db, sql.c_str())) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return 0;
      }
    }
  }
  if (!run_simple(db, "COMMIT")) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return 0;
}

}  // namespace

// ---- Value -----------------------------------------------------------------

std::string Value::text() const {
  switch (type_) {
    case Type::null:
      return {};
    case Type::integer:
      return std::to_string(integer_);
    case Type::real: {
      char buf[64];
      auto r = std::to_chars(buf, buf + sizeof buf, real_);
      return std::string(buf, r.ptr);
    }
    case Type::text:
      return text_;
  }
  return {};
}

std::optional<double> Value::number() const {
  switch (type_) {
    case Type::integer:
      return static_cast<double>(integer_);
    case Type::real:
      return real_;
    case Type::text: {
      std::string_view t = trim(text_);
      if (!t.empty() && t.front() == '+') t.remove_prefix(1);
      if (t.empty()) return std::nullopt;
      double d = 0;
      auto r = std::from_chars(t.data(), t.data() + t.size(), d);
      if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
      return d;
    }
    case Type::null:
      break;
  }
  return std::nullopt;
}

std::optional<std::int64_t> Value::integer() const {
  if (type_ == Type::integer) return integer_;
  if (type_ == Type::text) {
    std::string_view t = trim(text_);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    std::int64_t v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    if (!t.empty() && r.ec == std::errc() && r.ptr == t.data() + t.size()) return v;
  }
  std::optional<double> d = number();
  if (!d || !std::isfinite(*d) || std::trunc(*d) != *d) return std::nullopt;
  if (*d < -9.2233720368547758e18 || *d >= 9.2233720368547758e18) return std::nullopt;
  return static_cast<std::int64_t>(*d);
}

CellView Value::view() const { return CellView{type_, integer_, real_, text_}; }

Value CellView::value() const {
  switch (type) {
    case Value::Type::integer:
      return Value(static_cast<long long>(integer));
    case Value::Type::real:
      return Value(real);
    case Value::Type::text:
      return Value(text);
    case Value::Type::null:
      break;
  }
  return Value();
}

// ---- Row -------------------------------------------------------------------

const Value& Row::null_cell() {
  static const Value v;
  return v;
}

const Value* Row::at(std::size_t index) const {
  return index < cells_.size() ? &cells_[index] : nullptr;
}

const Value* Row::find(std::string_view column) const {
  if (!columns_) return nullptr;
  for (std::size_t i = 0; i < columns_->size() && i < cells_.size(); ++i) {
    if (iequals((*columns_)[i], column)) return &cells_[i];
  }
  return nullptr;
}

const Value& Row::operator[](std::string_view column) const {
  const Value* v = find(column);
  return v ? *v : null_cell();
}

CellView RowView::operator[](std::size_t index) const {
  if (index >= size_) return {};
  if (row_) return (*row_)[index].view();
  return read_cell_view(stmt_, static_cast<int>(index));
}

// ---- Connection text -------------------------------------------------------

Result<ConnectionText> parse_connection_text(std::string_view text) {
  ConnectionText out;
  bool have_source = false;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    // key: up to "=" or ";"
    std::size_t key_start = i;
    while (i < n && text[i] != '=' && text[i] != ';') ++i;
    std::string_view raw_key = trim(text.substr(key_start, i - key_start));
    if (i >= n || text[i] == ';') {  // a part without "=" carries nothing
      ++i;
      continue;
    }
    ++i;  // past "="
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::string value;
    if (i < n && (text[i] == '"' || text[i] == '\'')) {
      const char q = text[i++];
      while (i < n) {
        if (text[i] == q) {
          if (i + 1 < n && text[i + 1] == q) {  // a doubled quote stands for itself
            value += q;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += text[i++];
      }
      while (i < n && text[i] != ';') ++i;  // blanks after the closing quote
    } else {
      std::size_t v_start = i;
      while (i < n && text[i] != ';') ++i;
      value = std::string(trim(text.substr(v_start, i - v_start)));
    }
    ++i;  // past ";"

    // Keys compare without case, with any run of blanks inside as one.
    std::string key;
    for (char c : raw_key) {
      if (c == ' ' || c == '\t') {
        if (!key.empty() && key.back() != ' ') key += ' ';
      } else {
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
    }
    if (key == "data source") {
      out.data_source = value;
      have_source = !value.empty();
    } else if (key == "provider") {
      out.provider = value;
    }
    // Everything else, the password included, is dropped on purpose.
  }
  if (!have_source) return Error{ErrorKind::connection_text, "the connection text names no data source"};
  return out;
}

std::string make_connection_text(const std::filesystem::path& data_source) {
  std::string p = data_source.string();
  std::string quoted = "\"";
  for (char c : p) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return "provider=Microsoft.jet.OLEDB.4.0;data source=" + quoted;
}

// ---- Connection ------------------------------------------------------------

Connection::~Connection() { close(); }

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), path_(std::move(other.path_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    path_ = std::move(other.path_);
  }
  return *this;
}

void Connection::close() {
  if (db_) {
    system::note_file_use();
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

namespace {

bool folder_writable(const std::filesystem::path& file) {
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  // access() also says no for an immutable folder or a read-only mount,
  // where root's rights do not help.
  return ::access(folder.c_str(), W_OK) == 0;
}

// "file:" + the path with every byte outside the plain ones escaped.
std::string immutable_uri(const std::filesystem::path& file) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const unsigned char c : std::filesystem::absolute(file).string()) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (plain || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0x0f];
    }
  }
  return uri + "?immutable=1";
}

// Whether the engine's side log beside file holds changes (a writer that
// ended before they went into the file leaves them there).
bool has_side_log(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file.string() + "-wal", ec);
  return !ec && size > 0;
}

// Removes a folder with what it holds when it goes out of scope.
class PrivateFolder {
 public:
  PrivateFolder() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "zorvia-db-XXXXXX").string();
    if (!ec && ::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~PrivateFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Reads a file with its side log in a folder nobody may write. Read as an
// unchanging file, it would show the data as it was before the log's
// changes, an older list as if it were current; and the engine cannot read
// the log there itself, as it needs to make its index beside it. So the
// file and its log are copied to a private folder, read there (the engine
// takes the log's changes in), and the whole database is taken into memory;
// the copies go at once, and nothing in the install folder is written. The
// connection refuses every change, as one on the file itself would.
Result<sqlite3*> open_with_side_log(const std::filesystem::path& file, int flags) {
  const auto cannot = [&](const std::string& why) {
    return Error{ErrorKind::open_failed, "cannot read " + file.string() + " with its side log (" + why + ")"};
  };
  const PrivateFolder folder;
  if (folder.path().empty()) return cannot("no private folder for a copy");
  const std::filesystem::path copy = folder.path() / "copy.db";
  std::error_code ec;
  std::filesystem::copy_file(file, copy, ec);
  if (!ec) std::filesystem::copy_file(file.string() + "-wal", copy.string() + "-wal", ec);
  if (ec) return cannot(ec.message());
  sqlite3* from = nullptr;
  sqlite3* to = nullptr;
  const auto close_both = [&] {
    sqlite3_close_v2(from);
    sqlite3_close_v2(to);
  };
  int rc = sqlite3_open_v2(copy.c_str(), &from, SQLITE_OPEN_READWRITE | flags, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_open_v2(":memory:", &to, SQLITE_OPEN_READWRITE | flags, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    rc = backup == nullptr ? sqlite3_errcode(to) : sqlite3_backup_step(backup, -1);
    if (backup != nullptr) {
      const int finished = sqlite3_backup_finish(backup);
      if (rc == SQLITE_DONE) rc = finished;
    }
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(to, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    Error e = engine_error(to != nullptr ? to : from, rc, "cannot read " + file.string() + " with its side log");
    if (e.kind == ErrorKind::failed) e.kind = ErrorKind::open_failed;
    close_both();
    return e;
  }
  sqlite3_close_v2(from);
  return to;
}

}  // namespace

Result<Connection> Connection::open(std::string_view connection_text, const Options& options) {
  Result<ConnectionText> parsed = parse_connection_text(connection_text);
  if (!parsed) return parsed.error();
  return open_file(parsed->data_source, options);
}

Result<Connection> Connection::open_file(const std::filesystem::path& file, const Options& options) {
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  // A file its owner made read-only stays unwritten, as an INI file does,
  // also for a program run by root, which the system itself would let write.
  const auto write_bits =
      std::filesystem::perms::owner_write | std::filesystem::perms::group_write | std::filesystem::perms::others_write;
  const bool read_only =
      std::filesystem::exists(status) && (status.permissions() & write_bits) == std::filesystem::perms::none;
  if (!std::filesystem::exists(status)) {
    if (!options.create_if_missing) {
      return Error{ErrorKind::missing_file, "database file not found: " + file.string()};
    }
    if (auto r = create_private_file(file); !r) return r.error();
  } else if (!std::filesystem::is_regular_file(status)) {
    return Error{ErrorKind::open_failed, "not a file: " + file.string()};
  }

  sqlite3* raw = nullptr;
  int rc = SQLITE_OK;
  system::note_file_use();
  const bool writable_folder = folder_writable(file);
  if (!writable_folder && has_side_log(file)) {
    Result<sqlite3*> opened = open_with_side_log(file, kOneThreadAtATime);
    if (!opened) return opened.error();
    raw = *opened;
  } else if (!writable_folder) {
    // The engine's side files (the write-ahead log and its index) cannot be
    // made beside the file, so it could not even be read the usual way.
    // Nobody can change it there either, and no log holds changes beside it:
    // it is read as an unchanging file.
    rc = sqlite3_open_v2(immutable_uri(file).c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | kOneThreadAtATime,
                         nullptr);
  } else {
    rc = sqlite3_open_v2(file.c_str(), &raw,
                         (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | kOneThreadAtATime, nullptr);
  }
  Connection conn(raw, file);
  if (rc != SQLITE_OK) {
    Error e = engine_error(raw, rc, "cannot open " + file.string());
    if (e.kind == ErrorKind::failed) e.kind = ErrorKind::open_failed;
    return e;
  }
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, static_cast<int>(std::clamp<std::int64_t>(
                                options.busy_timeout.count(), 0, 24 * 3600 * 1000)));
  sqlite3_create_function_v2(raw, "len", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, sql_len,
                             nullptr, nullptr, nullptr);

  if (auto r = prepare_schema(raw); !r) {
    Error e = r.error();
    e.message = file.string() + ": " + e.message;
    return e;
  }
  return Result<Connection>(std::move(conn));
}

namespace {

// Steps a prepared query to its end, calling `each` at every row.
template <class Each>
Result<std::int64_t> step_each(sqlite3* db, sqlite3_stmt* s, Each&& each) {
  std::int64_t count = 0;
  for (;;) {
    int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return engine_error(db, rc, "query failed");
    each();
    ++count;
  }
  return count;
}

// Steps a prepared query to its end, each row built and handed to `each`.
template <class Each>
Result<std::int64_t> step_rows(sqlite3* db, sqlite3_stmt* s, std::shared_ptr<const std::vector<std::string>> names,
                               Each&& each) {
  const auto n = names->size();
  return step_each(db, s, [&] {
    std::vector<Value> cells;
    cells.reserve(n);
    for (std::size_t i = 0; i < n; ++i) cells.push_back(read_cell(s, static_cast<int>(i)));
    each(Row(names, std::move(cells)));
  });
}

std::vector<std::string> column_names(sqlite3_stmt* s) {
  const int n = sqlite3_column_count(s);
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const char* name = sqlite3_column_name(s, i);
    names.emplace_back(name ? name : "");
  }
  return names;
}

}  // namespace

Result<Rows> Connection::query(std::string_view sql, const Params& params) {
  Result<Stmt> stmt = prepare(db_, sql, params);
  if (!stmt) return stmt.error();
  sqlite3_stmt* s = stmt.value().get();
  Rows out;
  out.columns = column_names(s);
  const auto stepped = step_rows(db_, s, std::make_shared<const std::vector<std::string>>(out.columns),
                                 [&](Row&& row) { out.rows.push_back(std::move(row)); });
  if (!stepped) return stepped.error();
  return out;
}

Result<std::int64_t> Connection::query_each(std::string_view sql, const Params& params,
                                            const std::function<void(const Row&)>& each) {
  Result<Stmt> stmt = prepare(db_, sql, params);
  if (!stmt) return stmt.error();
  sqlite3_stmt* s = stmt.value().get();
  return step_rows(db_, s, std::make_shared<const std::vector<std::string>>(column_names(s)),
                   [&](const Row& row) {
                     if (each) each(row);
                   });
}

Result<std::int64_t> Connection::query_each_view(std::string_view sql, const Params& params,
                                                 const std::function<void(const RowView&)>& each) {
  Result<Stmt> stmt = prepare(db_, sql, params);
  if (!stmt) return stmt.error();
  sqlite3_stmt* s = stmt.value().get();
  const RowView row(s, static_cast<std::size_t>(sqlite3_column_count(s)));
  return step_each(db_, s, [&] {
    if (each) each(row);
  });
}

Result<std::int64_t> Connection::execute(std::string_view sql, const Params& params) {
  Result<Stmt> stmt = prepare(db_, sql, params);
  if (!stmt) return stmt.error();
  for (;;) {
    int rc = sqlite3_step(stmt.value().get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return engine_error(db_, rc, "statement failed");
  }
  return static_cast<std::int64_t>(sqlite3_changes64(db_));
}

Result<std::int64_t> Connection::append(std::string_view table,
                                        const std::vector<std::pair<std::string, Value>>& columns) {
  if (!valid_identifier(table)) return Error{ErrorKind::sql, "no table named"};
  std::string sql = "INSERT INTO " + quote_identifier(table);
  Params params;
  if (columns.empty()) {
    sql += " DEFAULT VALUES";
  } else {
    std::string names, marks;
    for (const auto& [name, value] : columns) {
      if (!valid_identifier(name)) return Error{ErrorKind::sql, "a column without a name"};
      if (!names.empty()) {
        names += ", ";
        marks += ", ";
      }
      names += quote_identifier(name);
      marks += '?';
      params.push_back(value);
    }
    sql += " (" + names + ") VALUES (" + marks + ")";
  }
  Result<std::int64_t> r = execute(sql, params);
  if (!r) return r;
  return static_cast<std::int64_t>(sqlite3_last_insert_rowid(db_));
}

// ---- LIKE ------------------------------------------------------------------

std::string like_contains(std::string_view text) {
  std::string out = "%";
  out += text;
  out += '%';
  return out;
}

std::string like_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// ---- Schema ----------------------------------------------------------------

const std::vector<TableSpec>& schema() {
  static const std::vector<ColumnSpec> run_record_columns = {
      {"ID", kInteger},       {"set_time", kText}, {"use_time", kText}, {"out_time", kText},
      {"pause_time", kText}, {"filename", kText}, {"ID_auto", kAutoKey}};
  static const std::vector<TableSpec> tables = {
      {"clocksetting",
       {{"ID", kInteger},           {"clockname", kText},      {"setdate", kText},
        {"remark", kText},          {"timeall", kText},        {"tiemone", kInteger},
        {"timetwo", kInteger},      {"tiemthree", kInteger},   {"checkvalue", kText},
        {"optvalue", kText},        {"EndEvent", kInteger},    {"secondtimer", kText},
        {"lastpage", kInteger},     {"tellShowPos", kInteger}, {"tellShowpicture", kText},
        {"tellShowtime", kInteger}, {"tellsoundname", kText},  {"tellprocesstext", kText},
        {"tellShowtittle", kText},  {"tellShowtext", kText},   {"clockFont", kText},
        {"Fontselect", kText},      {"picturename", kText},    {"pichigh", kInteger},
        {"startcolor", kText},      {"endcolor", kText}}},
      {"file_list", {{"ID", kInteger}, {"fliename", kText}, {"clockname", kText}, {"remark", kText}}},
      {"twoclock", {{"ID", kInteger}, {"filename", kText}, {"clockname", kText}, {"remark", kText}}},
      {"page",
       {{"id", kInteger},
        {"pagename", kText},
        {"pageno", kInteger},
        {"pagealltime", kText},
        {"pageremaintime", kText},
        {"pageclock", kText},
        {"pagecolour", kInteger},
        {"clocksize", kText},
        {"pagesound", kText},
        {"pagetitle", kText},
        {"pageword", kText},
        {"pagecheck", kText},
        {"pageendevent", kInteger}}},
      // Shows and single slides are recorded alike.
      {"timesum", run_record_columns},
      {"pagesum", run_record_columns},
  };
  return tables;
}

}  // namespace platform::database
