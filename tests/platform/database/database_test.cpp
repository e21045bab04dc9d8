/*
 * Runs the database layer against real SQLite files in temporary folders: how connection texts are
 * parsed, which tables and columns exist, how values are bound, read back or refused, and which
 * ErrorKind a failure gives. The fixture's tests open connections on the database of a
 * TempInstallFolder; the file tests make their own files there, some through the plain SQLite
 * interface, to stand for older, damaged or foreign ones. Where a file must stay unchanged, an
 * inner block ends the connection first, so that what closing does to the file is compared too.
 */
#include "platform/database/database.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/database/testing.h"
#include "platform/database/transaction.h"
#include "tests/support/unwritable_folder.h"
#include "tests/support/file_bytes.h"

namespace platform::database {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

std::string read_bytes(const std::filesystem::path& p) {
  return zorvia::test::file_bytes(p);
}

void write_bytes(const std::filesystem::path& p, const std::string& bytes) {
  // Binary mode keeps the bytes as given, and trunc drops the old content, so the file is exactly
  // as long as the new bytes. The stream closes on return, which flushes it before a test opens
  // the file.
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class DatabaseTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests can use the folder
  // without asking again.
  void SetUp() override { ASSERT_TRUE(folder.ok()) << folder.error(); }

  Connection connect(Options options = {}) {
    Result<Connection> c = folder.connect(options);
    // This function returns a value, and ASSERT macros work only in functions returning void, so a
    // failed open is recorded here and the test goes on.
    EXPECT_TRUE(c.ok()) << c.message();
    return std::move(c).value();
  }

  // A member of the fixture, so it outlives the connections that are local to a test body.
  TempInstallFolder folder;
};

// ---- connection text ------------------------------------------------------

struct TextCase {
  const char* text;
  const char* source;  // nullptr: the text is refused
};

// Keys match without letter case and with runs of blanks inside them taken as one, but
// "datasource" without its blank is another key. Blanks around an unquoted value go, those inside
// it stay. Quotes protect a semicolon, and a doubled quote inside them stands for one. Empty parts
// and parts without "=" are skipped. A source that is absent or blank refuses the whole text.
TEST(ConnectionTextTest, ParsesTheDataSourceOnly) {
  const TextCase cases[] = {
      {"provider=Microsoft.jet.OLEDB.4.0;data source=/opt/z/testData.db;"
       "Jet OLEDB:Database Password=738QW961",
       "/opt/z/testData.db"},
      {"PROVIDER=x;DATA SOURCE=/a/b.db", "/a/b.db"},
      {"  Data   Source  =   /a/b c.db  ;provider=x", "/a/b c.db"},
      {"data source=\"/a/semi;colon.db\";Jet OLEDB:Database Password=p", "/a/semi;colon.db"},
      {"data source='/a/it''s.db'", "/a/it's.db"},
      {";;data source=/x.db;;garbage;", "/x.db"},
      {"data source=/中文/测试.db", "/中文/测试.db"},
      {"provider=Microsoft.jet.OLEDB.4.0;Jet OLEDB:Database Password=738QW961", nullptr},
      {"provider=x;data source=;", nullptr},
      {"data source=   ", nullptr},
      {"datasource=/x.db", nullptr},
      {"", nullptr},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text);
    Result<ConnectionText> r = parse_connection_text(c.text);
    if (c.source) {
      ASSERT_TRUE(r.ok()) << r.message();
      EXPECT_EQ(r->data_source, std::filesystem::path(c.source));
    } else {
      EXPECT_EQ(r.kind(), ErrorKind::connection_text);
      // The refused text may carry a password: it never shows in the message.
      EXPECT_THAT(r.message(), Not(HasSubstr("738QW961")));
    }
  }
}

// Paths holding a semicolon or a double quote are the hard ones: written without quoting, the
// first would be cut at the semicolon. The writer must therefore quote in the way the parser
// undoes.
TEST(ConnectionTextTest, MadeTextParsesBackToThePath) {
  for (const char* p : {"/plain/testData.db", "/with;semicolon/a.db", "/quote\"d/a.db",
                        "/sp ace/演示/testData.db"}) {
    Result<ConnectionText> r = parse_connection_text(make_connection_text(p));
    ASSERT_TRUE(r.ok()) << p;
    EXPECT_EQ(r->data_source, std::filesystem::path(p));
  }
}

TEST_F(DatabaseTest, OpensThroughTheProgramsConnectionTextWithItsPassword) {
  // The provider and password parts must not hinder opening: the file named by the data source is
  // what gets opened.
  std::string text = "provider=Microsoft.jet.OLEDB.4.0;data source=" + folder.database().string() +
                     ";Jet OLEDB:Database Password=738QW961";
  Result<Connection> c = Connection::open(text);
  ASSERT_TRUE(c.ok()) << c.message();
  EXPECT_EQ(c->path(), folder.database());
}

// ---- schema ----------------------------------------------------------------

std::vector<std::pair<std::string, std::string>> table_info(Connection& c, std::string_view table) {
  Result<Rows> r = c.query("SELECT name, type FROM pragma_table_info(?) ORDER BY cid",
                           {std::string(table)});
  EXPECT_TRUE(r.ok()) << r.message();
  std::vector<std::pair<std::string, std::string>> out;
  for (const Row& row : r.value()) out.emplace_back(row[0].text(), row[1].text());
  return out;
}

TEST_F(DatabaseTest, TablesHaveTheirColumnsInDeclaredOrder) {
  Connection c = connect();
  EXPECT_THAT(table_info(c, "twoclock"),
              ElementsAre(std::pair<std::string, std::string>{"ID", "INTEGER"},
                          std::pair<std::string, std::string>{"filename", "TEXT"},
                          std::pair<std::string, std::string>{"clockname", "TEXT"},
                          std::pair<std::string, std::string>{"remark", "TEXT"}));
  // Keeps the names and drops the types. The names are compared letter for letter, and spellings
  // such as "fliename" and "tiemone" are the ones the SQL in this file has to use, so correcting
  // one would break its queries.
  auto names = [&](std::string_view t) {
    std::vector<std::string> out;
    for (auto& [n, ty] : table_info(c, t)) out.push_back(n);
    return out;
  };
  EXPECT_THAT(names("file_list"), ElementsAre("ID", "fliename", "clockname", "remark"));
  EXPECT_THAT(names("timesum"), ElementsAre("ID", "set_time", "use_time", "out_time",
                                            "pause_time", "filename", "ID_auto"));
  EXPECT_THAT(names("pagesum"), ElementsAre("ID", "set_time", "use_time", "out_time",
                                            "pause_time", "filename", "ID_auto"));
  EXPECT_THAT(names("page"),
              ElementsAre("id", "pagename", "pageno", "pagealltime", "pageremaintime", "pageclock",
                          "pagecolour", "clocksize", "pagesound", "pagetitle", "pageword",
                          "pagecheck", "pageendevent"));
  EXPECT_THAT(names("clocksetting"),
              ElementsAre("ID", "clockname", "setdate", "remark", "timeall", "tiemone", "timetwo",
                          "tiemthree", "checkvalue", "optvalue", "EndEvent", "secondtimer",
                          "lastpage", "tellShowPos", "tellShowpicture", "tellShowtime",
                          "tellsoundname", "tellprocesstext", "tellShowtittle", "tellShowtext",
                          "clockFont", "Fontselect", "picturename", "pichigh", "startcolor",
                          "endcolor"));
  // `select *` gives the same order, so callers can take cells by position.
  Result<Rows> r = c.query("select * from clocksetting");
  ASSERT_TRUE(r.ok());
  // Positions count from 0, so the last of the 26 columns is 25. Inserting a column before the end
  // would shift the cells of callers that read by position.
  EXPECT_EQ(r->columns.size(), 26u);
  EXPECT_EQ(r->columns[4], "timeall");
  EXPECT_EQ(r->columns[25], "endcolor");
}

TEST_F(DatabaseTest, CodesKeepTheirLeadingZerosAndNumbersSortAsNumbers) {
  Connection c = connect();
  // Fontselect "020080" and checkvalue strings must stay texts; IDs written
  // from text boxes must still order as numbers.
  for (const char* id : {"10", "9", "100"}) {
    // The IDs go in as texts and out of order. Sorted as texts they would come back as 10, 100, 9.
    ASSERT_TRUE(c.append("clocksetting", {{"ID", id},
                                          {"clockname", std::string("p") + id},
                                          {"Fontselect", "020080"},
                                          {"checkvalue", "01110000011011101111111110"}}));
  }
  Result<Rows> r = c.query("select ID, Fontselect, checkvalue from clocksetting order by ID ASC");
  ASSERT_TRUE(r.ok()) << r.message();
  ASSERT_EQ(r->size(), 3u);
  EXPECT_EQ((*r)[0][0].integer(), 9);
  EXPECT_EQ((*r)[1][0].integer(), 10);
  EXPECT_EQ((*r)[2][0].integer(), 100);
  // Taken as a number, this code would lose its first zero and come back as 20080.
  EXPECT_EQ((*r)[0][1].text(), "020080");
  EXPECT_EQ((*r)[0][2].text(), "01110000011011101111111110");
}

TEST_F(DatabaseTest, NamesCompareWithoutLetterCase) {
  Connection c = connect();
  ASSERT_TRUE(c.append("file_list", {{"ID", 1}, {"fliename", "Q3 Report.PPTX"}, {"clockname", "Talk"}}));
  ASSERT_TRUE(c.append("clocksetting", {{"ID", 1}, {"clockname", "Talk"}}));
  // The stored name has capitals and the bound one has none, and the cell is then asked for by a
  // column name in capitals: values and column names are both matched without letter case.
  Result<Rows> r = c.query(
      "select clocksetting.* from clocksetting inner join file_list "
      "on clocksetting.clockname = file_list.clockname where file_list.fliename = ?",
      {"q3 report.pptx"});
  ASSERT_TRUE(r.ok()) << r.message();
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0]["CLOCKNAME"].text(), "Talk");
  // One letter short of the stored name: ignoring case must not turn into matching a beginning.
  Result<Rows> none = c.query("select * from file_list where fliename = ?", {"q3 report.ppt"});
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
}

TEST(DatabaseFileTest, NewFileIsPrivateToItsOwner) {
  TempInstallFolder folder;
  ASSERT_TRUE(folder.ok()) << folder.error();
  const mode_t old = ::umask(0);  // even a permissive umask must not widen it
  std::filesystem::path p = folder.path() / "fresh.db";
  Options o;
  o.create_if_missing = true;
  Result<Connection> c = Connection::open_file(p, o);
  ::umask(old);
  // Checked after the old umask is back: a failed ASSERT leaves the test at once, and the mask
  // belongs to the whole process, so later tests would run with 0.
  ASSERT_TRUE(c.ok()) << c.message();
  // Writing makes the side files; they must be private too.
  ASSERT_TRUE(c->append("timesum", {{"ID", 1}}));
  // The connection is still open here, which keeps the -wal file in place; SQLite removes it when
  // the last connection closes normally. The mask 0777 strips the file type from st_mode, leaving
  // 0600, read and write for the owner.
  for (const auto& f : {p, std::filesystem::path(p.string() + "-wal")}) {
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0) << f;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
  }
}

// The tests run as root here, where the system's own permission check would
// let every write through.
TEST_F(DatabaseTest, AFileWithoutWriteBitsIsReadButNeverWritten) {
  {
    // The connection lives in its own block so that it is closed, and its row merged into the main
    // file, before the size is taken and the write bits go.
    Connection c = connect();
    ASSERT_TRUE(c.append("timesum", {{"ID", 1}, {"filename", "kept.pptx"}}));
  }
  const std::filesystem::path file = folder.path() / "testData.db";
  const auto before = std::filesystem::file_size(file);
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
  Connection c = connect();
  Result<Rows> rows = c.query("select filename from timesum");
  ASSERT_TRUE(rows.ok()) << rows.message();
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0][0].text(), "kept.pptx");
  const auto appended = c.append("timesum", {{"ID", 2}, {"filename", "new.pptx"}});
  EXPECT_FALSE(appended.ok());
  // The word comes from SQLite's own message, while callers are meant to branch on the kind
  // checked next.
  EXPECT_THAT(appended.message(), HasSubstr("readonly"));
  EXPECT_EQ(appended.kind(), ErrorKind::read_only);
  EXPECT_FALSE(c.execute("delete from timesum").ok());
  c.close();
  // Nothing reached the file.
  std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  // Opened anew with the write bit back, so the count comes from the file and not from anything
  // the refused connection held.
  Connection again = connect();
  Result<Rows> after = again.query("select filename from timesum");
  ASSERT_TRUE(after.ok());
  EXPECT_EQ(after->size(), 1u);
  EXPECT_EQ(std::filesystem::file_size(file), before);
}

// The shipped file keeps a write-ahead log, whose side files cannot be
// made in a folder nobody may write: its rows are read all the same, and
// every change is refused as a read-only file's.
TEST_F(DatabaseTest, AFileInAFolderThatCannotBeWrittenIsReadButNeverWritten) {
  {
    Connection c = connect();
    ASSERT_TRUE(c.append("timesum", {{"ID", 1}, {"filename", "kept.pptx"}}));
  }
  const std::filesystem::path file = folder.path() / "testData.db";
  // The whole content is kept, not just the size, since a change inside a page would leave the
  // size as it was.
  const auto before = read_bytes(file);
  zorvia::test::UnwritableFolder frozen(folder.path());
  // Whether a folder can be locked depends on the system and the user running the tests, so the
  // test is skipped there and does not fail.
  if (!frozen.ok()) GTEST_SKIP() << "no folder here can be made unwritable: " << frozen.why();
  {
    Connection c = connect();
    Result<Rows> rows = c.query("select filename from timesum");
    ASSERT_TRUE(rows.ok()) << rows.message();
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0][0].text(), "kept.pptx");
    const auto appended = c.append("timesum", {{"ID", 2}, {"filename", "new.pptx"}});
    EXPECT_FALSE(appended.ok());
    EXPECT_EQ(appended.kind(), ErrorKind::read_only) << appended.message();
    auto t = Transaction::begin(c);
    // The refusal may come at the begin, the delete or the commit. The chain stops at the first
    // step that fails, and the test asks only that it does not succeed to its end.
    EXPECT_FALSE(t.ok() && c.execute("delete from timesum").ok() && t->commit().ok());
  }
  EXPECT_EQ(read_bytes(file), before);
}

// A writer that ended just after a commit leaves its changes in the side log
// (the file itself still holds the older rows). With the folder locked the
// rows read are those of the log, a deleted one gone and an added one there,
// never the older list; the locked folder is left exactly as it was, and
// every change is refused. The log's index is left too, or it is not.
TEST_F(DatabaseTest, AFolderThatCannotBeWrittenIsReadWithItsSideLog) {
  namespace fs = std::filesystem;
  {
    // Both rows reach the main file when this connection closes. They are the older list that the
    // log has to override later.
    Connection c = connect();
    ASSERT_TRUE(c.append("timesum", {{"ID", 1}, {"filename", "kept.pptx"}}));
    ASSERT_TRUE(c.append("timesum", {{"ID", 2}, {"filename", "deleted.pptx"}}));
  }
  const fs::path file = folder.database();
  // One pass copies the log's index and one leaves it out, as the reader must manage with and
  // without it. Each pass has its own folder, so the first pass's files cannot help the second.
  for (const bool with_index : {true, false}) {
    SCOPED_TRACE(with_index ? "with the log's index" : "without the log's index");
    const fs::path locked = folder.path() / (with_index ? "locked-index" : "locked");
    fs::create_directory(locked);
    {
      // The writer's files as its end leaves them: copied while it is open.
      Connection writer = connect();
      ASSERT_TRUE(writer.execute("delete from timesum where ID = 2"));
      ASSERT_TRUE(writer.append("timesum", {{"ID", 3}, {"filename", "added.pptx"}}));
      // The empty suffix is the database file itself; -wal is SQLite's write-ahead log and -shm
      // the index to it.
      std::vector<std::string> sides = {"", "-wal"};
      if (with_index) sides.push_back("-shm");
      for (const std::string& side : sides) fs::copy_file(file.string() + side, locked / ("testData.db" + side));
      // Puts the rows back to IDs 1 and 2 after the copies are taken, because the second pass
      // starts from the same file and repeats the same two changes.
      ASSERT_TRUE(writer.execute("delete from timesum where ID = 3"));
      ASSERT_TRUE(writer.append("timesum", {{"ID", 2}, {"filename", "deleted.pptx"}}));
    }
    // If the log were empty, the changes would already be in the main file, and the rest would
    // pass without the log being read.
    ASSERT_GT(fs::file_size(locked / "testData.db-wal"), 0u);
    std::map<std::string, std::string> before;
    // Mapping each file name to its bytes catches a file that appears or vanishes as well as one
    // that changes, such as an index made while reading.
    for (const auto& entry : fs::directory_iterator(locked)) before[entry.path().filename()] = read_bytes(entry.path());

    zorvia::test::UnwritableFolder frozen(locked);
    if (!frozen.ok()) GTEST_SKIP() << "no folder here can be made unwritable: " << frozen.why();
    {
      Result<Connection> c = Connection::open_file(locked / "testData.db");
      ASSERT_TRUE(c.ok()) << c.message();
      Result<Rows> rows = c->query("select filename from timesum order by ID");
      ASSERT_TRUE(rows.ok()) << rows.message();
      // The count alone proves little, because the older list has two rows as well. It is the name
      // added.pptx in place of deleted.pptx that shows the log was read.
      ASSERT_EQ(rows->size(), 2u);
      EXPECT_EQ((*rows)[0][0].text(), "kept.pptx");
      EXPECT_EQ((*rows)[1][0].text(), "added.pptx");
      const auto appended = c->append("timesum", {{"ID", 4}, {"filename", "new.pptx"}});
      EXPECT_FALSE(appended.ok());
      EXPECT_EQ(appended.kind(), ErrorKind::read_only) << appended.message();
      EXPECT_FALSE(c->execute("delete from timesum").ok());
    }
    std::map<std::string, std::string> after;
    for (const auto& entry : fs::directory_iterator(locked)) after[entry.path().filename()] = read_bytes(entry.path());
    // Compared as a plain truth value, so a failure prints the short message and not the binary
    // content of the files.
    EXPECT_TRUE(after == before) << "the locked folder changed";
  }
}

TEST(DatabaseFileTest, MissingFileIsAnErrorAndNotCreatedUnlessAsked) {
  TempInstallFolder folder;
  ASSERT_TRUE(folder.ok());
  std::filesystem::path p = folder.path() / "absent.db";
  // No options are given, so creating is off by default. SQLite's plain open would make an empty
  // file here, which is why the absence is checked afterwards.
  Result<Connection> c = Connection::open_file(p);
  EXPECT_EQ(c.kind(), ErrorKind::missing_file);
  EXPECT_FALSE(std::filesystem::exists(p));
}

TEST(DatabaseFileTest, ExistingTablesAreLeftAsTheyAreAndMissingOnesAdded) {
  TempInstallFolder folder;
  ASSERT_TRUE(folder.ok());
  std::filesystem::path p = folder.path() / "old.db";
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(p.c_str(), &raw), SQLITE_OK);
  // An older timesum with two of its columns and one row. The open that follows must not rebuild
  // it to the present seven columns.
  ASSERT_EQ(sqlite3_exec(raw,
                         "CREATE TABLE timesum (ID INTEGER, filename TEXT);"
                         "INSERT INTO timesum VALUES (7, 'kept.pptx');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);

  Result<Connection> c = Connection::open_file(p);
  ASSERT_TRUE(c.ok()) << c.message();
  Result<Rows> r = c->query("select * from timesum");
  ASSERT_TRUE(r.ok());
  // The old table keeps its two columns, so code reading cells by position cannot count on the
  // full layout in such a file.
  EXPECT_THAT(r->columns, ElementsAre("ID", "filename"));
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0][1].text(), "kept.pptx");
  // These tables were not in the file before, so a query that works shows that opening added them.
  EXPECT_TRUE(c->query("select * from pagesum").ok());
  EXPECT_TRUE(c->query("select * from clocksetting").ok());
}

TEST(DatabaseFileTest, CorruptOrForeignFilesAreReportedAndLeftUnchanged) {
  TempInstallFolder folder;
  ASSERT_TRUE(folder.ok());

  std::filesystem::path junk = folder.path() / "junk.db";
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 rng(42);
  std::string bytes(8192, '\0');
  for (char& b : bytes) b = static_cast<char>(rng());
  write_bytes(junk, bytes);

  std::filesystem::path text = folder.path() / "notes.db";
  write_bytes(text, "[Configs]\r\nkey=value\r\n");

  // A damaged SQLite file: a valid header over garbage pages.
  std::filesystem::path damaged = folder.path() / "damaged.db";
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(damaged.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE t (x); INSERT INTO t VALUES (1);", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    std::string d = read_bytes(damaged);
    ASSERT_GT(d.size(), 200u);
    // The header of an SQLite file is its first 100 bytes. Keeping them and overwriting the rest
    // makes a file that looks right at the start and fails once its pages are read.
    for (std::size_t i = 100; i < d.size(); ++i) d[i] = static_cast<char>(rng());
    write_bytes(damaged, d);
  }

  std::filesystem::path foreign = folder.path() / "foreign.db";
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(foreign.c_str(), &raw), SQLITE_OK);
    // A sound database, but with no table of this program. The old file in the test before this
    // one had timesum and was accepted, so it takes more than being SQLite to be opened.
    ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE contacts (name TEXT); INSERT INTO contacts VALUES ('x');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
  }

  const struct {
    std::filesystem::path file;
    ErrorKind kind;
  } cases[] = {{junk, ErrorKind::not_a_database},
               {text, ErrorKind::not_a_database},
               {damaged, ErrorKind::not_a_database},
               {foreign, ErrorKind::foreign_database}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.string());
    const std::string before = read_bytes(c.file);
    // Permission to create covers a missing file only: with it on, the file that is there must be
    // refused with the same kind and kept.
    for (bool create : {false, true}) {
      Options o;
      o.create_if_missing = create;
      Result<Connection> conn = Connection::open_file(c.file, o);
      EXPECT_EQ(conn.kind(), c.kind) << conn.message();
      // The arrow works on the failed Result here and reaches a connection that is not open.
      EXPECT_FALSE(conn->is_open());
    }
    EXPECT_EQ(read_bytes(c.file), before);
    // No log beside the file means that the refusal came before any attempt to write.
    EXPECT_FALSE(std::filesystem::exists(c.file.string() + "-wal"));
  }
}

// ---- names, parameters, errors ---------------------------------------------

TEST_F(DatabaseTest, AwkwardNamesAreStoredAndFoundExactly) {
  Connection c = connect();
  // Several names come in pairs that a loose comparison would mix up: "50%_off" with "50xxoff",
  // and "a_b" with "axb". The last one would end the statement and drop the table if names were
  // pasted into the SQL.
  const std::vector<std::string> names = {"it's.pptx",     "50%_off.pptx",   "50xxoff.pptx",
                                          "a_b.pptx",      "axb.pptx",       "路演 \"终稿\".pptx",
                                          "back\\slash.ppt", "x'; drop table page; --"};
  int id = 0;
  for (const std::string& n : names) {
    ASSERT_TRUE(c.append("page", {{"id", ++id}, {"pagename", n}, {"pageno", 1}})) << n;
  }
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    // Plain equality on bound values, so quotes, backslashes and wildcards have no meaning here
    // and each name finds exactly its own row.
    Result<Rows> r = c.query("select pagename from page where pagename = ? and pageno = ?", {n, 1});
    ASSERT_TRUE(r.ok()) << r.message();
    ASSERT_EQ(r->size(), 1u);
    EXPECT_EQ((*r)[0][0].text(), n);
  }

  // Literal search: the user's "%" and "_" match only themselves.
  auto literal = [&](std::string_view text) {
    // Escaping comes first and the wrapping for "anywhere in the name" second; the other way round
    // would escape the wrapping's own wildcards. The ESCAPE clause must name the backslash that
    // like_escape puts in. Unescaped, "%_" would match any name with at least one character.
    Result<Rows> r = c.query("select pagename from page where pagename like ? escape '\\' "
                             "order by pagename",
                             {like_contains(like_escape(text))});
    EXPECT_TRUE(r.ok()) << r.message();
    std::vector<std::string> out;
    for (const Row& row : r.value()) out.push_back(row[0].text());
    return out;
  };
  EXPECT_THAT(literal("%_"), ElementsAre("50%_off.pptx"));
  EXPECT_THAT(literal("a_b"), ElementsAre("a_b.pptx"));
  EXPECT_THAT(literal("\\"), ElementsAre("back\\slash.ppt"));
  EXPECT_THAT(literal("终稿"), ElementsAre("路演 \"终稿\".pptx"));
  // LIKE in SQLite ignores the case of ASCII letters, so the capitals still find the name.
  EXPECT_THAT(literal("IT'S"), ElementsAre("it's.pptx"));

  // The editors' search lets the text's own wildcards act.
  Result<Rows> wild = c.query("select pagename from page where pagename like ? order by pagename",
                              {like_contains("a_b")});
  ASSERT_TRUE(wild.ok());
  ASSERT_EQ(wild->size(), 2u);
  EXPECT_EQ((*wild)[0][0].text(), "a_b.pptx");
  EXPECT_EQ((*wild)[1][0].text(), "axb.pptx");

  // Nothing was dropped by the name that looks like SQL.
  Result<Rows> all = c.query("select count(*) from page");
  ASSERT_TRUE(all.ok());
  EXPECT_EQ((*all)[0][0].integer(), static_cast<std::int64_t>(names.size()));
}

// Covers too few and too many parameters, unknown names, the "delete *" form that SQLite does not
// know, a second statement after the first, and a blank text. A second statement is refused as a
// whole, so the delete behind "select 1" does not run.
TEST_F(DatabaseTest, MistakesInStatementsAreReported) {
  Connection c = connect();
  const struct {
    const char* sql;
    Params params;
    ErrorKind kind;
  } cases[] = {
      {"select * from page where pagename = ? and pageno = ?", {"a.pptx"}, ErrorKind::parameters},
      {"select * from page where pagename = ?", {"a.pptx", 2}, ErrorKind::parameters},
      {"select * from page", {"extra"}, ErrorKind::parameters},
      {"select nosuchcolumn from page", {}, ErrorKind::sql},
      {"select * from nosuchtable", {}, ErrorKind::sql},
      {"delete * from timesum where ID_auto = 1", {}, ErrorKind::sql},
      {"select 1; delete from page", {}, ErrorKind::sql},
      {"   ", {}, ErrorKind::sql},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.sql);
    // The same text goes through query, execute and query_each, which must agree on the kind of
    // error, whichever of them a caller picks.
    Result<Rows> q = c.query(k.sql, k.params);
    EXPECT_EQ(q.kind(), k.kind);
    EXPECT_FALSE(q.message().empty());
    Result<std::int64_t> e = c.execute(k.sql, k.params);
    EXPECT_EQ(e.kind(), k.kind);
    int handed = 0;
    EXPECT_EQ(c.query_each(k.sql, k.params, [&](const Row&) { ++handed; }).kind(), k.kind);
    // A refused statement must not hand over any row before its error is returned.
    EXPECT_EQ(handed, 0);
  }
  Result<std::int64_t> bad = c.append("timesum", {{"ID", 1}, {"no_such_column", "x"}});
  EXPECT_EQ(bad.kind(), ErrorKind::sql);
  EXPECT_EQ(c.append("no_such_table", {{"ID", 1}}).kind(), ErrorKind::sql);

  c.close();
  // After close a call answers with its own kind, so a caller can tell a closed connection from a
  // faulty statement.
  EXPECT_EQ(c.query("select 1").kind(), ErrorKind::closed);
}

TEST_F(DatabaseTest, AppendFillsTheAutomaticKeyAndExecuteCountsRows) {
  Connection c = connect();
  Result<std::int64_t> first = c.append("timesum", {{"ID", 1},
                                                    {"set_time", "00:15:00"},
                                                    {"use_time", "00:00:02"},
                                                    {"out_time", "00:00:00"},
                                                    {"pause_time", "00:00:02"},
                                                    {"filename", "talk.pptx"}});
  ASSERT_TRUE(first.ok()) << first.message();
  Result<std::int64_t> second = c.append("timesum", {{"ID", 5}, {"filename", "talk.pptx"}});
  ASSERT_TRUE(second.ok());
  // The returned value is the automatic key, not the ID given: the IDs are 1 and 5, while the key
  // just has to grow. Column 6, ID_auto, is compared with it below.
  EXPECT_GT(second.value(), first.value());

  Result<Rows> r = c.query("select * from timesum order by ID_auto ASC");
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ((*r)[0][6].integer(), first.value());
  EXPECT_EQ((*r)[0][1].text(), "00:15:00");
  // A column left out of the append is Null, yet reads as an empty text. Callers that must tell
  // the two apart need is_null.
  EXPECT_TRUE((*r)[1][1].is_null());
  EXPECT_EQ((*r)[1][1].text(), "");

  // Deleted keys are not handed out again: the statistics list deletes by key.
  ASSERT_EQ(c.execute("delete from timesum where ID_auto = ?", {second.value()}).value(), 1);
  Result<std::int64_t> third = c.append("timesum", {{"ID", 2}});
  ASSERT_TRUE(third.ok());
  EXPECT_GT(third.value(), second.value());
  // IDs 1 and 2 are left, as the row with ID 5 is gone, so the update counts two rows.
  EXPECT_EQ(c.execute("update timesum set filename = ? where ID > ?", {"x", 0}).value(), 2);
}

TEST_F(DatabaseTest, LenOfJetCountsCharactersAndSkipsNull) {
  Connection c = connect();
  ASSERT_TRUE(c.append("twoclock", {{"ID", 1}, {"filename", ""}, {"clockname", "all"}}));
  ASSERT_TRUE(c.append("twoclock", {{"ID", 2}, {"filename", nullptr}, {"clockname", "null"}}));
  ASSERT_TRUE(c.append("twoclock", {{"ID", 3}, {"filename", "演示.ppt"}, {"clockname", "cn"}}));
  Result<Rows> r =
      c.query("select * from twoclock  where len(filename)=0     order by filename ASC, ID ASC");
  // SQLite has no len of its own, so the connection has to supply it for statements written for
  // Jet. The length of a Null is not 0, which leaves row 2 out and row 1 as the single match.
  ASSERT_TRUE(r.ok()) << r.message();
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0]["clockname"].text(), "all");
  Result<Rows> n = c.query("select len(filename) from twoclock where ID = 3");
  ASSERT_TRUE(n.ok());
  // Two Chinese characters and the four of ".ppt" make 6; counted in bytes of UTF-8 it would be
  // 10.
  EXPECT_EQ((*n)[0][0].integer(), 6);
}

TEST_F(DatabaseTest, LockedDatabaseReportsBusyAfterTheTimeout) {
  Connection holder = connect();
  // Takes the write lock at once and keeps it until COMMIT, so the waiter meets it however the two
  // calls are timed.
  ASSERT_TRUE(holder.execute("BEGIN EXCLUSIVE").ok());
  ASSERT_TRUE(holder.append("timesum", {{"ID", 1}}).ok());

  Options quick;
  // A short wait keeps the test quick: the lock is not released while the waiter waits, so a
  // longer one could not change the result.
  quick.busy_timeout = std::chrono::milliseconds(50);
  // Opening must succeed while the lock is held; it is the write that reports busy.
  Connection waiter = connect(quick);
  Result<std::int64_t> r = waiter.append("timesum", {{"ID", 2}});
  EXPECT_EQ(r.kind(), ErrorKind::busy) << r.message();

  ASSERT_TRUE(holder.execute("COMMIT").ok());
  // The same connection works again once the lock is gone, so busy is a passing state and the
  // caller may simply try again.
  EXPECT_TRUE(waiter.append("timesum", {{"ID", 2}}).ok());
  Result<Rows> rows = waiter.query("select ID from timesum order by ID");
  ASSERT_TRUE(rows.ok());
  EXPECT_EQ(rows->size(), 2u);
}

TEST_F(DatabaseTest, ConcurrentAppendsLoseNothing) {
  constexpr int kWriters = 4;
  constexpr int kRowsEach = 40;
  // Counted across the threads and checked after the joins, as an ASSERT inside a thread would
  // leave only that thread's function.
  std::atomic<int> failures{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    // The number w is copied, since the loop changes it while the thread runs. The rest is taken
    // by reference and outlives the threads because they are joined below.
    writers.emplace_back([&, w] {
      for (int i = 0; i < kRowsEach; ++i) {
        // One connection per record, as the programs do.
        Result<Connection> c = folder.connect();
        std::string writer = "w";
        writer += std::to_string(w);
        // A failed open is tested first, so append is not called on it. The pair of ID and
        // use_time is unique to each record, which is what the check at the end relies on.
        if (!c || !c->append("timesum", {{"ID", w}, {"filename", writer},
                                         {"use_time", std::to_string(i)}})) {
          ++failures;
        }
      }
    });
  }
  for (auto& t : writers) t.join();
  EXPECT_EQ(failures.load(), 0);

  Connection c = connect();
  Result<Rows> r = c.query("select ID, use_time, ID_auto from timesum");
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r->size(), static_cast<std::size_t>(kWriters * kRowsEach));
  std::set<std::pair<std::int64_t, std::string>> seen;
  std::set<std::int64_t> keys;
  for (const Row& row : r.value()) {
    seen.emplace(*row[0].integer(), row[1].text());
    keys.insert(*row[2].integer());
  }
  // 4 writers with 40 rows each make 160. As many distinct pairs means that no record was lost or
  // stored twice, and as many distinct keys that no two connections were given the same one.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWriters * kRowsEach));
  EXPECT_EQ(keys.size(), static_cast<std::size_t>(kWriters * kRowsEach));
}

// ---- cells -----------------------------------------------------------------

TEST(ValueTest, ReadsCellsAsTextAndNumbers) {
  const struct {
    Value v;
    std::string text;
    std::optional<double> number;
    std::optional<std::int64_t> integer;
  } cases[] = {
      {Value(), "", std::nullopt, std::nullopt},
      {Value(42), "42", 42.0, 42},
      {Value(-7LL), "-7", -7.0, -7},
      {Value(2.0), "2", 2.0, 2},
      {Value(2.5), "2.5", 2.5, std::nullopt},
      {Value("120"), "120", 120.0, 120},
      {Value(" 60 "), " 60 ", 60.0, 60},
      {Value("3.0"), "3.0", 3.0, 3},
      {Value("00:15:00"), "00:15:00", std::nullopt, std::nullopt},
      {Value("12abc"), "12abc", std::nullopt, std::nullopt},
      {Value(""), "", std::nullopt, std::nullopt},
      {Value("时间到!"), "时间到!", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.v.text(), c.text);
    EXPECT_EQ(c.v.number(), c.number);
    EXPECT_EQ(c.v.integer(), c.integer);
  }
}

TEST_F(DatabaseTest, QueryEachHandsOverTheRowsOfQueryInOrder) {
  Connection c = connect();
  // Appended out of order, so the sorted result cannot come from the order of insertion. The
  // filter ID > 1 leaves 3 and 4.
  for (int id : {4, 1, 3}) ASSERT_TRUE(c.append("pagesum", {{"ID", id}, {"filename", "f" + std::to_string(id)}}));
  const std::string sql = "select * from pagesum where ID > ? order by ID ASC";
  Result<Rows> all = c.query(sql, {1});
  ASSERT_TRUE(all.ok());
  std::vector<std::vector<Value>> handed;
  Result<std::int64_t> n = c.query_each(sql, {1}, [&](const Row& row) {
    EXPECT_EQ(row["filename"], row[5]);  // cells by name as in query's rows
    // The cells are copied out, because the comparison comes after the call has ended and the row
    // handed over need not last that long.
    handed.push_back(row.cells());
  });
  ASSERT_TRUE(n.ok()) << n.message();
  EXPECT_EQ(n.value(), 2);
  ASSERT_EQ(handed.size(), all->size());
  for (std::size_t i = 0; i < handed.size(); ++i) EXPECT_EQ(handed[i], (*all)[i].cells());
  EXPECT_EQ(handed[0][5].text(), "f3");
  // No matching row is a success with the count 0, and the callback is not run.
  EXPECT_EQ(c.query_each("select * from pagesum where ID > 9", {}, [](const Row&) { FAIL(); }).value(), 0);
}

TEST_F(DatabaseTest, RowsGiveCellsByPositionAndByName) {
  Connection c = connect();
  ASSERT_TRUE(c.append("pagesum", {{"ID", 3}, {"set_time", "00:01:00"}, {"filename", "a.pptx"}}));
  Result<Rows> r = c.query("select * from pagesum");
  ASSERT_TRUE(r.ok());
  const Row& row = (*r)[0];
  EXPECT_EQ(row.size(), 7u);
  EXPECT_EQ(row[0].integer(), 3);
  EXPECT_EQ(row["FILENAME"].text(), "a.pptx");
  EXPECT_EQ(row.find("Set_Time")->text(), "00:01:00");
  // The lookups differ when nothing is there: find and at give a null pointer, which must be
  // tested, while the square brackets give a Null value that can be read as it is. Index 7 is one
  // past the last of the seven cells.
  EXPECT_EQ(row.find("missing"), nullptr);
  EXPECT_EQ(row.at(7), nullptr);
  EXPECT_TRUE(row[99].is_null());
  EXPECT_EQ(row[1].type(), Value::Type::text);
  EXPECT_EQ(row[0].type(), Value::Type::integer);
}

}  // namespace
}  // namespace platform::database

// ---- number columns and transactions --------------------------------------

namespace platform::database {
namespace {

struct NumberCase {
  // Handed over as a Value, so that texts, whole numbers and fractions take the same path into the
  // ID column.
  Value given;
  std::optional<std::int64_t> stored;  // nothing: refused as a constraint
};

// The column turns a text that is a whole number into an integer, blanks and leading zeros
// included, and 3.0 into 3. What is still not an integer after that is refused: 3.5 stays a
// fraction, and "" and "x" stay texts.
TEST_F(DatabaseTest, NumberColumnsStoreWholeNumbersAndRefuseOtherTexts) {
  const NumberCase cases[] = {
      {Value(7), 7},           {Value("12"), 12},     {Value(" 12 "), 12}, {Value("007"), 7},
      {Value("-3"), -3},       {Value(3.0), 3},       {Value(""), std::nullopt},
      {Value(" "), std::nullopt}, {Value("x"), std::nullopt}, {Value("3.5"), std::nullopt},
      {Value(3.5), std::nullopt}, {Value("1-3"), std::nullopt}, {Value("七"), std::nullopt},
  };
  Connection c = connect();
  for (const NumberCase& k : cases) {
    SCOPED_TRACE("given " + k.given.text());
    // Emptied on each turn, so that the row found below, or its absence, belongs to the present
    // case alone.
    ASSERT_TRUE(c.execute("delete from twoclock").ok());
    Result<std::int64_t> r =
        c.append("twoclock", {{"ID", k.given}, {"filename", "a.pptx"}, {"clockname", "n"}, {"remark", ""}});
    Result<Rows> rows = c.query("select ID, typeof(ID) from twoclock");
    ASSERT_TRUE(rows.ok());
    if (k.stored) {
      ASSERT_TRUE(r.ok()) << r.message();
      ASSERT_EQ(rows->size(), 1u);
      EXPECT_EQ((*rows)[0][0].integer(), k.stored);
      // SQLite can hold another type in an INTEGER column, so the stored type is asked for and not
      // just the value.
      EXPECT_EQ((*rows)[0][1].text(), "integer");
    } else {
      EXPECT_EQ(r.kind(), ErrorKind::constraint);
      EXPECT_TRUE(rows->empty());
    }
  }
  // Updates are held to the same rule, and a Null stays allowed.
  ASSERT_TRUE(c.append("page", {{"pagename", "d.pptx"}, {"pageno", 3}}).ok());
  EXPECT_EQ(c.execute("update page set pageno = ? where pagename = ?", {"", "d.pptx"}).kind(),
            ErrorKind::constraint);
  EXPECT_EQ(c.execute("update page set pagecolour = 'red'").kind(), ErrorKind::constraint);
  // The text ' 4 ' inside the statement is converted just like a bound one, so the rule does not
  // depend on how the value arrives.
  EXPECT_TRUE(c.execute("update page set pageno = ' 4 ', pagecolour = null").ok());
  Result<Rows> page = c.query("select pageno from page");
  ASSERT_TRUE(page.ok());
  EXPECT_EQ((*page)[0][0].integer(), 4);
  // Text columns keep any text.
  EXPECT_TRUE(c.execute("update page set clocksize = 'x'").ok());
}

TEST(DatabaseFileTest, AnOlderFileGetsTheNumberRuleOnItsOwnColumns) {
  TempInstallFolder folder;
  ASSERT_TRUE(folder.ok());
  std::filesystem::path p = folder.path() / "old.db";
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(p.c_str(), &raw), SQLITE_OK);
  // The table lacks clockname and remark, so the rule must be put on the columns that are there
  // and not on those a new file would have.
  ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE twoclock (ID INTEGER, filename TEXT);", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);

  Result<Connection> c = Connection::open_file(p);
  ASSERT_TRUE(c.ok()) << c.message();
  EXPECT_EQ(c->append("twoclock", {{"ID", ""}, {"filename", "a"}}).kind(), ErrorKind::constraint);
  EXPECT_TRUE(c->append("twoclock", {{"ID", "5"}, {"filename", "a"}}).ok());
  c->close();
  // A second open finds the rule in place and adds nothing twice.
  Result<Connection> again = Connection::open_file(p);
  ASSERT_TRUE(again.ok()) << again.message();
  Result<Rows> t = again->query("select count(*) from sqlite_master where type = 'trigger'");
  ASSERT_TRUE(t.ok());
  // Two triggers for each table in schema(), counted after the second open. If opening added them
  // again, the count would be higher.
  EXPECT_EQ((*t)[0][0].integer(), 2 * static_cast<std::int64_t>(schema().size()));
}

TEST_F(DatabaseTest, TransactionIsAllOrNothing) {
  Connection c = connect();
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(c.append("file_list", {{"ID", i}, {"fliename", "f" + std::to_string(i)}}).ok());
  }
  // Sorted by the name, which the updates leave alone, so the list always stands for f1, f2, f3
  // and shows which row has which ID.
  auto ids = [&] {
    std::vector<std::int64_t> out;
    Result<Rows> rows = c.query("select ID from file_list order by fliename");
    for (const Row& r : *rows) out.push_back(*r[0].integer());
    return out;
  };
  {
    Result<Transaction> t = Transaction::begin(c);
    ASSERT_TRUE(t.ok()) << t.message();
    ASSERT_TRUE(c.execute("update file_list set ID = 9 where fliename = 'f1'").ok());
    // This statement fails by itself with the transaction still unfinished; the caller decides by
    // committing or by letting t go.
    EXPECT_EQ(c.execute("update file_list set ID = '' where fliename = 'f2'").kind(), ErrorKind::constraint);
    // Goes without commit: the first update is undone too.
  }
  // Read after the block, when t is gone. Had the first update survived, the list would begin with
  // 9.
  EXPECT_THAT(ids(), ElementsAre(1, 2, 3));
  {
    Result<Transaction> t = Transaction::begin(c);
    ASSERT_TRUE(t.ok());
    // For a moment f1 and f3 both have ID 3, which is accepted, so a swap needs no spare number in
    // between.
    ASSERT_TRUE(c.execute("update file_list set ID = 3 where fliename = 'f1'").ok());
    ASSERT_TRUE(c.execute("update file_list set ID = 1 where fliename = 'f3'").ok());
    ASSERT_TRUE(t->commit().ok());
    // A finished transaction cannot be committed twice: the second call reports closed and changes
    // nothing, as the list below shows.
    EXPECT_EQ(t->commit().kind(), ErrorKind::closed);
  }
  EXPECT_THAT(ids(), ElementsAre(3, 2, 1));
}

}  // namespace
}  // namespace platform::database
