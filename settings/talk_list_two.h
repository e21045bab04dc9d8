#pragma once
// The page "名单抽签": draws a speaking order from an imported name list.
// Each draw takes one name not drawn yet and an order number not given
// yet; the results go back into an imported CSV file, or into a new
// workbook beside an imported workbook.

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/forms/forms.h"
#include "platform/services/services.h"
#include "platform/spreadsheet/export.h"
#include "platform/spreadsheet/import.h"
#include "settings/talk_draw.h"

namespace settings {

class Frm_set_center;

// One result: the name and its order number as text.
struct DrawResult {
  std::string name;
  std::string number;
};

// The results as a sheet: "抽签人", "顺序号", then a row per result (the
// number as a number cell when it spells one).
platform::spreadsheet::ExportSheet result_sheet(const std::vector<DrawResult>& results);

// Writes the results as CSV: into `imported` itself when it is the imported
// CSV file, else (a workbook, or a CSV file that cannot be written) into a
// new `<stem>_抽签结果-<time>.csv` beside it, else into such a file in the
// install folder. Returns the file written; nothing, with the reason in
// `error`, when no file could be written.
std::optional<std::filesystem::path> write_results_csv(platform::Services& s, const std::filesystem::path& imported,
                                                       const std::vector<DrawResult>& results,
                                                       std::string* error = nullptr);

class talk_list_two : public platform::forms::Form {
 public:
  explicit talk_list_two(Frm_set_center& main);

  // The results in List2's order; nothing when there are none.
  std::optional<std::vector<DrawResult>> Listdata() const;
  // The order numbers 1 to n + (results) not given yet, ascending.
  std::vector<int> FieldNam(int n) const;

  platform::forms::Label Label4{this, "Label4"};
  platform::forms::Label Label5{this, "Label5"};
  platform::forms::TextBox Text3{this, "Text3"};
  platform::forms::Shape Shape3{this, "Shape3"};
  platform::forms::PictureBox Picture1{this, "Picture1"};
  platform::forms::PictureBox Picture2{this, "Picture2"};
  // Names not drawn yet, in import order.
  platform::forms::ListBox List1{this, "List1"};
  // Results: name TAB number; each row keeps {name, number} as its record.
  platform::forms::ListBox List2{this, "List2"};
  platform::forms::Label Lab_name{this, "Lab_name"};
  platform::forms::Label Lab_No{this, "Lab_No"};
  platform::forms::Label Text_path{this, "Text_path"};
  platform::forms::ComboBox Combo1{this, "Combo1"};
  platform::forms::CommandButton Command1{this, "Command1"};
  platform::forms::CommandButton Com_select{this, "Com_select"};
  platform::forms::CommandButton Comm_chouqian{this, "Comm_chouqian"};
  platform::forms::CommandButton Com_next{this, "Com_next"};
  platform::forms::CommandButton output_excel{this, "output_excel"};
  platform::forms::CommandButton Cmd_exit{this, "Cmd_exit"};
  platform::forms::Timer Timer1{this, "Timer1", 10};

  static constexpr const char* kDefaultSentence = "抽签的PPT演讲顺序为：";
  // The sizes of the drawn name and number when they fit their labels.
  static constexpr double kNameSize = 60;
  static constexpr double kNumberSize = 120;

 private:
  void Form_Load();
  void Comm_chouqian_Click();
  void Com_next_Click();
  void Timer1_Timer();
  void List2_Click();
  void Cmd_exit_Click();
  // Import (选择) and sheet loading.
  void Com_select_Click();
  void import_list();
  void Combo1_Click();
  // The names in the first column of a sheet, read before the page
  // changes; nothing, with the reason shown, when the sheet cannot be read.
  std::optional<std::vector<std::string>> loadsheet(const std::string& path, const std::string& sheet_name);
  // Puts a sheet's names on the page in place of the lists.
  void show_sheet(std::vector<std::string> names);
  void import_fallback(const std::string& path);
  // Lists a workbook's sheets and loads the first; false when the file is
  // no workbook (the import's fallback follows).
  bool list_workbook(const std::string& path);
  // A list the reader refused: its number and reason; a reader stopped on
  // the file goes to the log too.
  void show_refusal(const std::string& path, const platform::spreadsheet::ReadResult& read);
  // A file or sheet that gave no names.
  void show_empty();
  // Runs `work` (a read of a file that touches no window, given the token
  // its loops look at) beside the window, which answers meanwhile with the
  // buttons that change the lists off. Closing the page asks the read to
  // stop: it may have been closed when this returns, and then what the
  // read gave is dropped. The page is not destroyed before this returns,
  // even when it is chosen again on the panel meanwhile.
  struct ListRead;
  template <class Work>
  auto read_beside(Work work);
  // The page as a new import leaves it before its names are added; the
  // sheet list is the caller's.
  void begin_new_list(const std::string& path);
  // Export (导回excel).
  void output_excel_Click();
  // Where the round stands, read from the lists and the timer.
  enum class Round { empty, names_loaded, rolling, stopped, over };
  Round round() const;
  // The buttons as the round's state gives them, and the focus on the
  // button of the next step.
  void set_buttons();
  void start_rolling();
  // After an import that read a file: a single name is drawn at once.
  void after_import();
  // Replaces the names and clears the results; a long list is added in
  // parts under the wait cursor, the window painted between them.
  void fill_names(std::vector<std::string> names);
  // The one name left gets the one number left, which ends the round.
  void record_last_name();
  void show_pair(const std::string& name, const std::string& number);
  void add_result(const std::string& name, const std::string& number);
  // The results of a CSV list go back into it as CSV.
  void export_csv(const std::vector<DrawResult>& results);

  Frm_set_center& main_;
  platform::Services& s_;
  SentenceEdit edit_;
  FittingLabel name_fit_{Lab_name, kNameSize};
  FittingLabel number_fit_{Lab_No, kNumberSize};
  bool record_request_ = false;  // "下一个" came before a pair was shown
  bool sorted_ = false;          // List2 sorted since the last "抽签"
  int shown_index_ = 0;          // the row of List1 whose name is shown
  // The entry of Combo1 whose names were read (or, in a workbook listed
  // over another list, its first sheet, which gave none).
  int loaded_sheet_ = -1;
  // A workbook whose sheets are listed while none of them that gives names
  // was chosen yet: the names, results and path on the page are still
  // those of the list before. Empty when Combo1 lists the list in use.
  std::string listed_book_;
  std::string list_sheet_;       // the sheet the names in use came from
  bool reading_ = false;         // a chosen file is being read
  std::stop_source read_stop_;  // asks the read under way to stop
};

// Lists of more names than this are added in parts of this many names under
// the wait cursor.
inline constexpr std::size_t kLongNameList = 10000;

}  // namespace settings
