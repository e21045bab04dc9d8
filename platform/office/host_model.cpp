/*
 * Keeps the state of a presentation program: which documents are open, which shows run and at what
 * slide, and who receives events. Requests made on a Document or on a show's view are carried out
 * by HostModel, which reports the changes to the HostView and sends the begin and end of a show to
 * the advised receivers as well. Closed documents and ended shows leave the working lists but stay
 * allocated, so a reference held too long still reaches an object whose flags can be checked.
 * MemoryHost supplies a HostView with scripted answers in place of windows.
 */
#include "platform/office/host_model.h"

#include <algorithm>

namespace platform::office {

std::string default_version(HostPath path) {
  switch (path) {
    case HostPath::powerpoint: return "16.0";
    case HostPath::wps9: return "12.0";
    case HostPath::wps8: return "8.0";
  }
  return {};
}

std::string_view host_path_name(HostPath path) {
  switch (path) {
    case HostPath::powerpoint: return "powerpoint";
    case HostPath::wps9: return "wps9";
    case HostPath::wps8: return "wps8";
  }
  return {};
}

// Compares with the names host_path_name gives, so the two directions cannot disagree. The match
// is exact: "WPS9" finds nothing. A new path has to be added to this list too.
std::optional<HostPath> host_path_from_name(std::string_view name) {
  for (auto p : {HostPath::powerpoint, HostPath::wps9, HostPath::wps8}) {
    if (host_path_name(p) == name) return p;
  }
  return std::nullopt;
}

// ---- Document -------------------------------------------------------------------

Document::Document(HostModel& host, std::filesystem::path file, std::vector<std::string> titles)
    : host_(host), file_(std::move(file)), titles_(std::move(titles)) {}

std::string Document::Name() const { return file_.filename().string(); }
std::string Document::Path() const { return file_.parent_path().string(); }
std::string Document::FullName() const { return file_.string(); }

std::string Document::SlideTitle(int index) const {
  if (index < 1 || index > SlidesCount()) throw_beyond(index, SlidesCount());
  // Indexes are 1-based: with three titles, 3 reads titles_[2], while 0 and 4 have already thrown.
  return titles_[static_cast<std::size_t>(index - 1)];
}

office::SlideShowWindow& Document::SlideShowWindow() {
  if (!open_) throw Error("the presentation is closed");
  if (!show_) throw Error("the presentation is not being shown");
  return *show_;
}

void Document::Run() {
  if (!open_) throw Error("the presentation is closed");
  host_.start_show(*this);
}

bool Document::Close() {
  if (!open_) throw Error("the presentation is closed");
  // A second Close on the same document throws above, whereas HostModel::close answers true for
  // one that is already closed.
  return host_.close(*this);
}

void Document::mark_changed() {
  // Only the step from saved to changed is reported; further edits before the next save stay
  // silent.
  if (!saved_) return;
  saved_ = false;
  host_.view_.saved_changed(*this);
}

void Document::mark_saved() {
  if (saved_) return;
  saved_ = true;
  host_.view_.saved_changed(*this);
}

// ---- ShowWindow ------------------------------------------------------------------

class ShowWindow::SlideImpl final : public Slide {
 public:
  explicit SlideImpl(ShowWindow& w) : w_(w) {}
  // Reads the position at the time of the call, so a Slide reference kept across GotoSlide reports
  // the new slide.
  int SlideIndex() const override {
    if (!w_.running_) throw Error("the slide show has ended");
    return w_.position_;
  }

 private:
  ShowWindow& w_;
};

// Each call goes through live(), so a view kept after its show has ended throws instead of acting
// on a finished window. That includes a second Exit, although end_show itself would quietly
// return.
class ShowWindow::ViewImpl final : public SlideShowView {
 public:
  explicit ViewImpl(ShowWindow& w) : w_(w) {}
  int CurrentShowPosition() const override { return live().position_; }
  const office::Slide& Slide() const override { return *live().slide_; }
  void GotoSlide(int n, bool) override { w_.host_.go_to(live(), n); }
  void Next() override { w_.host_.next(live()); }
  void Previous() override { w_.host_.previous(live()); }
  void First() override { w_.host_.go_to(live(), 1); }
  void Last() override { w_.host_.go_to(live(), live().document_.SlidesCount()); }
  void Exit() override { w_.host_.end_show(live()); }

 private:
  ShowWindow& live() const {
    if (!w_.running_) throw Error("the slide show has ended");
    return w_;
  }
  ShowWindow& w_;
};

// The view and the slide only store the reference to this window, which is still being built, so
// their constructors must not call into it.
ShowWindow::ShowWindow(HostModel& host, Document& document)
    : host_(host), document_(document), view_(std::make_unique<ViewImpl>(*this)),
      slide_(std::make_unique<SlideImpl>(*this)) {}

office::SlideShowView& ShowWindow::View() {
  if (!running_) throw Error("the slide show has ended");
  return *view_;
}

office::Presentation& ShowWindow::Presentation() {
  if (!running_) throw Error("the slide show has ended");
  return document_;
}

// ---- HostModel -------------------------------------------------------------------

class HostModel::SinkToken final : public EventBinding {
 public:
  explicit SinkToken(std::shared_ptr<Sink> s) : sink_(std::move(s)) {}
  // Only marks the sink; the entry in sinks_ is swept by a later Advise. Shared ownership lets the
  // token outlive both the entry and the model.
  ~SinkToken() override { sink_->alive = false; }

 private:
  std::shared_ptr<Sink> sink_;
};

// bars_ is built from config_, not from the moved-from parameter, so config_ must stay declared
// before bars_.
HostModel::HostModel(HostConfig config, HostView& view)
    : config_(std::move(config)), view_(view), bars_(config_.path, config_.version) {
  bars_.on_changed = [this] { view_.bars_changed(); };
}

HostModel::~HostModel() {
  // bars_ is destroyed after this body has run; without the reset, a change it reported while
  // going down would still call the view.
  bars_.on_changed = nullptr;
}

std::string HostModel::Name() const {
  return config_.path == HostPath::powerpoint ? "Microsoft PowerPoint" : "WPS Presentation";
}

SlideShowWindow& HostModel::WindowList::Item(int i) {
  if (i < 1 || i > Count()) throw_beyond(i, Count());
  // Shows are numbered in the order they began; when one ends, those after it move down by one.
  return *host_.shows_[static_cast<std::size_t>(i - 1)];
}

Presentation& HostModel::DocumentList::Item(int i) {
  if (i < 1 || i > Count()) throw_beyond(i, Count());
  return *host_.open_documents_[static_cast<std::size_t>(i - 1)];
}

Presentation& HostModel::ActivePresentation() {
  if (!active_) throw Error("no presentation is open");
  return *active_;
}

// Holds only a pointer to the receiver, which must therefore outlive the returned binding.
// Dropping the binding at once ends the subscription at once.
std::unique_ptr<EventBinding> HostModel::Advise(ApplicationEvents& events) {
  std::erase_if(sinks_, [](const auto& s) { return !s->alive; });
  auto sink = std::make_shared<Sink>(Sink{&events});
  sinks_.push_back(sink);
  return std::make_unique<SinkToken>(sink);
}

template <class F>
void HostModel::raise(F&& f) {
  // A receiver may advise or unadvise while it handles the event.
  const auto snapshot = sinks_;
  // The snapshot shares the sinks, so a receiver unadvised by an earlier one in this round is
  // skipped. One advised during the round first hears the next event.
  for (const auto& s : snapshot) {
    if (s->alive) f(*s->events);
  }
}

Document& HostModel::open(std::filesystem::path file, std::vector<std::string> titles) {
  // Held by pointer, so the document keeps its address as the vector grows; open_documents_,
  // active_ and the shows all refer to it by that address.
  all_documents_.push_back(std::make_unique<Document>(*this, std::move(file), std::move(titles)));
  Document& d = *all_documents_.back();
  open_documents_.push_back(&d);
  active_ = &d;
  view_.presentation_opened(d);
  return d;
}

void HostModel::activate(Document& document) {
  if (document.open_) active_ = &document;
}

ShowWindow& HostModel::start_show(Document& document) {
  // A window starts at position 1, which would name no slide in an empty presentation.
  if (document.SlidesCount() == 0) throw Error("the presentation \"" + document.Name() + "\" has no slides");
  if (document.show_) throw Error("the presentation \"" + document.Name() + "\" is already being shown");
  all_shows_.push_back(std::make_unique<ShowWindow>(*this, document));
  ShowWindow& w = *all_shows_.back();
  shows_.push_back(&w);
  document.show_ = &w;
  active_ = &document;
  // The lists and pointers are complete before anyone is told, so a receiver of SlideShowBegin
  // already finds the window counted. It may even end the show; the returned window then still
  // exists but is no longer running.
  view_.show_begun(w);
  raise([&](ApplicationEvents& e) { e.SlideShowBegin(w); });
  return w;
}

void HostModel::go_to(ShowWindow& show, int position) {
  if (!show.running_) throw Error("the slide show has ended");
  const int count = show.document_.SlidesCount();
  if (position < 1 || position > count) {
    throw Error("slide " + std::to_string(position) + " is not in the show of " + std::to_string(count) + " slides");
  }
  // A move to the slide already shown succeeds without a show_moved report.
  if (show.position_ == position) return;
  show.position_ = position;
  view_.show_moved(show);
}

void HostModel::next(ShowWindow& show) {
  if (!show.running_) throw Error("the slide show has ended");
  // Past the last slide the show ends, as it does in the host.
  if (show.position_ >= show.document_.SlidesCount()) {
    end_show(show);
  } else {
    // With three slides, Next goes from 1 to 2 to 3, and the following call ends the show.
    go_to(show, show.position_ + 1);
  }
}

void HostModel::previous(ShowWindow& show) {
  if (!show.running_) throw Error("the slide show has ended");
  // On the first slide this does nothing, unlike next, which ends the show at the other end.
  if (show.position_ > 1) go_to(show, show.position_ - 1);
}

void HostModel::end_show(ShowWindow& show) {
  if (!show.running_) return;
  Document& document = show.document_;
  // These three records of a running show must change together; the host path decides whether that
  // happens before or after the event.
  const auto take_window = [&] {
    show.running_ = false;
    std::erase(shows_, &show);
    document.show_ = nullptr;
  };
  // PowerPoint still counts the ending show in SlideShowWindows while its
  // end event runs; WPS no longer does.
  if (config_.path == HostPath::powerpoint) {
    // With a single show, a receiver here still reads a count of 1 and can use the window's View;
    // on the WPS paths it reads 0 and View throws.
    raise([&](ApplicationEvents& e) { e.SlideShowEnd(document); });
    take_window();
  } else {
    take_window();
    raise([&](ApplicationEvents& e) { e.SlideShowEnd(document); });
  }
  view_.show_ended(document);
}

void HostModel::click(BarControl& control) {
  const bool cancelled = bars_.click(control);
  // A receiver may have deleted the control during the click, so its built-in action is read only
  // after this test.
  if (cancelled || control.deleted()) return;
  const std::string& action = control.builtin_action();
  // Looked up after the receivers have run, so shows they started or ended are taken into account.
  // The show begun last is the one steered.
  ShowWindow* show = shows_.empty() ? nullptr : shows_.back();
  if (action == builtin::start_show) {
    // Tests beforehand what start_show would refuse, so such a click does nothing instead of
    // throwing.
    if (active_ && !active_->show_ && active_->SlidesCount() > 0) start_show(*active_);
  } else if (action == builtin::next) {
    if (show) next(*show);
  } else if (action == builtin::previous) {
    if (show) previous(*show);
  } else if (action == builtin::end_show) {
    if (show) end_show(*show);
  } else if (action == builtin::quit) {
    Quit();
  }
}

bool HostModel::close(Document& document) {
  if (!document.open_) return true;
  if (!document.saved_ && !quitting_) {
    switch (view_.ask_save(document)) {
      case SaveAnswer::cancel: return false;
      case SaveAnswer::save:
        // A failed save keeps the presentation open, just as a cancel does.
        if (!view_.save(document)) return false;
        document.mark_saved();
        break;
      case SaveAnswer::discard: break;
    }
  }
  // Comes after the question, so a cancel leaves the show running, and before open_ is cleared, so
  // receivers of SlideShowEnd still meet an open presentation.
  if (document.show_) end_show(*document.show_);
  document.open_ = false;
  std::erase(open_documents_, &document);
  // The presentation opened last among the remaining ones takes over: with A, B and C open and C
  // active, closing C activates B.
  if (active_ == &document) active_ = open_documents_.empty() ? nullptr : open_documents_.back();
  view_.presentation_closed(document);
  return true;
}

bool HostModel::Quit() {
  if (quit_requested_) return true;
  // Every question first, so a cancel leaves everything as it was.
  for (Document* d : std::vector<Document*>(open_documents_)) {
    // The loop runs over a copy of the list, so a view that opens or closes presentations while it
    // asks does not upset the iteration.
    if (d->saved_) continue;
    switch (view_.ask_save(*d)) {
      case SaveAnswer::cancel: return false;
      case SaveAnswer::save:
        if (!view_.save(*d)) return false;
        d->mark_saved();
        break;
      case SaveAnswer::discard: break;
    }
  }
  // Nothing is closed here; the request is only recorded and passed on. Another Quit then agrees
  // without asking again.
  quit_requested_ = true;
  view_.quit_requested();
  return true;
}

void HostModel::close_all() {
  // With this set, close skips its question and cannot be refused, so each pass below removes the
  // last entry and the loops come to an end.
  quitting_ = true;
  while (!shows_.empty()) end_show(*shows_.back());
  while (!open_documents_.empty()) close(*open_documents_.back());
  quitting_ = false;
}

void HostModel::restart() {
  // Runs while the receivers are still bound, so they hear SlideShowEnd for the shows it ends.
  close_all();
  // Clearing the list alone would not silence a raise in progress, whose snapshot shares these
  // sinks.
  for (auto& s : sinks_) s->alive = false;
  sinks_.clear();
  bars_.restart();
  quit_requested_ = false;
}

// ---- MemoryHost ---------------------------------------------------------------------

MemoryHost::MemoryHost(HostConfig config, RunningObjects* running)
    : model_(std::move(config), *this), running_(running) {
  if (running_) running_->add(application_progid(model_.config().path), model_);
}

MemoryHost::~MemoryHost() {
  // Runs before model_ is destroyed, so the table does not keep a pointer to a dead application.
  if (running_) running_->remove(application_progid(model_.config().path));
}

void MemoryHost::restart() {
  model_.restart();
}

SaveAnswer MemoryHost::ask_save(Document&) {
  // Counted even when no answer is queued; the cancel given then makes close or Quit return false.
  ++questions_;
  if (answers_.empty()) return SaveAnswer::cancel;
  const SaveAnswer a = answers_.front();
  answers_.pop_front();
  return a;
}

bool MemoryHost::save(Document& d) {
  saved_.push_back(d.Name());
  return true;
}

}  // namespace platform::office
