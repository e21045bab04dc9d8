#pragma once
// testData.db: the programs' table store, kept in SQLite.
//
// Callers open one Connection per operation from the connection text the
// programs carry ("provider=...;data source=<path>;..."), run one query or
// statement with bound parameters, and let the Connection go. A
// Connection is used by one thread at a time (it may be handed to another
// thread, never shared between two at once). Every call
// reports failure in its result; nothing here throws.
//
// Text is compared without regard to letter case in every text column
// (COLLATE NOCASE, ASCII letters), which is how the programs expect names to
// be matched. Rows keep the columns in the tables' declared order, so
// `select *` cells can be taken by position.

#include <chrono>
#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace platform::database {

enum class ErrorKind {
  none,
  connection_text,  // the connection text names no data source
  missing_file,     // the database file does not exist (and was not to be created)
  open_failed,      // the file could not be opened or created
  not_a_database,   // the file is not an SQLite database (or is damaged)
  foreign_database, // an SQLite database of something else: none of our tables
  busy,             // another connection kept the database locked past the timeout
  sql,              // the statement does not compile (unknown table or column, syntax)
  parameters,       // the number of parameters does not match the statement
  constraint,       // the row breaks a constraint of the table
  read_only,        // the file may be read but not written (no write bits, a folder that cannot be written)
  closed,           // the connection is not open
  failed,           // any other failure of the engine
};

struct Error {
  ErrorKind kind = ErrorKind::none;
  std::string message;
};

// The outcome of an operation: a value, or an error. The value is default
// constructed when the operation failed, so reading it is always defined.
template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  Result(Error error) : error_(std::move(error)) {
    if (error_.kind == ErrorKind::none) error_.kind = ErrorKind::failed;
  }

  bool ok() const { return error_.kind == ErrorKind::none; }
  explicit operator bool() const { return ok(); }
  ErrorKind kind() const { return error_.kind; }
  const std::string& message() const { return error_.message; }
  const Error& error() const { return error_; }

  T& value() & { return value_; }
  const T& value() const& { return value_; }
  T&& value() && { return std::move(value_); }
  T& operator*() & { return value_; }
  const T& operator*() const& { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }

 private:
  T value_{};
  Error error_{};
};

struct CellView;

// One cell, or one parameter.
class Value {
 public:
  enum class Type { null, integer, real, text };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(int v) : type_(Type::integer), integer_(v) {}
  Value(long v) : type_(Type::integer), integer_(v) {}
  Value(long long v) : type_(Type::integer), integer_(v) {}
  Value(unsigned v) : type_(Type::integer), integer_(v) {}
  Value(unsigned long v) : type_(Type::integer), integer_(static_cast<std::int64_t>(v)) {}
  Value(unsigned long long v) : type_(Type::integer), integer_(static_cast<std::int64_t>(v)) {}
  Value(double v) : type_(Type::real), real_(v) {}
  Value(std::string v) : type_(Type::text), text_(std::move(v)) {}
  Value(std::string_view v) : type_(Type::text), text_(v) {}
  Value(const char* v) : type_(Type::text), text_(v ? v : "") {}
  // Not a number and not a text: refused, so a pointer never turns into 0/1.
  Value(bool) = delete;

  Type type() const { return type_; }
  bool is_null() const { return type_ == Type::null; }

  // The cell as text: Null gives "", numbers their decimal form
  // (a whole real without its ".0"), texts as stored.
  std::string text() const;
  // The cell as a number: numbers as they are, a text that spells a number
  // (blanks around it allowed); Null and other texts give nothing.
  std::optional<double> number() const;
  // The cell as a whole number: integers, whole reals and texts that spell a
  // whole number; anything else gives nothing.
  std::optional<std::int64_t> integer() const;
  // The cell in place: its text is not copied.
  CellView view() const;

  friend bool operator==(const Value&, const Value&) = default;

 private:
  Type type_ = Type::null;
  std::int64_t integer_ = 0;
  double real_ = 0;
  std::string text_;
};

using Params = std::vector<Value>;

// One cell read in place: its text (a blob's bytes too) is that of the
// statement or the Value it came from, valid while that row is.
struct CellView {
  Value::Type type = Value::Type::null;
  std::int64_t integer = 0;  // an integer cell's value
  double real = 0;           // a real cell's value
  std::string_view text;     // a text cell's bytes
  // The cell as a Value of its own (the text copied).
  Value value() const;
};

// One row of a query. Cells by position in the statement's column order, or
// by column name (letter case not counting).
class Row {
 public:
  Row() = default;
  Row(std::shared_ptr<const std::vector<std::string>> columns, std::vector<Value> cells)
      : columns_(std::move(columns)), cells_(std::move(cells)) {}

  std::size_t size() const { return cells_.size(); }
  // The cell at `index`; a Null cell when the row has no such column.
  template <std::integral I>
  const Value& operator[](I index) const {
    if constexpr (std::is_signed_v<I>) {
      if (index < 0) return null_cell();
    }
    return static_cast<std::uint64_t>(index) >= cells_.size()
               ? null_cell()
               : cells_[static_cast<std::size_t>(index)];
  }
  // The cell at `index`, or nullptr when the row has no such column.
  const Value* at(std::size_t index) const;
  // The first cell whose column name equals `column` without regard to case.
  const Value* find(std::string_view column) const;
  // The named cell; a Null cell when the row has no such column.
  const Value& operator[](std::string_view column) const;
  const Value& operator[](const char* column) const { return (*this)[std::string_view(column)]; }
  const std::vector<Value>& cells() const { return cells_; }

 private:
  static const Value& null_cell();
  std::shared_ptr<const std::vector<std::string>> columns_;
  std::vector<Value> cells_;
};

// One row read in place while a query steps (query_each_view), or a Row
// seen the same way: the cells by position, none copied.
class RowView {
 public:
  RowView(const Row& row) : row_(&row), size_(row.size()) {}  // NOLINT: implicit on purpose
  std::size_t size() const { return size_; }
  // The cell at `index`; a Null cell when the row has no such column.
  CellView operator[](std::size_t index) const;

 private:
  friend class Connection;
  RowView(sqlite3_stmt* stmt, std::size_t size) : stmt_(stmt), size_(size) {}
  sqlite3_stmt* stmt_ = nullptr;
  const Row* row_ = nullptr;
  std::size_t size_ = 0;
};

struct Rows {
  std::vector<std::string> columns;  // names in the statement's column order
  std::vector<Row> rows;

  bool empty() const { return rows.empty(); }
  std::size_t size() const { return rows.size(); }
  const Row& operator[](std::size_t i) const { return rows[i]; }
  auto begin() const { return rows.begin(); }
  auto end() const { return rows.end(); }
};

// The parts of a connection text that matter here. The password part of the
// programs' connection text is never kept.
struct ConnectionText {
  std::string provider;
  std::filesystem::path data_source;
};

// Parses "key=value;key=value": keys without regard to case or surrounding
// blanks, values trimmed and optionally in "double" or 'single' quotes (so a
// path may hold ";"). A missing or empty data source is an error.
Result<ConnectionText> parse_connection_text(std::string_view text);

// The connection text for a database file, without any password.
std::string make_connection_text(const std::filesystem::path& data_source);

struct Options {
  // How long a statement waits for another connection's lock.
  std::chrono::milliseconds busy_timeout{5000};
  // Create the file (private to its owner) when it does not exist; otherwise a
  // missing file is an error, as with the programs' original engine.
  bool create_if_missing = false;
};

class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens the data source of a connection text (see parse_connection_text).
  static Result<Connection> open(std::string_view connection_text, const Options& options = {});
  // Opens a database file. Creates the tables that are missing; an existing
  // table is left as it is. A file that is not an SQLite database, or an
  // SQLite database that holds none of our tables but other ones, is
  // reported and left untouched. A file without any write bit is opened for
  // reading only: every change to it fails (whoever runs the program). A file
  // in a folder that cannot be written is read as it stands (nobody can
  // write it there: the engine's side files cannot be made), every change
  // failing too.
  static Result<Connection> open_file(const std::filesystem::path& file, const Options& options = {});

  bool is_open() const { return db_ != nullptr; }
  const std::filesystem::path& path() const { return path_; }
  void close();

  // Runs one statement that returns rows. Parameters bind to "?" in order;
  // their number must match the statement's.
  Result<Rows> query(std::string_view sql, const Params& params = {});
  // As query, but hands each row to `each` as it is read and keeps none:
  // a long result is never held whole. Gives the number of rows read; after
  // a failure part of the rows may have been handed over.
  Result<std::int64_t> query_each(std::string_view sql, const Params& params,
                                  const std::function<void(const Row&)>& each);
  // As query_each, but the row is read in place from the statement: no
  // cell is copied unless `each` copies it, and the row (with the texts
  // its cells show) is valid only during the call.
  Result<std::int64_t> query_each_view(std::string_view sql, const Params& params,
                                       const std::function<void(const RowView&)>& each);
  // Runs one statement that changes rows; gives the number of rows changed.
  Result<std::int64_t> execute(std::string_view sql, const Params& params = {});
  // Adds one row, setting the named columns ("AddNew ... Update"); the other
  // columns keep their defaults (an automatic key fills itself). Gives the
  // new row's rowid.
  Result<std::int64_t> append(std::string_view table,
                              const std::vector<std::pair<std::string, Value>>& columns);

 private:
  Connection(sqlite3* db, std::filesystem::path path) : db_(db), path_(std::move(path)) {}
  sqlite3* db_ = nullptr;
  std::filesystem::path path_;
};

// LIKE patterns. The programs' searches put the user's text between two "%"
// and let its own "%" and "_" act as wildcards: like_contains(text). To find a
// text literally, escape it and add the ESCAPE clause:
//   "... where pagename like ? escape '\\'"  with  "%" + like_escape(text) + "%".
std::string like_contains(std::string_view text);
std::string like_escape(std::string_view text);
inline constexpr std::string_view kLikeEscapeChar = "\\";

// Table and column names of testData.db in their declared order.
struct ColumnSpec {
  std::string_view name;
  std::string_view type;  // as declared, e.g. "INTEGER", "TEXT COLLATE NOCASE"
};
struct TableSpec {
  std::string_view name;
  std::vector<ColumnSpec> columns;
};
const std::vector<TableSpec>& schema();

}  // namespace platform::database
