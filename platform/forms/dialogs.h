#pragma once
// Message boxes and common dialogs (open, save, colour, font), each behind an
// interface with a Qt implementation and a fake that records every call and
// answers from a script.

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/colors.h"

class QWidget;

namespace platform::clock {
class Scheduler;
}

namespace platform::forms {

// Buttons, icons and default button of a message box, added together.
inline constexpr int kOkOnly = 0;
inline constexpr int kOkCancel = 1;
inline constexpr int kAbortRetryIgnore = 2;
inline constexpr int kYesNoCancel = 3;
inline constexpr int kYesNo = 4;
inline constexpr int kRetryCancel = 5;
inline constexpr int kCritical = 16;
inline constexpr int kQuestion = 32;
inline constexpr int kExclamation = 48;
inline constexpr int kInformation = 64;
inline constexpr int kDefaultButton2 = 256;
inline constexpr int kDefaultButton3 = 512;

// The button a message box was closed with.
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerAbort = 3;
inline constexpr int kAnswerRetry = 4;
inline constexpr int kAnswerIgnore = 5;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

// The answers a box with these flags can give, in button order.
std::vector<int> message_box_answers(int flags);

// Message text for display: each CR, LF or CR LF is one line break.
QString message_display_text(const std::string& text);

class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  // The window the program's boxes speak for, asked each time a box opens
  // (null when there is none now). A box opens centred on that window's
  // screen; without one, on the screen of the program's modal or active
  // window.
  using OwnerFinder = std::function<QWidget*()>;
  void set_owner(OwnerFinder finder) { owner_ = std::move(finder); }
  // A modal box; returns the answer. The program's timers keep running
  // while it is shown.
  virtual int show(const std::string& text, int flags, const std::string& title) = 0;
  // A box with an OK button that closes itself after ms milliseconds (or
  // earlier by the user); returns when it is closed. `icon`: one of the
  // flags' icons (kQuestion, kInformation, ...), or none.
  virtual void timed_message(const std::string& text, const std::string& title, int ms, int icon = 0) = 0;

 protected:
  QWidget* owner() const { return owner_ ? owner_() : nullptr; }

 private:
  OwnerFinder owner_;
};

// Boxes on Qt; the self-closing box times itself on the scheduler.
std::unique_ptr<MessageBoxes> make_qt_message_boxes(clock::Scheduler& scheduler);

class FakeMessageBoxes final : public MessageBoxes {
 public:
  enum class Kind { Modal, Timed };
  struct Call {
    Kind kind;
    std::string text;
    std::string title;
    int flags = 0;  // modal boxes; the icon of a timed box
    int ms = 0;     // timed boxes
    int answer = 0;
  };

  int show(const std::string& text, int flags, const std::string& title) override;
  void timed_message(const std::string& text, const std::string& title, int ms, int icon = 0) override;

  // Queues the answer of the next modal box. A box with no queued answer, or
  // a queued answer its buttons cannot give, answers with its first button.
  void push_answer(int answer) { answers_.push_back(answer); }
  const std::vector<Call>& calls() const { return calls_; }
  void clear() { calls_.clear(); }
  // Runs while a box is "shown" (after it is recorded, before it answers),
  // e.g. to let time pass under a modal box.
  std::function<void(const Call&)> while_shown;

 private:
  std::vector<Call> calls_;
  std::deque<int> answers_;
};

struct FileRequest {
  std::string title;
  // "Text (*.txt)|*.txt|All (*.*)|*.*": pairs of description and patterns.
  std::string filter;
  std::string initial_dir;
  std::string file_name;  // proposed name
};

struct FontChoice {
  std::string name;
  double size = 9;
  bool bold = false;
  bool italic = false;
  friend bool operator==(const FontChoice&, const FontChoice&) = default;
};

// The Qt form of a "description|patterns|..." filter.
QString qt_file_filter(const std::string& filter);

class CommonDialogs {
 public:
  virtual ~CommonDialogs() = default;
  // The open dialog lets the user select several files and returns the full
  // path of each, in the dialog's order; nothing when the user cancels.
  virtual std::vector<std::string> open_files(const FileRequest& request) = 0;
  // The others return nothing when the user cancels.
  virtual std::optional<std::string> save_file(const FileRequest& request) = 0;
  virtual std::optional<Color> choose_color(Color initial) = 0;
  virtual std::optional<FontChoice> choose_font(const FontChoice& initial) = 0;
  // A one-line input box with a prompt, a title and a proposed text;
  // returns the text typed, or "" when the user cancels.
  virtual std::string input_box(const std::string& prompt, const std::string& title,
                                const std::string& default_text) = 0;
  // The program's own help window: shows the HTML page `file` scrolled to
  // `anchor` (none when empty), and follows the page's links to the pages
  // beside it. The window bears the page's own title, else `title`. The window stays open beside the program's others; a second
  // call shows its page in the same window. Shown while a modal window is
  // open, it becomes that window's own, so that it answers while the modal
  // window stays. False when the page cannot be
  // read.
  virtual bool show_html(const std::string& file, const std::string& anchor, const std::string& title) = 0;
};

std::unique_ptr<CommonDialogs> make_qt_common_dialogs();

class FakeCommonDialogs final : public CommonDialogs {
 public:
  enum class Kind { OpenFile, SaveFile, ChooseColor, Font, Input, Html };
  struct Call {
    Kind kind;
    FileRequest request;  // file dialogs; an input box's title
    Color initial_color = 0;
    FontChoice initial_font;
    std::string prompt;        // input box; the help window's page
    std::string default_text;  // input box; the help window's anchor
  };

  std::vector<std::string> open_files(const FileRequest& request) override;
  std::optional<std::string> save_file(const FileRequest& request) override;
  std::optional<Color> choose_color(Color initial) override;
  std::optional<FontChoice> choose_font(const FontChoice& initial) override;
  std::string input_box(const std::string& prompt, const std::string& title, const std::string& default_text) override;
  // Recorded; false, like the real window, when the page is no readable file.
  bool show_html(const std::string& file, const std::string& anchor, const std::string& title) override;

  // Scripted answers per kind; nothing queued (or a queued nullopt or empty
  // list) means the user cancelled. An open answer is the list of paths the
  // user selected.
  std::deque<std::vector<std::string>> open_answers;
  std::deque<std::optional<std::string>> save_answers;
  std::deque<std::optional<Color>> color_answers;
  std::deque<std::optional<FontChoice>> font_answers;
  // An input box's answers: a text typed, or nullopt (cancel).
  std::deque<std::optional<std::string>> input_answers;

  const std::vector<Call>& calls() const { return calls_; }

 private:
  std::vector<Call> calls_;
};

}  // namespace platform::forms
