#pragma once
// The stand-in presentation program: one host model, the windows that show
// it, the add-ins it loads from the registry store, and the show script it
// may play. It looks to other programs as the host of its path does:
// process name, window classes and titles.

#include <QImage>

#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/script.h"
#include "platform/office/addin_loader.h"
#include "platform/office/custom_ui.h"
#include "platform/office/host_model.h"
#include "platform/services/services.h"

namespace zorvia_host {

class DocumentWindow;
class ShowScreen;

struct Options {
  platform::office::HostPath path = platform::office::HostPath::powerpoint;
  std::string version;  // empty: the path's default
  std::optional<std::filesystem::path> script;
  std::vector<std::filesystem::path> files;
};

// nothing with `error` set on a bad command line.
std::optional<Options> parse_arguments(const std::vector<std::string>& args, std::string& error);
extern const char* const kUsage;

// How the host of a path names itself to the outside.
struct HostLook {
  std::string process_name;  // "POWERPNT.EXE", "wpp.exe"
  std::string frame_class;   // document windows
  std::string show_class;    // slide-show windows
  std::string app_title;     // message boxes, empty frame
  bool ribbon = false;       // ribbon, else menu and tool bars
  std::string frame_title(const std::string& document) const;
  std::string show_title(const std::string& document) const;
  platform::office::HostPath path = platform::office::HostPath::powerpoint;
  std::string version;
};
HostLook host_look(platform::office::HostPath path, const std::string& version);
// Application.Path: the host's program folder, the same on every machine.
std::string program_folder(platform::office::HostPath path);

// A ribbon button as the host shows it, with the add-in that answers it
// (none for the host's own buttons).
struct RibbonEntry {
  platform::office::RibbonButton button;
  platform::office::LoadedAddin* owner = nullptr;
  std::string builtin;  // the host's own action
  QImage picture;
};
struct RibbonGroupView {
  std::string label;
  std::vector<RibbonEntry> buttons;
};
struct RibbonTabView {
  std::string key;  // idMso of a built-in tab, else the add-in's id
  std::string label;
  std::vector<RibbonGroupView> groups;
};

class Host final : public platform::office::HostView {
 public:
  Host(platform::Services& services, Options options);
  ~Host() override;

  // Loads the add-ins, opens the files, starts the script, and runs until
  // the host quits; returns the exit status.
  int run();

  platform::office::HostModel& model() { return *model_; }
  platform::Services& services() { return services_; }
  const HostLook& look() const { return look_; }
  const std::vector<RibbonTabView>& ribbon() const { return ribbon_; }

  // From the windows. Each guards the add-ins' answers and reports failures.
  void start_show(platform::office::Document& document);
  void move_show(platform::office::ShowWindow& show, int key);  // a Qt key
  // The presenter works in the window of this presentation (its document
  // window or its show): it becomes the active presentation, as in the host.
  void work_in(platform::office::Document& document);
  void click(platform::office::BarControl& control);
  // A control chosen from a menu or a bar, clicked once the menu has closed
  // and its handler returned: an add-in's click may pump events, and a menu
  // deleted on close would be freed under its own key or mouse handler.
  // Nothing happens when `context` goes first.
  void click_later(QObject& context, std::shared_ptr<platform::office::BarControl> control);
  void click_ribbon(const RibbonEntry& entry);
  void close_document(platform::office::Document& document);
  void request_quit();
  void message(const std::string& text);
  // Gives a window of the host the class the real program's window has (the
  // clock finds documents and shows by it); one that cannot be set is logged.
  void set_class_of(platform::desktop::WindowId window, std::string_view class_name);
  DocumentWindow* window_of(platform::office::Document* document);

 private:
  // HostView
  void presentation_opened(platform::office::Document&) override;
  void presentation_closed(platform::office::Document&) override;
  void show_begun(platform::office::ShowWindow&) override;
  void show_moved(platform::office::ShowWindow&) override;
  void show_ended(platform::office::Document&) override;
  void bars_changed() override;
  void saved_changed(platform::office::Document&) override;
  platform::office::SaveAnswer ask_save(platform::office::Document&) override;
  bool save(platform::office::Document&) override;
  void quit_requested() override;

  void load_addins();
  void build_ribbon();
  bool open_file(const std::filesystem::path& file, std::string& error);
  void run_script_step();
  bool run_command(const ScriptCommand& c, std::string& error);
  // A file the script names, relative to the script's folder.
  std::filesystem::path script_file(const std::string& spelled) const;
  void script_failed(int line, const std::string& why);
  void finish();
  void show_empty_frame_if_needed();
  // Runs f; an exception (a refusal of the model, an add-in that threw) is
  // reported as a message and goes no further.
  template <class F>
  bool guarded(const std::string& what, F&& f);

  platform::Services& services_;
  Options options_;
  HostLook look_;
  platform::office::RunningObjects running_;
  platform::office::HostSite site_{services_, running_};
  std::unique_ptr<platform::office::HostModel> model_;
  std::vector<std::unique_ptr<platform::office::LoadedAddin>> addins_;
  std::vector<RibbonTabView> ribbon_;
  std::map<platform::office::Document*, std::unique_ptr<DocumentWindow>> windows_;
  std::unique_ptr<DocumentWindow> empty_frame_;
  std::map<platform::office::ShowWindow*, std::unique_ptr<ShowScreen>> screens_;
  // Each file as opened, for saving (the titles a document shows may be
  // cut): kept open, it reads as it was read also once it is replaced, and
  // is never held in memory.
  std::map<platform::office::Document*, std::unique_ptr<platform::system::FileReader>> files_;
  bool bars_dirty_ = false;

  // The script.
  std::vector<ScriptCommand> script_;
  std::size_t script_next_ = 0;
  std::deque<platform::office::SaveAnswer> answers_;
  std::string pending_script_error_;
  bool scripted() const { return options_.script.has_value(); }

  bool finishing_ = false;
  int exit_status_ = 0;
};

}  // namespace zorvia_host
