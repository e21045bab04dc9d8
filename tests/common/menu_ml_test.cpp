/*
 * Checks which time settings a show gets when it starts. load_setting_from_db looks up the show's
 * name among the sequences and file presets in the database, loads the preset found into the
 * settings in memory, and falls back to the registry record when there is none or the database
 * cannot be used. It then publishes a copy for the add-in in the registry and the data file; the
 * file's part is written beside the caller, so it must be finished before it is read. ClockStore
 * holds the services, run state and settings these steps share. The presets differ in duration, so
 * the loaded time tells which path was taken.
 */
#include "common/menu_ml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "common/fun_ml.h"
#include "common/iniset.h"
#include "common/zhucebiao.h"
#include "platform/services/fake_services.h"

namespace common {
namespace {

namespace convert = platform::convert;
namespace db = platform::database;

// The columns that tests vary; add_preset fills in the others with fixed values. An empty name
// makes it the default preset.
struct Preset {
  std::string name;
  std::string timeall;
  std::int64_t end_event = 1;
  std::string title = "标题";
  std::string text = "文字";
};
// One step of a sequence. The id is the slide from which the preset applies, so 1 means from the
// start, and an empty file name puts the step in the default sequence.
struct Entry {
  std::int64_t id;
  std::string file;
  std::string preset;
};

// The stored record the clock falls back to: 7 minutes, no time-out action.
constexpr std::string_view kRecordTime = "00:07:00";

// A clock with its registry record and database, and its settings in memory.
struct ClockStore {
  platform::FakeServices s;
  ClockRunState run;
  ClockSettings cur;

  // The record is made to differ from the presets: none of them lasts 7 minutes or carries the
  // title "记录", so a fallback to the record can be recognised.
  ClockStore() {
    auto& reg = s.registry();
    reg.create_key(kHkcu, kVelmora);
    reg_write(reg, kHkcu, kVelmora, "Time_all", std::string(kRecordTime), REG_SZ);
    reg_write(reg, kHkcu, kVelmora, "checkvalue", std::string("11110000011011101111111110"), REG_SZ);
    reg_write(reg, kHkcu, kVelmora, "EndEvent", std::int32_t{2}, REG_DWORD);
    reg_write(reg, kHkcu, kVelmora, "meeting", std::int32_t{1}, REG_DWORD);
    reg_write(reg, kHkcu, kVelmora, "AImode", std::int32_t{0}, REG_DWORD);
    reg_write(reg, kHkcu, kVelmora, "tellShowtittle", std::string("记录"), REG_SZ);
    // The text is empty on purpose: on the failure path it must stay empty, whereas a loaded
    // preset with an empty text gets the program's own.
    reg_write(reg, kHkcu, kVelmora, "tellShowtext", std::string(""), REG_SZ);
  }

  db::Connection connect() {
    auto c = s.open_database(s.connection_text());
    EXPECT_TRUE(c.ok()) << c.message();
    return std::move(c).value();
  }
  void add_preset(const Preset& p, std::int64_t id = 0) {
    auto c = connect();
    // The counter is shared by all stores in the process. An id of 0 takes the next number, 101
    // first, so ids are unique and rise in the order the presets are added.
    static std::int64_t next_id = 100;
    // secondtimer and lastpage hold values that must not be loaded: taking them over would show up
    // as a chain to ignored.pptx at slide 77. Column names such as tiemone have to be written as
    // the table spells them.
    auto r = c.append("clocksetting", {{"ID", id ? id : ++next_id},
                                       {"clockname", p.name},
                                       {"setdate", "2024-01-01"},
                                       {"remark", ""},
                                       {"timeall", p.timeall},
                                       {"tiemone", 60},
                                       {"timetwo", 30},
                                       {"tiemthree", 5},
                                       {"checkvalue", "11110000011011111111111110"},
                                       {"optvalue", "10001"},
                                       {"EndEvent", p.end_event},
                                       {"secondtimer", "ignored.pptx"},
                                       {"lastpage", 77},
                                       {"tellShowPos", 1},
                                       {"tellShowpicture", "图片1.gif"},
                                       {"tellShowtime", 3},
                                       {"tellsoundname", "start.wav\\a\\b\\c\\Stop.wav"},
                                       {"tellprocesstext", "讲课"},
                                       {"tellShowtittle", p.title},
                                       {"tellShowtext", p.text},
                                       {"clockFont", "Trebuchet MS"},
                                       {"Fontselect", "120080"},
                                       {"picturename", "01.gif\\0"},
                                       {"pichigh", 30},
                                       {"startcolor", "16711680"},
                                       {"endcolor", "255"}});
    ASSERT_TRUE(r.ok()) << r.message();
  }
  void add_sequence_entry(const Entry& e) {
    auto r = connect().append("twoclock", {{"ID", e.id}, {"filename", e.file}, {"clockname", e.preset}});
    ASSERT_TRUE(r.ok()) << r.message();
  }
  void add_file_preset(const std::string& file, const std::string& preset) {
    static std::int64_t next_id = 0;
    // The column really is called fliename in this table, while twoclock has filename.
    auto r = connect().append("file_list", {{"ID", ++next_id}, {"fliename", file}, {"clockname", preset}});
    ASSERT_TRUE(r.ok()) << r.message();
  }

  void choose(std::string show) {
    // The lookup takes the show's name from the run state, so it has to be set before the load.
    run.show_name = std::move(show);
    load_setting_from_db(s, run, cur);
  }
  std::string duration() const { return convert::time_text(cur.Time_all); }
  // The copy is written beside the caller's thread.
  std::string copy_ini(std::string_view key) {
    // Without this wait the read could come before the copy is written and see the section of an
    // earlier choice.
    s.beside_writer().finish();
    return ini_access(s, "readpart", kTimeData, "RIRorividez", key, "");
  }
};

// A test can use the fixture's own store directly. The table tests build a new ClockStore for each
// case instead, because rows added for one case would still be there for the next.
struct PresetChoiceTest : testing::Test, ClockStore {};

// The presets that each path of the choice can pick, told apart by duration.
void add_all_presets(ClockStore& t) {
  // "seq" and "file" have action 2 and the others 1, so an EndEvent of 3 can only come from the
  // choice itself, which sets it when a further step follows.
  t.add_preset({"seq", "00:01:00", 2});
  t.add_preset({"seq2", "00:01:30"});
  t.add_preset({"file", "00:02:00", 2});
  t.add_preset({"defseq", "00:03:00"});
  t.add_preset({"", "00:04:00"});  // the default preset
}

TEST_F(PresetChoiceTest, PrecedenceOfTheFourSources) {
  struct Case {
    std::string label;
    // Some rows list the steps out of order, because the id decides and not the order of storing.
    // With 9 stored before 4, the chain goes to slide 4. As no step starts at slide 1, the default
    // preset with 00:04:00 runs until then.
    std::vector<Entry> sequence;
    std::vector<std::pair<std::string, std::string>> file_presets;
    std::string expected_time;
    // Names the file whose sequence goes on. It is empty both when nothing chains and when the
    // default sequence does; the slide tells the two apart.
    std::string chain_file;
    // The slide at which the next step starts, or 0 when nothing follows. For steps 1 and 5 the
    // first is loaded now and this becomes 5.
    std::int16_t chain_slide;
    // 3 means that another step follows. It replaces the preset's own action: "seq" has 2, which
    // is kept when it is the only step and becomes 3 when slide 5 follows.
    std::int16_t end_event;
  } cases[] = {
      {"file sequence wins over everything",
       {{1, "Deck.pptx", "seq"}, {5, "Deck.pptx", "seq2"}, {1, "", "defseq"}, {3, "", "seq2"}},
       {{"Deck.pptx", "file"}}, "00:01:00", "Deck.pptx", 5, 3},
      {"file sequence starting later runs the default preset first",
       {{9, "Deck.pptx", "seq2"}, {4, "Deck.pptx", "seq"}, {1, "", "defseq"}},
       {{"Deck.pptx", "file"}}, "00:04:00", "Deck.pptx", 4, 3},
      {"a single entry keeps its own action",
       {{1, "Deck.pptx", "seq"}, {1, "", "defseq"}, {3, "", "seq2"}}, {}, "00:01:00", "", 0, 2},
      {"file preset wins over the default sequence",
       {{1, "", "defseq"}, {3, "", "seq2"}, {1, "Other.pptx", "seq"}},
       {{"Deck.pptx", "file"}, {"Other.pptx", "seq"}}, "00:02:00", "", 0, 2},
      {"default sequence", {{3, "", "seq2"}, {1, "", "defseq"}}, {{"Other.pptx", "file"}}, "00:03:00", "", 3, 3},
      {"default sequence starting later", {{2, "", "defseq"}}, {}, "00:04:00", "", 2, 3},
      {"nothing for the file: the stored record", {{1, "Other.pptx", "seq"}}, {{"Other.pptx", "file"}},
       std::string(kRecordTime), "", 0, 2},
      {"a sequence entry naming no preset: the stored record, still chaining",
       {{1, "Deck.pptx", "missing"}, {6, "Deck.pptx", "seq"}}, {}, std::string(kRecordTime), "Deck.pptx", 6, 3},
  };
  for (const auto& c : cases) {
    ClockStore t;
    add_all_presets(t);
    for (const auto& e : c.sequence) t.add_sequence_entry(e);
    for (const auto& [file, preset] : c.file_presets) t.add_file_preset(file, preset);
    // Any value other than 1 will do here; the load has to start the numbering of runs afresh.
    t.run.run_id = 7;
    t.choose("Deck.pptx");
    EXPECT_EQ(t.duration(), c.expected_time) << c.label;
    EXPECT_EQ(t.cur.chain_file(), c.chain_file) << c.label;
    EXPECT_EQ(t.cur.chain_slide(), c.chain_slide) << c.label;
    EXPECT_EQ(t.cur.EndEvent, c.end_event) << c.label;
    EXPECT_EQ(t.run.run_id, 1) << c.label;
    // The add-in sees the same choice.
    EXPECT_EQ(t.copy_ini("Time_all"), c.expected_time) << c.label;
    // A show without a chain publishes "0" and an empty file name, not missing keys, so nothing
    // from an earlier show remains.
    EXPECT_EQ(t.copy_ini("lastpage"), std::to_string(c.chain_slide)) << c.label;
    EXPECT_EQ(t.copy_ini("secondtimer"), c.chain_file) << c.label;
    EXPECT_EQ(t.copy_ini("EndEvent"), std::to_string(c.end_event)) << c.label;
  }
}

TEST_F(PresetChoiceTest, PresetRowIsLoadedByColumn) {
  add_preset({"seq", "01:02:03", 4, "", ""});
  add_sequence_entry({1, "Deck.pptx", "seq"});
  // A leftover from before the load, which the preset's 60 has to replace.
  cur.Time_one = 999;
  choose("Deck.pptx");
  EXPECT_EQ(duration(), "01:02:03");
  EXPECT_EQ(cur.Time_one, 60);
  EXPECT_EQ(cur.Time_two, 30);
  EXPECT_EQ(cur.Time_three, 5);
  EXPECT_EQ(cur.checkvalue, "11110000011011111111111110");
  EXPECT_EQ(cur.optvalue, "10001");
  EXPECT_EQ(cur.EndEvent, 0);  // a stored 3 or more is no action
  EXPECT_EQ(cur.tellShowPos, 1);
  EXPECT_EQ(cur.tellsoundname, "start.wav\\a\\b\\c\\Stop.wav");
  EXPECT_EQ(cur.Fontselect, "120080");
  EXPECT_EQ(cur.picturename, "01.gif\\0");
  EXPECT_EQ(cur.pichigh, 30);
  EXPECT_EQ(cur.endcolor, "255");
  EXPECT_EQ(cur.meeting, 1);  // from the registry, not the preset
  // The preset's own sequence columns are not taken.
  EXPECT_EQ(cur.chain_file(), "");
  EXPECT_EQ(cur.chain_slide(), 0);
  // Empty reminder texts get the program's own.
  EXPECT_EQ(cur.tellShowtittle, "Zorvia");
  EXPECT_EQ(cur.tellShowtext, "时间到!");
  // The replacement texts must reach the published copy too, or the add-in would show an empty
  // reminder.
  EXPECT_EQ(copy_ini("tellShowtittle"), "Zorvia");
  EXPECT_EQ(copy_ini("tellShowtext"), "时间到!");
}

TEST_F(PresetChoiceTest, NamesWithQuotesAndPercentMatchExactly) {
  add_preset({"it's 50%", "00:05:00"});
  add_preset({"plain", "00:06:00"});
  // The quote would end a text literal in SQL and the percent sign is a wildcard in a LIKE
  // pattern. Both have to be treated as ordinary characters of the name.
  add_sequence_entry({1, "O'Brien 100%.pptx", "it's 50%"});
  add_file_preset("a%b.pptx", "plain");
  add_file_preset("x' or '1'='1", "plain");

  choose("O'Brien 100%.pptx");
  EXPECT_EQ(duration(), "00:05:00");
  choose("a%b.pptx");
  EXPECT_EQ(duration(), "00:06:00");
  // Near misses that would find a row if names were matched as patterns or pasted into the
  // statement: "O'Brien 1000.pptx" fits "O'Brien 100%.pptx", and "axxb.pptx" fits "a%b.pptx". Each
  // must end at the stored record.
  for (const char* other : {"O'Brien 1000.pptx", "O'Brien 100", "axxb.pptx", "a%", "%", "x", "'", "' or '1'='1"}) {
    choose(other);
    EXPECT_EQ(duration(), kRecordTime) << other;
  }
}

// Presets whose names differ only in letter case: a name picks the preset
// of its exact case, else the first of another case, on every path of the
// choice.
TEST_F(PresetChoiceTest, ANamePicksThePresetOfItsExactCase) {
  struct Case {
    std::string label;
    std::vector<Entry> sequence;
    std::vector<std::string> file_presets;  // of Deck.pptx, in order
    std::string expected_time;
  } cases[] = {
      {"file preset", {}, {"TALK"}, "00:03:00"},
      {"file preset of the middle case", {}, {"talk"}, "00:02:00"},
      {"file preset in a case no preset has", {}, {"tALK"}, "00:01:00"},
      {"the file's first row naming a stored preset", {}, {"missing", "TALK", "Talk"}, "00:03:00"},
      {"file sequence", {{1, "Deck.pptx", "TALK"}, {5, "Deck.pptx", "Talk"}}, {}, "00:03:00"},
      {"default sequence", {{1, "", "TALK"}}, {}, "00:03:00"},
  };
  // The presets are stored as Talk, talk, TALK. "TALK" gives 3 minutes although Talk comes first
  // and matches when case is ignored; "tALK" has no exact match and gets the first, 1 minute. A
  // file row naming no preset is passed over, so "missing", "TALK", "Talk" gives 3 minutes too.
  for (const auto& c : cases) {
    ClockStore t;
    t.add_preset({"Talk", "00:01:00"});
    t.add_preset({"talk", "00:02:00"});
    t.add_preset({"TALK", "00:03:00"});
    for (const auto& e : c.sequence) t.add_sequence_entry(e);
    for (const auto& preset : c.file_presets) t.add_file_preset("Deck.pptx", preset);
    t.choose("Deck.pptx");
    EXPECT_EQ(t.duration(), c.expected_time) << c.label;
    EXPECT_EQ(t.copy_ini("Time_all"), c.expected_time) << c.label;
  }
}

TEST_F(PresetChoiceTest, SequenceCursorIsResetForEachShow) {
  add_all_presets(*this);
  add_sequence_entry({1, "Deck.pptx", "seq"});
  add_sequence_entry({5, "Deck.pptx", "seq2"});
  add_file_preset("Plain.pptx", "file");
  choose("Deck.pptx");
  // The first show must really leave a cursor and a chaining action behind, otherwise the checks
  // on the next show would prove nothing.
  ASSERT_EQ(cur.chain_slide(), 5);
  ASSERT_EQ(cur.EndEvent, 3);

  // The next show has only a preset of its own: nothing chains.
  choose("Plain.pptx");
  EXPECT_EQ(duration(), "00:02:00");
  EXPECT_EQ(cur.chain_file(), "");
  EXPECT_EQ(cur.chain_slide(), 0);
  EXPECT_EQ(cur.EndEvent, 2);
  EXPECT_EQ(copy_ini("lastpage"), "0");
  // In the registry the slide is stored as a number, so the reset has to write 0 there as well as
  // in the file's copy.
  EXPECT_EQ(reg_read(s.registry(), kHkcu, kRIRorividez, "lastpage"), Value(std::int32_t{0}));

  // Nor with nothing stored for the show.
  choose("Deck.pptx");
  choose("Unknown.pptx");
  EXPECT_EQ(cur.chain_file(), "");
  EXPECT_EQ(cur.chain_slide(), 0);
}

TEST_F(PresetChoiceTest, UnusableDatabaseLeavesTheStoredRecordInForce) {
  struct Case {
    std::string label;
    // Damages the store after the sequence steps have been added, so the case starts from a
    // database that has a chain for this show.
    std::function<void(ClockStore&)> spoil;
  } cases[] = {
      {"missing file", [](ClockStore& t) { std::filesystem::remove(t.s.install_file("testData.db")); }},
      {"not a database",
       [](ClockStore& t) {
         std::filesystem::remove(t.s.install_file("testData.db"));
         // The file exists and can be read, but 4096 times the letter x is not a database. This
         // fails at a different point than a missing file.
         ASSERT_TRUE(t.s.files().write_file(t.s.install_file("testData.db"), std::string(4096, 'x')).ok);
       }},
      {"preset row with no time", [](ClockStore& t) { t.add_preset({"seq", "later"}); }},
      {"preset row with an empty number",
       [](ClockStore& t) {
         t.add_preset({"seq", "00:01:00"});
         // The time in this row is good, but one NULL number makes the whole row unusable. The
         // record's 7 minutes are expected, not a mixture with the preset's 1 minute.
         ASSERT_TRUE(t.connect().execute("update clocksetting set pichigh = NULL").ok());
       }},
  };
  for (const auto& c : cases) {
    ClockStore t;
    t.add_sequence_entry({1, "Deck.pptx", "seq"});
    // With a second step a successful load would set the action to 3. The record's 2 shows that
    // the failed one did not.
    t.add_sequence_entry({5, "Deck.pptx", "seq"});
    c.spoil(t);
    t.cur.chain_file() = "Previous.pptx";
    t.cur.chain_slide() = 9;
    t.cur.pichigh = 12;
    t.choose("Deck.pptx");
    EXPECT_EQ(t.duration(), kRecordTime) << c.label;
    EXPECT_EQ(t.cur.EndEvent, 2) << c.label;  // not forced to chain
    EXPECT_EQ(t.cur.tellShowtittle, "记录") << c.label;
    EXPECT_EQ(t.cur.tellShowtext, "") << c.label;  // the failure path adds no texts
    EXPECT_EQ(t.copy_ini("Time_all"), kRecordTime) << c.label;  // still published
    EXPECT_EQ(t.run.run_id, 1) << c.label;
  }
}

TEST_F(PresetChoiceTest, EmergencyModeNeverChainsOrQuitsTheHost) {
  // Emergency mode is on for the whole test. Any action that would chain or act on the host is
  // turned into 1.
  reg_write(s.registry(), kHkcu, kVelmora, "handmode", std::int32_t{1}, REG_DWORD);
  add_all_presets(*this);
  add_sequence_entry({1, "Deck.pptx", "seq"});
  add_sequence_entry({5, "Deck.pptx", "seq2"});
  add_file_preset("Plain.pptx", "file");

  choose("Deck.pptx");
  EXPECT_EQ(cur.EndEvent, 1);
  // The next step is still worked out in emergency mode; only the action changes from 3 to 1.
  EXPECT_EQ(cur.chain_slide(), 5);
  choose("Plain.pptx");  // stored action 2
  EXPECT_EQ(cur.EndEvent, 1);
  std::filesystem::remove(s.install_file("testData.db"));
  choose("Plain.pptx");  // the record's 2, on the failure path
  EXPECT_EQ(cur.EndEvent, 1);

  // With the add-in connected emergency mode does not count.
  reg_write(s.registry(), kHkcu, kVelmora, "dllname", std::string("32"), REG_SZ);
  choose("Plain.pptx");
  EXPECT_EQ(cur.EndEvent, 2);
}

TEST_F(PresetChoiceTest, CopyForTheAddinReplacesTheSectionAndWritesTypedValues) {
  for (bool shell_failing : {false, true}) {
    s.registry().set_shell_failing(shell_failing);
    s.registry().create_key(kHkcu, kRIRorividez);
    // An old key inside the section has to disappear when the copy is written, while the section
    // named other must stay untouched.
    ini_access(s, "write", kTimeData, "RIRorividez", "currentppt", "old.pptx");
    ini_access(s, "write", kTimeData, "other", "keep", "1");
    reg_write(s.registry(), kHkcu, kRIRorividez, "currentppt", std::string("old.pptx"), REG_SZ);

    // The hour is given with one digit, but the copy holds it with two, as 00:25:00. The quote in
    // the file name must arrive unchanged.
    copy_setting_for_addin(s, *convert::time_from_text("0:25:00"), 15, "1111", 3, "题", "文", 12, "Deck's.pptx");
    s.beside_writer().finish();  // the file's copy is written beside

    // Reading the whole section proves that it was replaced and not merged: the eight keys are
    // there and the old currentppt is not.
    EXPECT_EQ(ini_access(s, "readall", kTimeData, "RIRorividez", "", ""),
              "Time_all=00:25:00,Time_three=15,checkvalue=1111,EndEvent=3,tellShowtittle=题,tellShowtext=文,"
              "lastpage=12,secondtimer=Deck's.pptx");
    EXPECT_EQ(ini_access(s, "readpart", kTimeData, "other", "keep", ""), "1");

    struct Expected {
      std::string_view name;
      // The type is checked beside the value because the numbers are stored as REG_DWORD here,
      // while the file holds the same settings as plain text.
      std::int32_t type;
      Value value;
    } expected[] = {
        {"Time_all", REG_SZ, std::string("00:25:00")},  {"Time_three", REG_DWORD, std::int32_t{15}},
        {"checkvalue", REG_SZ, std::string("1111")},     {"EndEvent", REG_DWORD, std::int32_t{3}},
        {"tellShowtittle", REG_SZ, std::string("题")},   {"tellShowtext", REG_SZ, std::string("文")},
        {"lastpage", REG_DWORD, std::int32_t{12}},       {"secondtimer", REG_SZ, std::string("Deck's.pptx")},
        {"currentppt", REG_SZ, std::string("old.pptx")},  // the registry twin stays
    };
    for (const auto& e : expected) {
      platform::registry::RawValue raw;
      ASSERT_EQ(s.registry().query_raw_value(kHkcu, kRIRorividez, e.name, raw), 0) << e.name;
      EXPECT_EQ(raw.type, e.type) << e.name;
      EXPECT_EQ(reg_read(s.registry(), kHkcu, kRIRorividez, e.name), e.value) << e.name;
    }
    // The time text reads back as the same time.
    EXPECT_EQ(convert::time_from_text(value_text(reg_read(s.registry(), kHkcu, kRIRorividez, "Time_all"))),
              convert::time_from_text("00:25:00"));
    // Removes what this pass wrote, so that the pass with the failing shell has to write the time
    // itself to succeed.
    reg_delete(s.registry(), kHkcu, kRIRorividez, "Time_all");
  }
}

}  // namespace
}  // namespace common
