#pragma once
// The presentation program's object model without windows: presentations,
// slide shows with their positions, the begin and end events with the
// window count of each host path, command bars, saving questions and
// quitting. The stand-in host drives it from its windows (a HostView); tests
// of the add-in drive it directly (MemoryHost) on their virtual clock.

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/office/command_bars.h"
#include "platform/office/office.h"

namespace platform::office {

// The version a host of the path reports when none is given.
std::string default_version(HostPath path);
std::string_view host_path_name(HostPath path);  // "powerpoint", "wps9", "wps8"
std::optional<HostPath> host_path_from_name(std::string_view name);

enum class SaveAnswer { save, discard, cancel };

class HostModel;
class Document;
class ShowWindow;

// What the model asks of the windows around it.
class HostView {
 public:
  virtual ~HostView() = default;
  virtual void presentation_opened(Document&) {}
  virtual void presentation_closed(Document&) {}
  virtual void show_begun(ShowWindow&) {}
  virtual void show_moved(ShowWindow&) {}
  // After the window is gone.
  virtual void show_ended(Document&) {}
  virtual void bars_changed() {}
  virtual void saved_changed(Document&) {}
  // Whether to save a presentation with unsaved changes before it closes.
  virtual SaveAnswer ask_save(Document&) = 0;
  // Writes it; false (having told the user why) when it could not.
  virtual bool save(Document&) = 0;
  // Quit was asked and agreed to; the host ends once the caller returns.
  virtual void quit_requested() {}
};

struct HostConfig {
  HostPath path = HostPath::powerpoint;
  std::string version = "16.0";
  std::string program_folder;  // Application.Path; a WPS host's contains "WPS"
};

class Document final : public Presentation {
 public:
  Document(HostModel& host, std::filesystem::path file, std::vector<std::string> titles);
  std::string Name() const override;
  std::string Path() const override;
  std::string FullName() const override;
  int SlidesCount() const override { return static_cast<int>(titles_.size()); }
  std::string SlideTitle(int index) const override;
  office::SlideShowWindow& SlideShowWindow() override;
  bool Saved() const override { return saved_; }
  void Run() override;
  bool Close() override;

  const std::filesystem::path& file() const { return file_; }
  const std::vector<std::string>& titles() const { return titles_; }
  // An edit: the presentation now has unsaved changes.
  void mark_changed();
  void mark_saved();
  ShowWindow* show() const { return show_; }

 private:
  friend class HostModel;
  HostModel& host_;
  std::filesystem::path file_;
  std::vector<std::string> titles_;
  bool saved_ = true;
  bool open_ = true;
  ShowWindow* show_ = nullptr;
};

class ShowWindow final : public SlideShowWindow {
 public:
  ShowWindow(HostModel& host, Document& document);
  office::SlideShowView& View() override;
  office::Presentation& Presentation() override;
  Document& document() { return document_; }
  int position() const { return position_; }
  bool running() const { return running_; }

 private:
  friend class HostModel;
  class ViewImpl;
  class SlideImpl;
  HostModel& host_;
  Document& document_;
  int position_ = 1;
  bool running_ = true;
  std::unique_ptr<ViewImpl> view_;
  std::unique_ptr<SlideImpl> slide_;
};

class HostModel final : public Application {
 public:
  HostModel(HostConfig config, HostView& view);
  ~HostModel() override;

  // Application
  std::string Name() const override;
  std::string Path() const override { return config_.program_folder; }
  std::string Version() const override { return config_.version; }
  office::SlideShowWindows& SlideShowWindows() override { return window_list_; }
  office::Presentations& Presentations() override { return document_list_; }
  Presentation& ActivePresentation() override;
  office::CommandBars& CommandBars() override { return bars_; }
  bool Quit() override;
  std::unique_ptr<EventBinding> Advise(ApplicationEvents& events) override;

  const HostConfig& config() const { return config_; }
  CommandBarSet& bars() { return bars_; }
  // Opens a presentation read by the host; it becomes the active one.
  Document& open(std::filesystem::path file, std::vector<std::string> titles);
  void activate(Document& document);
  Document* active() const { return active_; }
  const std::vector<Document*>& documents() const { return open_documents_; }
  const std::vector<ShowWindow*>& shows() const { return shows_; }
  // Starts the show of a presentation (F5); Error without slides or when it
  // is already shown.
  ShowWindow& start_show(Document& document);
  void go_to(ShowWindow& show, int position);
  void next(ShowWindow& show);
  void previous(ShowWindow& show);
  void end_show(ShowWindow& show);
  // Clicks a command-bar control: the receivers first, then, unless one of
  // them cancelled, the host's own action of a built-in control.
  void click(BarControl& control);
  bool quit_requested() const { return quit_requested_; }
  // Ends the shows and closes everything without asking (the end of the
  // process, after add-ins are disconnected).
  void close_all();
  // The host starts again: shows end and presentations close without asking,
  // every event receiver is let go, temporary controls are gone.
  void restart();

  bool close(Document& document);

 private:
  friend class Document;
  friend class ShowWindow;
  class WindowList final : public office::SlideShowWindows {
   public:
    explicit WindowList(HostModel& host) : host_(host) {}
    int Count() const override { return static_cast<int>(host_.shows_.size()); }
    SlideShowWindow& Item(int i) override;

   private:
    HostModel& host_;
  };
  class DocumentList final : public office::Presentations {
   public:
    explicit DocumentList(HostModel& host) : host_(host) {}
    int Count() const override { return static_cast<int>(host_.open_documents_.size()); }
    Presentation& Item(int i) override;

   private:
    HostModel& host_;
  };

  struct Sink {
    ApplicationEvents* events;
    bool alive = true;
  };
  class SinkToken;
  template <class F>
  void raise(F&& f);

  HostConfig config_;
  HostView& view_;
  CommandBarSet bars_;
  std::vector<std::unique_ptr<Document>> all_documents_;  // closed ones stay until the end
  std::vector<Document*> open_documents_;
  std::vector<std::unique_ptr<ShowWindow>> all_shows_;  // ended ones stay until the end
  std::vector<ShowWindow*> shows_;
  Document* active_ = nullptr;
  std::vector<std::shared_ptr<Sink>> sinks_;
  bool quit_requested_ = false;
  bool quitting_ = false;
  WindowList window_list_{*this};
  DocumentList document_list_{*this};
};

// A host model for tests of the add-in: no windows, scripted answers to the
// save questions, saves recorded, registered as the running application.
class MemoryHost final : private HostView {
 public:
  explicit MemoryHost(HostConfig config, RunningObjects* running = nullptr);
  ~MemoryHost() override;
  HostModel& app() { return model_; }
  // The answer to the next save question (without one: cancel).
  void push_answer(SaveAnswer a) { answers_.push_back(a); }
  int questions() const { return questions_; }
  const std::vector<std::string>& saved() const { return saved_; }
  // The host starts again: shows end, presentations close without asking,
  // temporary controls and all event bindings go; non-temporary controls stay.
  void restart();

 private:
  SaveAnswer ask_save(Document&) override;
  bool save(Document&) override;

  HostModel model_;
  RunningObjects* running_;
  std::deque<SaveAnswer> answers_;
  int questions_ = 0;
  std::vector<std::string> saved_;
};

}  // namespace platform::office
