// The per-user store: one SQLite file shared by every program of the user.
// WAL mode lets readers run beside a writer and see each commit at once;
// the busy timeout makes concurrent writers wait instead of failing. One
// connection per store object with prepared statements keeps a read in the
// microseconds; the cache above it (caching_storage.cpp) spares even that
// while nothing changes.
//
// A durable store (the default) syncs the log at every commit
// (synchronous=FULL): what a person saved is on the disk when the call
// returns. A store for run-time values (the clock's, the presentation
// program's) never waits for the disk at a commit: with synchronous=NORMAL a
// commit only appends to the log, and the syncs belong to checkpoints (log,
// then database) and to the first commit after the log starts over (its
// header). SQLite would run both inside the commit that fills the log, on
// the caller's thread, which for the clock is the window thread that must
// show the next second. Here a checkpointer of the store's own, with
// connections of its own on a thread of its own, does both at a moment the
// caller has gone quiet. A process crash loses nothing either way; a power
// cut can lose the run-time commits since the last sync of the log (at most
// about a log's worth, kCheckpointFrames pages), never a durable commit nor
// the consistency of the file. A sync of the log takes every commit before
// it along, whichever connection made it.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/registry/storage.h"
#include "platform/system/system.h"

namespace platform::registry::detail {
namespace {

constexpr int kBusyTimeoutMs = 5000;

// Log pages after which a checkpoint is due (SQLite's own default).
constexpr int kCheckpointFrames = 1000;
// How long the store's user must have made no commit before the log starts
// over: the clock publishes on the ticks of every other second, so it goes
// quiet for most of a second in between.
constexpr std::chrono::milliseconds kQuiet{250};
// A user that never goes quiet for that long still gets its log started
// over after this long (its next commit may then wait for the header's sync).
constexpr std::chrono::seconds kQuietLimit{10};
// Between tries to take the write lock from another process.
constexpr std::chrono::milliseconds kRetry{50};

// Keys are rows named by their folded path; the root key of each root is the
// row with the empty path. Values belong to a key by its folded path.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
  root INTEGER NOT NULL,
  path TEXT NOT NULL,
  parent TEXT NOT NULL,
  name TEXT NOT NULL,
  PRIMARY KEY(root, path)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS vals(
  root INTEGER NOT NULL,
  key TEXT NOT NULL,
  fold TEXT NOT NULL,
  name TEXT NOT NULL,
  type INTEGER NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY(root, key, fold)) WITHOUT ROWID;
INSERT OR IGNORE INTO keys VALUES(2147483648, '', '', ''), (2147483649, '', '', ''),
                                 (2147483650, '', '', '');
)sql";

// The schema version this code writes (PRAGMA user_version). Stores of
// version 0 had an index on (root, parent) alone: SQLite served an ordered
// listing of subkeys by walking the whole root in key order instead, so an
// export of 9,000 keys read about 9,000 x 9,000 rows. The parent index holds
// everything a listing reads, in listing order, so it is always the cheaper
// way. Only indexes change; no row is touched.
constexpr int kSchemaVersion = 1;
constexpr const char* kMigrateTo1 = R"sql(
DROP INDEX IF EXISTS keys_by_parent;
CREATE INDEX IF NOT EXISTS keys_children ON keys(root, parent, path, name);
PRAGMA user_version = 1;
)sql";

class Statement {
 public:
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }

  bool prepare(sqlite3* db, const char* sql) {
    return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) == SQLITE_OK;
  }
  // Resets and binds the parameters in order.
  template <typename... Args>
  Statement& bind(const Args&... args) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    int i = 0;
    (bind_one(++i, args), ...);
    return *this;
  }
  int step() { return sqlite3_step(stmt_); }
  void done() { sqlite3_reset(stmt_); }
  std::string text(int col) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
  }
  std::int32_t int32(int col) const { return sqlite3_column_int(stmt_, col); }
  std::int64_t int64(int col) const { return sqlite3_column_int64(stmt_, col); }

 private:
  void bind_one(int i, Root v) { sqlite3_bind_int64(stmt_, i, static_cast<sqlite3_int64>(v)); }
  void bind_one(int i, std::int32_t v) { sqlite3_bind_int(stmt_, i, v); }
  void bind_one(int i, sqlite3_int64 v) { sqlite3_bind_int64(stmt_, i, v); }
  void bind_one(int i, std::string_view v) {
    sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
  }
  void bind_blob(int i, std::string_view v) {
    sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
  }
  struct Blob {
    std::string_view bytes;
  };
  void bind_one(int i, Blob v) { bind_blob(i, v.bytes); }

  friend class SqliteStorage;
  sqlite3_stmt* stmt_ = nullptr;
};

class SqliteStorage final : public Storage {
 public:
  ~SqliteStorage() override {
    {
      std::lock_guard lock(ck_mutex_);
      ck_stop_ = true;
    }
    ck_wake_.notify_all();
    if (ck_thread_.joinable()) ck_thread_.join();
    sqlite3_close_v2(pin_);
    sqlite3_close_v2(ckpt_);
    for (auto* st : statements_) st->reset();
    sqlite3_close_v2(db_);
  }

  std::string name() const override { return "registry store " + file_.string(); }
  std::string last_error() const override {
    std::lock_guard lock(mutex_);
    return last_error_;
  }

  bool open(const std::filesystem::path& file, std::string& error) {
    file_ = file;
    if (const system::Status made = system::make_private_folders(file.parent_path()); !made) {
      error = made.message;
      return false;
    }
    // Created by us first so that the file (and SQLite's -wal/-shm files,
    // which take its mode) is private to the user.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      error = "cannot open " + file.string() + ": " + std::strerror(errno);
      return false;
    }
    ::close(fd);
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      error = fail_text("cannot open", file);
      return false;
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // Replaces SQLite's own checkpoint at commit (wal_autocheckpoint) with
    // the checkpointer's.
    sqlite3_wal_hook(db_, &SqliteStorage::on_commit, this);
    if (!exec("PRAGMA journal_mode=WAL") || !exec(synchronous(system::Durability::durable)) ||
        !exec("BEGIN IMMEDIATE")) {
      error = fail_text("cannot use", file);
      return false;
    }
    if (!exec(kSchema) || !migrate() || !exec("COMMIT")) {
      error = fail_text("cannot set up", file);
      exec("ROLLBACK");
      return false;
    }
    if (!prepare_all()) {
      error = fail_text("cannot prepare statements on", file);
      return false;
    }
    return true;
  }

  StoreStatus key_exists(Root root, const KeyPath& key) override {
    std::lock_guard lock(mutex_);
    return exists_locked(root, key.folded);
  }

  StoreStatus create_key(Root root, const KeyPath& key) override {
    return change([&] {
      StoreStatus s = exists_locked(root, key.folded);
      if (s != StoreStatus::key_missing) return s;
      if (!exec("BEGIN IMMEDIATE")) return StoreStatus::io_error;
      if (!create_chain_locked(root, key)) return rollback();
      return commit();
    });
  }

  StoreStatus get_value(Root root, const KeyPath& key, std::string_view folded_name,
                        RawValue& out) override {
    std::lock_guard lock(mutex_);
    Statement& q = *get_value_;
    q.bind(root, std::string_view(key.folded), folded_name);
    const int rc = q.step();
    if (rc == SQLITE_ROW) {
      out = RawValue{q.text(0), q.int32(1), q.text(2)};
      q.done();
      return StoreStatus::ok;
    }
    q.done();
    if (rc != SQLITE_DONE) return StoreStatus::io_error;
    StoreStatus s = exists_locked(root, key.folded);
    return s == StoreStatus::ok ? StoreStatus::value_missing : s;
  }

  StoreStatus put_value(Root root, const KeyPath& key, std::string_view folded_name,
                        const RawValue& value, bool create_keys) override {
    return change([&] {
      // One statement writes the value only where the key exists, so a key
      // deleted by another process meanwhile cannot get an orphan value.
      int changed = upsert_locked(root, key, folded_name, value);
      if (changed < 0) return StoreStatus::io_error;
      if (changed > 0) return StoreStatus::ok;
      if (!create_keys) return StoreStatus::key_missing;
      if (!exec("BEGIN IMMEDIATE")) return StoreStatus::io_error;
      if (!create_chain_locked(root, key) || upsert_locked(root, key, folded_name, value) != 1) {
        return rollback();
      }
      return commit();
    });
  }

  StoreStatus put_values(Root root, const KeyPath& key, const std::vector<RawValue>& values,
                         bool create_keys) override {
    return change([&] {
      if (!exec("BEGIN IMMEDIATE")) return StoreStatus::io_error;
      if (create_keys && !create_chain_locked(root, key)) return rollback();
      if (!create_keys) {
        const StoreStatus exists = exists_locked(root, key.folded);
        if (exists != StoreStatus::ok) {
          exec("ROLLBACK");
          return exists;
        }
      }
      for (const RawValue& value : values) {
        const int changed = upsert_locked(root, key, fold(value.name), value);
        if (changed < 0) return rollback();
        if (changed == 0) {
          exec("ROLLBACK");
          return StoreStatus::key_missing;
        }
      }
      return commit();
    });
  }

  StoreStatus change_values_if(Root root, const KeyPath& key, const std::vector<SeenValue>& seen,
                               const std::vector<RawValue>& writes, const std::vector<std::string>& deletes) override {
    return change([&] {
      // The write lock is taken before the values are compared, so nobody
      // can change one between the comparison and the changes.
      if (!exec("BEGIN IMMEDIATE")) return StoreStatus::io_error;
      const StoreStatus exists = exists_locked(root, key.folded);
      if (exists != StoreStatus::ok) {
        exec("ROLLBACK");
        return exists;
      }
      for (const SeenValue& v : seen) {
        Statement& q = *get_value_;
        q.bind(root, std::string_view(v.key ? v.key->folded : key.folded), std::string_view(v.folded_name));
        const int rc = q.step();
        const bool present = rc == SQLITE_ROW;
        const bool same = present ? v.stored && v.stored->type == q.int32(1) && v.stored->data == q.text(2)
                                  : !v.stored;
        q.done();
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return rollback();
        if (!same) {
          exec("ROLLBACK");
          return StoreStatus::value_changed;
        }
      }
      for (const RawValue& value : writes) {
        if (upsert_locked(root, key, fold(value.name), value) != 1) return rollback();
      }
      for (const std::string& name : deletes) {
        Statement& d = *delete_value_;
        d.bind(root, std::string_view(key.folded), std::string_view(name));
        const int rc = d.step();
        d.done();
        if (rc != SQLITE_DONE) return rollback();
      }
      return commit();
    });
  }

  StoreStatus delete_value(Root root, const KeyPath& key, std::string_view folded_name) override {
    return change([&] {
      Statement& d = *delete_value_;
      d.bind(root, std::string_view(key.folded), folded_name);
      const int rc = d.step();
      d.done();
      if (rc != SQLITE_DONE) return StoreStatus::io_error;
      if (sqlite3_changes(db_) > 0) return StoreStatus::ok;
      StoreStatus s = exists_locked(root, key.folded);
      return s == StoreStatus::ok ? StoreStatus::value_missing : s;
    });
  }

  StoreStatus delete_key(Root root, const KeyPath& key) override {
    return change([&] {
      if (key.is_root()) return StoreStatus::has_subkeys;
      if (!exec("BEGIN IMMEDIATE")) return StoreStatus::io_error;
      StoreStatus s = exists_locked(root, key.folded);
      if (s == StoreStatus::ok) s = has_children_locked(root, key.folded);
      if (s != StoreStatus::ok) {
        exec("ROLLBACK");
        return s;
      }
      for (Statement* st : {delete_key_values_.get(), delete_key_.get()}) {
        st->bind(root, std::string_view(key.folded));
        const int rc = st->step();
        st->done();
        if (rc != SQLITE_DONE) return rollback();
      }
      return commit();
    });
  }

  StoreStatus list_subkeys(Root root, const KeyPath& key, std::vector<std::string>& names) override {
    std::lock_guard lock(mutex_);
    return list_locked(root, key, *list_subkeys_, [&](Statement& q) { names.push_back(q.text(0)); });
  }

  StoreStatus subkey_at(Root root, const KeyPath& key, std::uint32_t index,
                        std::string& name) override {
    std::lock_guard lock(mutex_);
    bool found = false;
    StoreStatus s = list_locked(
        root, key, *subkey_at_,
        [&](Statement& q) {
          name = q.text(0);
          found = true;
        },
        static_cast<sqlite3_int64>(index));
    if (s == StoreStatus::ok && !found) return StoreStatus::no_more_items;
    return s;
  }

  StoreStatus list_values(Root root, const KeyPath& key, std::vector<RawValue>& values) override {
    std::lock_guard lock(mutex_);
    return list_locked(root, key, *list_values_, [&](Statement& q) {
      values.push_back(RawValue{q.text(0), q.int32(1), q.text(2)});
    });
  }

  // Waits out any commit under way, then returns SQLite's data version, which
  // moves on every commit of another connection (of this process or any
  // other) and stays put for this connection's own. A commit writes the log
  // only while it holds the write lock and lets the lock go only once readers
  // can see it; taking the lock (and writing nothing) therefore makes every
  // commit whose writes someone has noticed visible to what follows.
  void set_durability(system::Durability durability) override {
    std::lock_guard lock(mutex_);
    durable_ = durability == system::Durability::durable;
    // Set between transactions (every change here ends its own), on this
    // connection alone: the checkpointer's keep SQLite's default, whose checkpoints sync at any setting.
    exec(synchronous(durability));
  }

  std::optional<std::int64_t> settled_version() override {
    std::lock_guard lock(mutex_);
    // While the checkpointer starts the log over it holds the write lock
    // through the header's sync: no other commit can be half done then, and
    // its own changes nothing, so the version stands without waiting.
    const bool locked_by_checkpointer = restarting_;
    // Prepared once: this runs after every change of the store's files.
    // None of the three has parameters, and every use ends reset.
    if (!locked_by_checkpointer) {
      const int begun = begin_write_->step();
      begin_write_->done();
      if (begun != SQLITE_DONE) return std::nullopt;
    }
    std::optional<std::int64_t> version;
    if (data_version_->step() == SQLITE_ROW) version = data_version_->int64(0);
    data_version_->done();
    if (!locked_by_checkpointer) {
      rollback_->step();
      rollback_->done();
    }
    return version;
  }

 private:
  std::string fail_text(const char* what, const std::filesystem::path& file) const {
    return std::string(what) + " registry store " + file.string() + ": " +
           (db_ ? sqlite3_errmsg(db_) : "out of memory");
  }

  // Runs one change under the lock. A durable change syncs the log at its
  // commit; one that added no page to the log (it stored what the store held
  // already, which a run-time commit may have put there unsynced) syncs the
  // log all the same, so what it stored is on the disk too.
  template <class Change>
  StoreStatus change(Change&& run) {
    std::lock_guard lock(mutex_);
    log_grew_ = false;
    last_error_.clear();
    const StoreStatus s = run();
    // A statement that failed on its own (outside a transaction) left its
    // cause with the connection.
    if (s == StoreStatus::io_error && last_error_.empty()) note_error();
    if (s != StoreStatus::ok || !durable_ || log_grew_) return s;
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || log == nullptr ||
        log->pMethods == nullptr) {
      return s;  // no log open: nothing was ever committed through it
    }
    if (log->pMethods->xSync(log, SQLITE_SYNC_NORMAL) == SQLITE_OK) return s;
    last_error_ = "cannot sync the log";
    return StoreStatus::io_error;
  }

  static const char* synchronous(system::Durability durability) {
    return durability == system::Durability::durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL";
  }

  bool exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    note_error();
    return false;
  }
  // Kept before a rollback can replace SQLite's own message: its text and
  // its code, which tells more ("disk I/O error (SQLite error 778)": a
  // write failed).
  void note_error() {
    last_error_ =
        std::string(sqlite3_errmsg(db_)) + " (SQLite error " + std::to_string(sqlite3_extended_errcode(db_)) + ")";
  }

  // Inside the set-up transaction. A store of a later version is used as it
  // is: its tables are the same.
  bool migrate() {
    sqlite3_stmt* q = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &q, nullptr) != SQLITE_OK) return false;
    const bool read = sqlite3_step(q) == SQLITE_ROW;
    const int version = read ? sqlite3_column_int(q, 0) : -1;
    sqlite3_finalize(q);
    if (!read) return false;
    return version >= kSchemaVersion || exec(kMigrateTo1);
  }

  StoreStatus rollback() {
    note_error();
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return StoreStatus::io_error;
  }
  StoreStatus commit() { return exec("COMMIT") ? StoreStatus::ok : rollback(); }

  bool prepare_all() {
    struct Item {
      std::unique_ptr<Statement>* target;
      const char* sql;
    };
    const Item items[] = {
        {&key_exists_, "SELECT 1 FROM keys WHERE root=?1 AND path=?2"},
        // "path>''" leaves out the root key (whose parent is '' as well) and
        // keeps the search a range of the parent index.
        {&has_children_, "SELECT 1 FROM keys WHERE root=?1 AND parent=?2 AND path>'' LIMIT 1"},
        {&insert_key_, "INSERT OR IGNORE INTO keys(root, path, parent, name) VALUES(?1, ?2, ?3, ?4)"},
        {&get_value_, "SELECT name, type, data FROM vals WHERE root=?1 AND key=?2 AND fold=?3"},
        {&upsert_value_,
         "INSERT INTO vals(root, key, fold, name, type, data) "
         "SELECT ?1, ?2, ?3, ?4, ?5, ?6 WHERE EXISTS(SELECT 1 FROM keys WHERE root=?1 AND path=?2) "
         "ON CONFLICT(root, key, fold) DO UPDATE SET type=excluded.type, data=excluded.data"},
        {&delete_value_, "DELETE FROM vals WHERE root=?1 AND key=?2 AND fold=?3"},
        {&delete_key_values_, "DELETE FROM vals WHERE root=?1 AND key=?2"},
        {&delete_key_, "DELETE FROM keys WHERE root=?1 AND path=?2"},
        {&list_subkeys_, "SELECT name FROM keys WHERE root=?1 AND parent=?2 AND path>'' ORDER BY path"},
        {&subkey_at_,
         "SELECT name FROM keys WHERE root=?1 AND parent=?2 AND path>'' ORDER BY path LIMIT 1 OFFSET ?3"},
        {&list_values_, "SELECT name, type, data FROM vals WHERE root=?1 AND key=?2 ORDER BY fold"},
        {&data_version_, "PRAGMA data_version"},
        {&begin_write_, "BEGIN IMMEDIATE"},
        {&rollback_, "ROLLBACK"},
    };
    for (const Item& item : items) {
      auto st = std::make_unique<Statement>();
      if (!st->prepare(db_, item.sql)) return false;
      *item.target = std::move(st);
      statements_.push_back(item.target);
    }
    return true;
  }

  StoreStatus exists_locked(Root root, const std::string& folded) {
    Statement& q = *key_exists_;
    q.bind(root, std::string_view(folded));
    const int rc = q.step();
    q.done();
    if (rc == SQLITE_ROW) return StoreStatus::ok;
    return rc == SQLITE_DONE ? StoreStatus::key_missing : StoreStatus::io_error;
  }

  StoreStatus has_children_locked(Root root, const std::string& folded) {
    Statement& q = *has_children_;
    q.bind(root, std::string_view(folded));
    const int rc = q.step();
    q.done();
    if (rc == SQLITE_ROW) return StoreStatus::has_subkeys;
    return rc == SQLITE_DONE ? StoreStatus::ok : StoreStatus::io_error;
  }

  // Inside a write transaction.
  bool create_chain_locked(Root root, const KeyPath& key) {
    for (std::size_t n = 1; n <= key.names.size(); ++n) {
      KeyPath p = key.prefix(n);
      Statement& ins = *insert_key_;
      ins.bind(root, std::string_view(p.folded), std::string_view(p.parent_folded),
               std::string_view(p.names.back()));
      const int rc = ins.step();
      ins.done();
      if (rc != SQLITE_DONE) return false;
    }
    return true;
  }

  // Rows changed (1), 0 when the key is missing, -1 on failure.
  int upsert_locked(Root root, const KeyPath& key, std::string_view folded_name,
                    const RawValue& value) {
    Statement& up = *upsert_value_;
    up.bind(root, std::string_view(key.folded), folded_name, std::string_view(value.name),
            value.type, Statement::Blob{value.data});
    const int rc = up.step();
    if (rc != SQLITE_DONE) note_error();
    up.done();
    if (rc != SQLITE_DONE) return -1;
    return sqlite3_changes(db_);
  }

  // The rows of `q` for the key, which binds root, folded path and `more`.
  template <typename Row, typename... More>
  StoreStatus list_locked(Root root, const KeyPath& key, Statement& q, Row&& row, More... more) {
    // One read transaction, so the key check and the rows agree.
    if (!exec("BEGIN")) return StoreStatus::io_error;
    StoreStatus s = exists_locked(root, key.folded);
    if (s == StoreStatus::ok) {
      q.bind(root, std::string_view(key.folded), more...);
      int rc;
      while ((rc = q.step()) == SQLITE_ROW) row(q);
      q.done();
      if (rc != SQLITE_DONE) s = StoreStatus::io_error;
    }
    exec("COMMIT");
    return s;
  }

  // The checkpointer. SQLite calls on_commit on the committing thread after
  // every commit of db_ (under mutex_), with the pages the log now holds.
  using Clock = std::chrono::steady_clock;
  static int on_commit(void* self, sqlite3*, const char*, int frames) {
    static_cast<SqliteStorage*>(self)->note_commit(frames);
    return SQLITE_OK;
  }
  void note_commit(int frames) {
    log_grew_ = true;  // under mutex_, as every commit of db_
    std::lock_guard lock(ck_mutex_);
    last_commit_ = Clock::now();
    if (frames < kCheckpointFrames || ck_due_ || ck_stop_) return;
    if (!ck_thread_.joinable()) {
      // Called from inside SQLite: nothing may be thrown through it. Without
      // a thread the log goes on growing until a later commit starts one.
      try {
        ck_thread_ = std::thread([this] { checkpoint_loop(); });
      } catch (const std::system_error&) {
        return;
      }
    }
    ck_due_ = true;
    ck_wake_.notify_all();
  }

  void checkpoint_loop() {
    std::unique_lock lock(ck_mutex_);
    for (;;) {
      ck_wake_.wait(lock, [this] { return ck_due_ || ck_stop_; });
      if (ck_stop_) return;
      ck_due_ = false;
      lock.unlock();
      const bool restarted = checkpoint_cycle();
      lock.lock();
      // Commits while the log was still long asked for a cycle that the
      // restart has made needless.
      if (restarted) ck_due_ = false;
    }
  }

  // Waits until the store's user has made no commit for kQuiet, or until
  // `give_up`. False when the store closes.
  bool wait_quiet(Clock::time_point give_up) {
    std::unique_lock lock(ck_mutex_);
    for (;;) {
      if (ck_stop_) return false;
      const Clock::time_point quiet_at = last_commit_ + kQuiet;
      const Clock::time_point now = Clock::now();
      if (now >= quiet_at || now >= give_up) return true;
      ck_wake_.wait_until(lock, std::min(quiet_at, give_up));
    }
  }
  // False when the store closes.
  bool pause(std::chrono::milliseconds how_long) {
    std::unique_lock lock(ck_mutex_);
    return !ck_wake_.wait_for(lock, how_long, [this] { return ck_stop_; });
  }

  bool open_checkpointer() {
    if (ckpt_) return true;
    for (sqlite3** conn : {&pin_, &ckpt_}) {
      if (sqlite3_open_v2(file_.c_str(), conn, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
          SQLITE_OK) {
        sqlite3_close_v2(pin_);
        sqlite3_close_v2(ckpt_);
        pin_ = ckpt_ = nullptr;
        return false;
      }
    }
    sqlite3_busy_timeout(pin_, kBusyTimeoutMs);
    // ckpt_ takes the write lock only when it is free (no busy timeout) and
    // never checkpoints at its commit; the hook tells whether its commit
    // started the log over (one page in it afterwards).
    sqlite3_wal_hook(
        ckpt_,
        [](void* frames, sqlite3*, const char*, int n) {
          *static_cast<int*>(frames) = n;
          return SQLITE_OK;
        },
        &ckpt_frames_);
    return true;
  }

  static bool exec_on(sqlite3* conn, const char* sql) {
    return sqlite3_exec(conn, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
  }

  // One checkpoint, then the log started over by a commit of ckpt_. The log
  // starts over at the first commit after a checkpoint has copied all of it,
  // and that commit syncs the log's new header; a reader held by pin_ from
  // before the checkpoint until ckpt_ holds the write lock keeps any other
  // commit of this process from being that one. True when the log was
  // started over.
  bool checkpoint_cycle() {
    if (!open_checkpointer()) return false;
    const Clock::time_point give_up = Clock::now() + kQuietLimit;
    if (!wait_quiet(give_up)) return false;
    if (!exec_on(pin_, "BEGIN") || !exec_on(pin_, "SELECT 1 FROM keys LIMIT 1")) {
      exec_on(pin_, "ROLLBACK");
      return false;
    }
    int log = -1;
    int copied = -1;
    const int rc = sqlite3_wal_checkpoint_v2(ckpt_, nullptr, SQLITE_CHECKPOINT_PASSIVE, &log, &copied);
    bool began = false;
    for (;;) {
      {
        std::lock_guard store(mutex_);
        // A log not copied whole does not start over at anyone's commit.
        if (rc == SQLITE_OK && log == copied) began = exec_on(ckpt_, "BEGIN IMMEDIATE");
        restarting_ = began;
        if (began || rc != SQLITE_OK || log != copied || Clock::now() >= give_up) {
          exec_on(pin_, "ROLLBACK");
          break;
        }
      }
      // Another process writes; ours must not start the log over meanwhile.
      if (!pause(kRetry)) {
        exec_on(pin_, "ROLLBACK");
        return false;
      }
    }
    if (!began) return false;
    ckpt_frames_ = -1;
    // A change of nothing that still writes a page: the root key's own name.
    const bool done = exec_on(ckpt_, "UPDATE keys SET name=name WHERE root=2147483648 AND path=''") &&
                      exec_on(ckpt_, "COMMIT");
    if (!done) exec_on(ckpt_, "ROLLBACK");
    {
      std::lock_guard store(mutex_);
      restarting_ = false;
    }
    return done && ckpt_frames_ == 1;
  }

  mutable std::mutex mutex_;
  sqlite3* db_ = nullptr;
  std::filesystem::path file_;
  std::string last_error_;
  std::unique_ptr<Statement> key_exists_, has_children_, insert_key_, get_value_, upsert_value_,
      delete_value_, delete_key_values_, delete_key_, list_subkeys_, subkey_at_, list_values_,
      data_version_, begin_write_, rollback_;
  std::vector<std::unique_ptr<Statement>*> statements_;
  bool restarting_ = false;  // under mutex_
  bool durable_ = true;      // under mutex_
  bool log_grew_ = false;    // under mutex_: the current change committed pages to the log

  // Used by the checkpointer's thread alone.
  sqlite3* pin_ = nullptr;
  sqlite3* ckpt_ = nullptr;
  int ckpt_frames_ = -1;
  // Under ck_mutex_.
  std::mutex ck_mutex_;
  std::condition_variable ck_wake_;
  std::thread ck_thread_;
  bool ck_due_ = false;
  bool ck_stop_ = false;
  Clock::time_point last_commit_{};
};

}  // namespace

std::unique_ptr<Storage> open_sqlite_storage(const std::filesystem::path& file, std::string* error) {
  auto storage = std::make_unique<SqliteStorage>();
  std::string why;
  if (!storage->open(file, why)) {
    if (error) *error = why;
    return nullptr;
  }
  return storage;
}

}  // namespace platform::registry::detail
