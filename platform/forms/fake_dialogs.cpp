// Scripted message boxes and common dialogs, and a toolkit built on them,
// for tests.
#include "platform/forms/dialogs.h"
#include "platform/forms/toolkit.h"

#include <algorithm>
#include <fstream>
#include <memory>

namespace platform::forms {

// The front of answers_ is used up even when the flags do not offer it; the call then gets the
// first answer of message_box_answers(flags), as with an empty queue. That list must not be empty,
// since its front is read unconditionally.
int FakeMessageBoxes::show(const std::string& text, int flags, const std::string& title) {
  const std::vector<int> possible = message_box_answers(flags);
  int answer = possible.front();
  if (!answers_.empty()) {
    const int queued = answers_.front();
    answers_.pop_front();
    if (std::find(possible.begin(), possible.end(), queued) != possible.end()) answer = queued;
  }
  calls_.push_back(Call{Kind::Modal, text, title, flags, 0, answer});
  if (while_shown) {
    // The call is recorded before the hook runs, so the hook finds it in calls_. It gets a copy
    // because a box shown from inside it appends to calls_, which could invalidate a reference to
    // the element.
    const Call call = calls_.back();
    while_shown(call);
  }
  return answer;
}

void FakeMessageBoxes::timed_message(const std::string& text, const std::string& title, int ms, int icon) {
  // Uses up no queued answer and does not wait: ms is just recorded, with kAnswerOk as the answer.
  calls_.push_back(Call{Kind::Timed, text, title, icon, ms, kAnswerOk});
  if (while_shown) {
    const Call call = calls_.back();
    while_shown(call);
  }
}

namespace {
// An empty queue and a queued nullopt give the same result, so a nullopt needs queuing only to
// hold a place before later answers.
template <class T>
std::optional<T> next(std::deque<std::optional<T>>& q) {
  if (q.empty()) return std::nullopt;
  std::optional<T> v = std::move(q.front());
  q.pop_front();
  return v;
}
}  // namespace

std::vector<std::string> FakeCommonDialogs::open_files(const FileRequest& request) {
  Call& c = calls_.emplace_back();
  c.kind = Kind::OpenFile;
  c.request = request;
  if (open_answers.empty()) return {};
  std::vector<std::string> v = std::move(open_answers.front());
  open_answers.pop_front();
  return v;
}

bool FakeCommonDialogs::show_html(const std::string& file, const std::string& anchor, const std::string& title) {
  std::ifstream page(file);
  // A page that cannot be opened gives false and leaves no entry in the calls.
  if (!page) return false;
  Call& c = calls_.emplace_back();
  c.kind = Kind::Html;
  c.request.title = title;
  c.prompt = file;
  c.default_text = anchor;
  return true;
}

std::optional<std::string> FakeCommonDialogs::save_file(const FileRequest& request) {
  Call& c = calls_.emplace_back();
  c.kind = Kind::SaveFile;
  c.request = request;
  return next(save_answers);
}

std::optional<Color> FakeCommonDialogs::choose_color(Color initial) {
  Call& c = calls_.emplace_back();
  c.kind = Kind::ChooseColor;
  c.initial_color = initial;
  return next(color_answers);
}

std::optional<FontChoice> FakeCommonDialogs::choose_font(const FontChoice& initial) {
  Call& c = calls_.emplace_back();
  c.kind = Kind::Font;
  c.initial_font = initial;
  return next(font_answers);
}

std::string FakeCommonDialogs::input_box(const std::string& prompt, const std::string& title,
                                         const std::string& default_text) {
  Call& c = calls_.emplace_back();
  c.kind = Kind::Input;
  c.request.title = title;
  c.prompt = prompt;
  c.default_text = default_text;
  return next(input_answers).value_or(std::string());
}

FakeToolkit::FakeToolkit(clock::Scheduler& scheduler) {
  auto boxes = std::make_unique<FakeMessageBoxes>();
  auto dialogs_owned = std::make_unique<FakeCommonDialogs>();
  // The raw pointers are taken before the moves empty the unique_ptrs; through them a test still
  // reaches the fakes after the toolkit has been handed them.
  message_boxes = boxes.get();
  dialogs = dialogs_owned.get();
  toolkit = std::make_unique<Toolkit>(scheduler, std::move(boxes), std::move(dialogs_owned));
}

}  // namespace platform::forms
