#include "host/Host.h"

#include <QApplication>
#include <QKeyEvent>

#include <cstdio>
#include <string>
#include <string_view>

#include "host/DocumentWindow.h"
#include "host/ShowScreen.h"
#include "host/presentation_file.h"
#include "platform/desktop/window_class.h"
#include "platform/office/registration.h"

namespace zorvia_host {

namespace office = platform::office;
namespace reg = platform::registry;

const char* const kUsage =
    "usage: zorvia-host [--as powerpoint|wps9|wps8] [--version V] [--script FILE] [FILE...]\n"
    "  --as       the presentation program to stand in for (default powerpoint)\n"
    "  --version  the version it reports (default 16.0, 12.0 for wps9, 8.0 for wps8)\n"
    "  --script   play the commands of FILE, one per line: open PATH, edit, show, next,\n"
    "             prev, goto N, end, click ID, answer save|discard|cancel, wait MS, await FILE\n"
    "             (until FILE exists), quit\n"
    "  FILE       presentations to open: .pptx, or .txt with one slide title per line\n";

namespace {
// Begins every refusal of a presentation; the reader's reason follows.
constexpr std::string_view kCannotOpen = "无法打开演示文稿：";
}  // namespace

// Turns the arguments into options, or returns nullopt with the reason in error. With "--version
// 12.0 a.pptx" the version becomes 12.0 and a.pptx is a file to open.
std::optional<Options> parse_arguments(const std::vector<std::string>& args, std::string& error) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const auto value = [&](const char* name) -> std::optional<std::string> {
      // The next argument is taken whatever it looks like, so "--script --as" reads "--as" as the
      // script's name. An empty value counts as missing.
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = std::string(name) + " needs a value";
        return std::nullopt;
      }
      // Moving i here makes the loop skip the value, which would otherwise be read as a file.
      return args[++i];
    };
    if (a == "--as") {
      const auto v = value("--as");
      if (!v) return std::nullopt;
      const auto path = office::host_path_from_name(*v);
      if (!path) {
        error = "--as takes powerpoint, wps9 or wps8 (got \"" + *v + "\")";
        return std::nullopt;
      }
      o.path = *path;
    } else if (a == "--version") {
      const auto v = value("--version");
      if (!v) return std::nullopt;
      o.version = *v;
    } else if (a == "--script") {
      const auto v = value("--script");
      if (!v) return std::nullopt;
      // A given script switches the whole run to scripted mode, in which no message boxes are
      // opened.
      o.script = *v;
    } else if (a.rfind("--", 0) == 0) {
      error = "unknown option " + a;
      return std::nullopt;
    } else {
      // Anything that does not begin with two dashes is a file, including a word with a single
      // dash.
      o.files.emplace_back(a);
    }
  }
  // Filled in after the loop, because the default depends on the program and "--as" may come at
  // any place among the arguments.
  if (o.version.empty()) o.version = office::default_version(o.path);
  return o;
}

// Gives the title in the form of the chosen version. For a document named Deck, 16.0 gives "Deck -
// PowerPoint", 12.0 gives "Deck - Microsoft PowerPoint" and 11.0 gives "Microsoft PowerPoint -
// [Deck]". A version that does not begin with a number is read as 0 and takes the last form.
std::string HostLook::frame_title(const std::string& document) const {
  switch (path) {
    case office::HostPath::powerpoint: {
      const double v = std::atof(version.c_str());
      if (v >= 15) return document + " - PowerPoint";
      if (v >= 12) return document + " - Microsoft PowerPoint";
      return "Microsoft PowerPoint - [" + document + "]";
    }
    case office::HostPath::wps9: return document + " - WPS 2019";
    case office::HostPath::wps8: return document + " - WPS 演示";
  }
  return document;
}

std::string HostLook::show_title(const std::string& document) const {
  switch (path) {
    case office::HostPath::powerpoint: return "PowerPoint 幻灯片放映 - [" + document + "]";
    case office::HostPath::wps9: return "WPS演示 幻灯片放映 - [" + document + "]";
    case office::HostPath::wps8: return "Kingsoft Presentation Slide Show - [" + document + "]";
  }
  return document;
}

std::string program_folder(office::HostPath path) {
  // The host's own folder, wherever the add-in and the clock are installed:
  // the add-in tells the WPS paths by it.
  return path == office::HostPath::powerpoint ? "/opt/zorvia-host/Microsoft Office/root/Office16"
                                              : "/opt/zorvia-host/WPS Office/office6";
}

// Gathers what differs on the outside between programs and versions, so that the rest of the host
// can ask the look and not the version.
HostLook host_look(office::HostPath path, const std::string& version) {
  HostLook look;
  look.path = path;
  look.version = version;
  const double v = std::atof(version.c_str());
  if (path == office::HostPath::powerpoint) {
    look.process_name = "POWERPNT.EXE";
    // Compared from newest to oldest: 16.0 gives PPTFrameClass, 12.0 gives PP12FrameClass and 11.0
    // gives PP11FrameClass.
    look.frame_class = v >= 14 ? "PPTFrameClass" : v >= 12 ? "PP12FrameClass" : "PP11FrameClass";
    look.show_class = "screenClass";
    look.app_title = v >= 15 ? "PowerPoint" : "Microsoft PowerPoint";
    look.ribbon = v >= 12;
  } else {
    look.process_name = "wpp.exe";
    look.frame_class = "QWidget";
    look.show_class = "QWidget";
    look.app_title = path == office::HostPath::wps9 ? "WPS 2019" : "WPS 演示";
    // Here the program alone decides, whatever version was given; for PowerPoint the ribbon begins
    // with version 12.
    look.ribbon = path == office::HostPath::wps9;
  }
  return look;
}

// ---- Host ----------------------------------------------------------------------------

Host::Host(platform::Services& services, Options options)
    : services_(services), options_(std::move(options)), look_(host_look(options_.path, options_.version)) {
  office::HostConfig config;
  config.path = options_.path;
  config.version = options_.version;
  config.program_folder = program_folder(options_.path);
  // The model receives this object as its view and reports openings, closings, shows and bar
  // changes through it.
  model_ = std::make_unique<office::HostModel>(config, *this);
  // Boxes of the host and of its add-ins open over the running slide show,
  // else over a document window.
  services_.toolkit().message_boxes().set_owner([this]() -> QWidget* {
    // Asked again for each box, so the owner is a window visible at that moment. A null result
    // leaves the box without an owner.
    for (const auto& [show, screen] : screens_) {
      if (screen->isVisible()) return screen.get();
    }
    for (const auto& [document, window] : windows_) {
      if (window->isVisible()) return window.get();
    }
    return empty_frame_ && empty_frame_->isVisible() ? empty_frame_.get() : nullptr;
  });
}

Host::~Host() {
  // The owner function captures this object, so it is taken out before any of the windows it looks
  // through are gone.
  services_.toolkit().message_boxes().set_owner(nullptr);
  // Windows first: they reach into the model while they go.
  screens_.clear();
  windows_.clear();
  empty_frame_.reset();
  addins_.clear();
}

// Runs f and turns an exception into a message that begins with what. Returns true only if f ran
// to its end. It stands around calls into add-ins and the model, so that one failure neither
// leaves an event handler nor keeps the next add-in from its turn.
template <class F>
bool Host::guarded(const std::string& what, F&& f) {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    message(what + ": " + e.what());
  } catch (...) {
    message(what + ": an unknown failure");
  }
  return false;
}

// A failure is only logged and the window stays usable.
void Host::set_class_of(platform::desktop::WindowId window, std::string_view class_name) {
  const auto status = platform::desktop::set_window_class(window, class_name);
  // Without X11 there is no class to set and nothing to find it by.
  if (status != platform::desktop::Status::ok && status != platform::desktop::Status::not_available) {
    services_.log().warning("window class " + std::string(class_name) + " not set (desktop status " +
                            std::to_string(static_cast<int>(status)) + "): the clock will not find this window");
  }
}

void Host::message(const std::string& text) {
  // The log keeps what went wrong after the box is closed.
  services_.log().error(text);
  // With a script nobody is there to close a box.
  if (scripted()) return;
  services_.toolkit().message_boxes().show(text, platform::forms::kExclamation, look_.app_title);
}

// Returns the process's exit status: 2 when the script cannot be read or parsed, otherwise the one
// finish() passes on, which script_failed() sets to 2.
int Host::run() {
  auto& r = services_.registry();
  if (options_.path != office::HostPath::powerpoint) {
    // A WPS installation records its version here; the settings program
    // looks for it to know that WPS is there.
    r.create_key(reg::kCurrentUser, office::kWpsVersionKey);
    r.set_value(reg::kCurrentUser, office::kWpsVersionKey, "Version", reg::kRegSz, options_.version);
  }
  // Entered before the add-ins load, so the running application can already be found under its
  // name when they connect. finish() takes it out again.
  running_.add(office::application_progid(options_.path), *model_);
  if (options_.script) {
    std::string why;
    const auto text = services_.files().read_file(*options_.script, why);
    if (!text) {
      services_.log().error("ends: the script " + options_.script->string() + " cannot be read: " + why);
      return 2;
    }
    // The whole script is parsed before anything is shown, so a mistake on its last line ends the
    // run before its first command.
    auto parsed = parse_script(*text);
    if (!parsed.error.empty()) {
      services_.log().error("ends: script " + options_.script->string() + ", " + parsed.error);
      return 2;
    }
    script_ = std::move(parsed.commands);
  }
  // The application's frame is up before the add-ins connect, as the
  // host's own is: an add-in, or a program it starts, that looks for the
  // presentation program at the connection finds its window.
  show_empty_frame_if_needed();
  load_addins();
  build_ribbon();
  // The frame was built while the host still had no tabs, so its ribbon is made again now. Windows
  // of documents open later and find the tabs ready.
  if (empty_frame_) empty_frame_->rebuild_ribbon();
  for (auto& a : addins_) guarded("The add-in \"" + a->progid + "\" failed", [&] { a->object->OnStartupComplete(); });
  // Refusals are collected and not shown at once; one bad file does not stop the others from
  // opening.
  std::vector<std::string> refusals;
  for (const auto& f : options_.files) {
    std::string error;
    if (!open_file(f, error)) refusals.push_back(std::move(error));
  }
  // The host's window is up before a refusal is said, and its box opens
  // over it: the user sees the program start, not a box on a bare desktop.
  show_empty_frame_if_needed();
  for (const auto& refusal : refusals) message(refusal);
  // Started from the event loop, so the first command runs once this method has reached exec() or
  // a box is running a loop of its own.
  if (!script_.empty()) services_.scheduler().start_single_shot(0, [this] { run_script_step(); });
  // finish() may have run already, from the event loop of a message box during start-up. Its
  // QApplication::exit() has no effect on a loop that has not begun, so entering exec() now would
  // leave the program running.
  if (finishing_) return exit_status_;
  return QApplication::exec();
}

// Loads and connects the registered add-ins one by one. Those that fail to load or connect are
// passed over and never reach addins_, so later notifications go to connected add-ins alone.
void Host::load_addins() {
  auto& r = services_.registry();
  for (const auto& progid : office::startup_addins(r, options_.path, options_.version)) {
    auto load = office::load_addin(r, progid, site_);
    if (!load.addin) {
      message(load.error);
      continue;
    }
    office::AddInInstance instance{progid, progid};
    reg::Value description;
    // Only wps8 reads the WPS key; wps9 uses the PowerPoint one, as PowerPoint itself does.
    const std::string key = std::string(options_.path == office::HostPath::wps8 ? office::kWpsAddinsKey
                                                                               : office::kPowerPointAddinsKey) +
                            "\\" + progid;
    // The user's own entry is tried before the machine's. If neither has a text value, the
    // description stays at the progid it was given above.
    if (r.query_value(reg::kCurrentUser, key, "Description", description) == reg::kSuccess ||
        r.query_value(reg::kLocalMachine, key, "Description", description) == reg::kSuccess) {
      if (auto* s = std::get_if<std::string>(&description)) instance.Description = *s;
    }
    const bool connected = guarded("The add-in \"" + progid + "\" failed to connect and is disabled", [&] {
      load.addin->object->OnConnection(*model_, office::ConnectMode::startup, instance);
    });
    if (!connected) {
      // As the host does with an add-in that fails at start: it stays off
      // until the user (or the repair) takes it off the disabled list.
      office::disable_addin(r, options_.version, progid);
      continue;
    }
    // Kept only after OnConnection() returned. An add-in that threw is still owned by load and
    // goes with it at the end of this turn of the loop.
    addins_.push_back(std::move(load.addin));
  }
  // A second loop, so that the first add-in is told only when all have had their chance to
  // connect.
  for (auto& a : addins_) guarded("The add-in \"" + a->progid + "\" failed", [&] { a->object->OnAddInsUpdate(); });
}

// Fills ribbon_ with the host's two tabs and then with those of the add-ins, in load order. It
// appends without clearing and is meant to run once; windows must build their buttons after it,
// since they keep addresses of these entries.
void Host::build_ribbon() {
  if (!look_.ribbon) return;
  ribbon_.push_back({"TabHome", "开始", {}});
  RibbonEntry start;
  start.button.id = "SlideShowFromBeginning";
  start.button.label = "从头开始";
  start.button.size = "large";
  // A built-in entry has this command name and no owner; click_ribbon() tells the two kinds apart
  // by the owner.
  start.builtin = std::string(office::builtin::start_show);
  ribbon_.push_back({"TabSlideShow", "幻灯片放映", {{"开始放映幻灯片", {start}}}});
  for (auto& a : addins_) {
    office::RibbonExtensibility* ribbon = a->object->Ribbon();
    // A null pointer means that the add-in has no ribbon to offer, which is no error.
    if (!ribbon) continue;
    std::string xml;
    if (!guarded("The add-in \"" + a->progid + "\" gave no ribbon", [&] {
          xml = ribbon->GetCustomUI("Microsoft.PowerPoint.Presentation");
        })) {
      continue;
    }
    const auto parsed = office::parse_custom_ui(xml);
    if (!parsed.ui) {
      message("The ribbon of the add-in \"" + a->progid + "\" is not shown: " + parsed.error + ".");
      continue;
    }
    for (const auto& tab : parsed.ui->tabs) {
      // A tab with a built-in id joins the host's tab of that key, so an add-in naming TabHome
      // adds its groups there and the label in its XML is not used. Add-ins that use the same
      // custom id share one tab in the same way.
      const std::string key = tab.id_mso.empty() ? tab.id : tab.id_mso;
      auto it = std::find_if(ribbon_.begin(), ribbon_.end(), [&](const RibbonTabView& t) { return t.key == key; });
      if (it == ribbon_.end()) {
        ribbon_.push_back({key, tab.label.empty() ? key : tab.label, {}});
        // Adding a tab may move the vector's storage, so the iterator is taken afresh before
        // groups are added through it.
        it = ribbon_.end() - 1;
      }
      for (const auto& group : tab.groups) {
        RibbonGroupView view{group.label, {}};
        for (const auto& button : group.buttons) {
          // The entry points at the add-in without owning it; addins_ holds the object itself.
          RibbonEntry entry{button, a.get(), {}, {}};
          if (!button.get_image.empty()) {
            // A failing picture callback costs only the picture: the button is still added, and
            // the window draws the plain one for the null image.
            guarded("The add-in \"" + a->progid + "\" gave no picture for \"" + button.id + "\"", [&] {
              entry.picture = ribbon->invoke_get_image(button.get_image, {button.id, button.tag}).image();
            });
          }
          view.buttons.push_back(std::move(entry));
        }
        it->groups.push_back(std::move(view));
      }
    }
  }
}

// Reads a presentation and hands it to the model, or returns false with a reason for the user.
// Nothing reaches the model until the whole file has been read successfully.
bool Host::open_file(const std::filesystem::path& file, std::string& error) {
  // Relative paths are taken from the working directory, and dots are folded by spelling alone:
  // "/a/b/../c.txt" becomes "/a/c.txt" without looking at links.
  const auto absolute = std::filesystem::absolute(file).lexically_normal();
  auto reader = services_.files().open_reader(absolute);
  if (!reader) {
    error = std::string(kCannotOpen) + "\"" + absolute.string() + "\" 不存在或无法读取。";
    return false;
  }
  auto read = read_presentation(absolute.filename().string(), *reader);
  if (!read.content) {
    error = std::string(kCannotOpen) + read.error;
    return false;
  }
  auto& document = model_->open(absolute, std::move(read.content->titles));
  // The reader is kept for as long as the document is open, because save() writes the file's
  // content from it.
  files_[&document] = std::move(reader);
  return true;
}

// Keeps one rule: the empty frame exists when no document has a window, and goes as soon as one
// does. While the program is ending no new frame is made.
void Host::show_empty_frame_if_needed() {
  if (finishing_) return;
  if (windows_.empty() && !empty_frame_) {
    empty_frame_ = std::make_unique<DocumentWindow>(*this, nullptr);
    empty_frame_->show();
  } else if (!windows_.empty() && empty_frame_) {
    // Released and deleted later, because the document may have been opened from within an event
    // of this very frame.
    empty_frame_.release()->deleteLater();
  }
}

DocumentWindow* Host::window_of(office::Document* document) {
  const auto it = windows_.find(document);
  return it == windows_.end() ? nullptr : it->second.get();
}

// ---- HostView ---------------------------------------------------------------------------

void Host::presentation_opened(office::Document& d) {
  auto window = std::make_unique<DocumentWindow>(*this, &d);
  window->show();
  // The window is stored before the check below, which looks at windows_ to decide whether the
  // empty frame can go.
  windows_[&d] = std::move(window);
  show_empty_frame_if_needed();
}

void Host::presentation_closed(office::Document& d) {
  const auto it = windows_.find(&d);
  if (it != windows_.end()) {
    it->second->hide();
    it->second.release()->deleteLater();  // it may be the window whose event runs now
    windows_.erase(it);
  }
  files_.erase(&d);
  show_empty_frame_if_needed();
}

void Host::show_begun(office::ShowWindow& show) {
  auto screen = std::make_unique<ShowScreen>(*this, show);
  screen->showFullScreen();
  screen->raise();
  screen->activateWindow();
  screens_[&show] = std::move(screen);
}

void Host::show_moved(office::ShowWindow& show) {
  const auto it = screens_.find(&show);
  if (it != screens_.end()) it->second->update();
}

void Host::show_ended(office::Document& d) {
  // The call names the document and not the show, so all screens are looked through and those
  // whose show no longer runs are removed. The show objects must still exist here, since each one
  // is asked.
  for (auto it = screens_.begin(); it != screens_.end();) {
    if (!it->first->running()) {
      it->second->hide();
      // The key that ended the show may still be in the screen's own handler, so the screen is
      // hidden now and deleted from the event loop.
      it->second.release()->deleteLater();
      it = screens_.erase(it);
    } else {
      ++it;
    }
  }
  if (auto* w = window_of(&d)) w->activateWindow();
}

void Host::bars_changed() {
  // Add-ins change many properties in a row; rebuild once they are done.
  if (bars_dirty_) return;
  bars_dirty_ = true;
  services_.scheduler().start_single_shot(0, [this] {
    // Cleared before the rebuilding, so a change that arrives during it plans another round and is
    // not lost.
    bars_dirty_ = false;
    for (auto& [d, w] : windows_) w->rebuild_bars();
    if (empty_frame_) empty_frame_->rebuild_bars();
  });
}

void Host::saved_changed(office::Document& d) {
  if (auto* w = window_of(&d)) w->update_title();
}

// Answers the model's question about unsaved changes, from the script's queue or from the user.
office::SaveAnswer Host::ask_save(office::Document& d) {
  if (scripted()) {
    if (answers_.empty()) {
      // Cancelling keeps the document open, and the stored reason makes run_script_step() fail the
      // command that led here. The first reason is kept if several questions go unanswered.
      if (pending_script_error_.empty()) {
        pending_script_error_ = "\"" + d.Name() +
                                "\" has unsaved changes and the script gave no answer (use \"answer save|discard|cancel\" first)";
      }
      return office::SaveAnswer::cancel;
    }
    // Answers are used up in the order the script gave them, so two documents with changes need
    // two answer commands before the quit.
    const auto a = answers_.front();
    answers_.pop_front();
    return a;
  }
  const int answer = services_.toolkit().message_boxes().show(
      "是否保存对“" + d.Name() + "”的更改？", platform::forms::kYesNoCancel | platform::forms::kExclamation,
      look_.app_title);
  if (answer == platform::forms::kAnswerYes) return office::SaveAnswer::save;
  if (answer == platform::forms::kAnswerNo) return office::SaveAnswer::discard;
  // Any result other than yes or no counts as cancel, so nothing is saved or thrown away without a
  // clear answer.
  return office::SaveAnswer::cancel;
}

bool Host::save(office::Document& d) {
  // Edits here change no slide, so saving writes the file as it was read
  // (not its titles, which may have been cut for showing).
  const auto it = files_.find(&d);
  if (it == files_.end()) return false;  // every document is opened from its file
  const auto status = services_.files().write_file_from(d.file(), *it->second);
  if (!status) {
    message("\"" + d.Name() + "\" could not be saved: " + status.message);
    return false;
  }
  return true;
}

void Host::quit_requested() {
  // Never inside the call that asked (an add-in's timer, a menu): the caller
  // still runs on objects the end takes away.
  services_.scheduler().start_single_shot(0, [this] { finish(); });
}

// ---- from the windows ------------------------------------------------------------------

void Host::start_show(office::Document& d) {
  guarded("The slide show cannot start", [&] { model_->start_show(d); });
}

void Host::work_in(office::Document& document) { model_->activate(document); }

// Translates a key pressed in the show's window into a step of that show. Keys not listed do
// nothing, and a failure is reported without leaving the key handler.
void Host::move_show(office::ShowWindow& show, int key) {
  guarded("The slide show", [&] {
    // The show's document becomes the active one first, so add-ins that react to the step find the
    // right presentation active.
    work_in(show.document());
    switch (key) {
      case Qt::Key_Right:
      case Qt::Key_Space:
      case Qt::Key_PageDown:
      case Qt::Key_Down:
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_N: model_->next(show); break;
      case Qt::Key_Left:
      case Qt::Key_PageUp:
      case Qt::Key_Up:
      case Qt::Key_Backspace:
      case Qt::Key_P: model_->previous(show); break;
      case Qt::Key_Home: model_->go_to(show, 1); break;
      // Slides are counted from 1, so the count is also the number of the last slide.
      case Qt::Key_End: model_->go_to(show, show.document().SlidesCount()); break;
      case Qt::Key_Escape: model_->end_show(show); break;
      default: break;
    }
  });
}

void Host::click(office::BarControl& control) {
  guarded("The command \"" + control.Caption() + "\" failed", [&] { model_->click(control); });
}

// Puts the click into the event queue, so the menu or tool bar that sent it has finished its own
// handling before an add-in can change the bars. Qt drops the queued call if context is destroyed
// first, and the shared pointer keeps the control alive until then.
void Host::click_later(QObject& context, std::shared_ptr<office::BarControl> control) {
  QMetaObject::invokeMethod(&context, [this, control = std::move(control)] { click(*control); }, Qt::QueuedConnection);
}

void Host::click_ribbon(const RibbonEntry& entry) {
  if (!entry.owner) {
    // The built-in button starts the show of the active presentation and does nothing if there is
    // none.
    if (entry.builtin == office::builtin::start_show && model_->active()) start_show(*model_->active());
    return;
  }
  if (entry.button.on_action.empty()) return;
  auto* ribbon = entry.owner->object->Ribbon();
  if (!ribbon) return;
  guarded("The add-in \"" + entry.owner->progid + "\" failed", [&] {
    // The callback is called by the name the add-in's XML gave and receives the button's id and
    // tag, by which one callback can serve several buttons.
    ribbon->invoke_action(entry.button.on_action, {entry.button.id, entry.button.tag});
  });
}

void Host::close_document(office::Document& d) {
  bool closed = false;
  // closed stays false if the model refuses or throws, so a failed close never leads on to
  // quitting. The document may be gone after a successful one and is not touched again.
  guarded("The presentation cannot be closed", [&] { closed = model_->close(d); });
  // Closing the last presentation ends the program, as closing its last window does.
  if (closed && model_->documents().empty()) request_quit();
}

void Host::request_quit() {
  guarded("The program cannot quit", [&] { model_->Quit(); });
}

// ---- the script --------------------------------------------------------------------------

void Host::script_failed(int line, const std::string& why) {
  services_.log().error("script " + options_.script->string() + ", line " + std::to_string(line) + ": " + why);
  exit_status_ = 2;
  script_next_ = script_.size();
  finish();
}

// Runs one command and plans the next step through the scheduler, never in a loop, so that
// windows, timers and queued clicks get their turn between commands.
void Host::run_script_step() {
  if (finishing_ || script_next_ >= script_.size()) return;
  // A modal box (an add-in's message) holds the script as it holds a user:
  // nothing is clicked or quit under it.
  if (QApplication::activeModalWidget()) {
    services_.scheduler().start_single_shot(100, [this] { run_script_step(); });
    return;
  }
  // The file is looked for every 100 ms without moving on, and there is no time limit. Once it
  // exists, the command itself has nothing left to do.
  if (script_[script_next_].kind == ScriptCommand::Kind::await_file &&
      !services_.files().is_file(script_file(script_[script_next_].text))) {
    services_.scheduler().start_single_shot(100, [this] { run_script_step(); });
    return;
  }
  // The position moves on before the command runs. The reference stays valid because script_ is
  // not changed after run() has filled it.
  const ScriptCommand& c = script_[script_next_++];
  std::string error;
  bool ok = false;
  try {
    ok = run_command(c, error);
  } catch (const std::exception& e) {
    error = e.what();
  }
  // A command can succeed and still have met a question without an answer. A quit with unsaved
  // changes returns true, but the stored reason turns it into a failure of that line.
  if (ok && !pending_script_error_.empty()) error = pending_script_error_, ok = false;
  pending_script_error_.clear();
  if (!ok) {
    script_failed(c.line, error);
    return;
  }
  // A quit the user (or the script's answer) cancelled lets the script go on.
  if (c.kind == ScriptCommand::Kind::quit && model_->quit_requested()) return;
  // After "wait 500" the next step comes in 500 ms. Other commands use 0, which still goes through
  // the event loop.
  const std::int64_t delay = c.kind == ScriptCommand::Kind::wait ? c.number : 0;
  services_.scheduler().start_single_shot(delay, [this] { run_script_step(); });
}

// Paths in a script are taken from the script's own folder: with /t/run.txt, "deck.pptx" means
// /t/deck.pptx. Files on the command line start from the working directory instead. Needs a script
// to be set.
std::filesystem::path Host::script_file(const std::string& spelled) const {
  std::filesystem::path file(spelled);
  if (file.is_relative()) file = options_.script->parent_path() / file;
  return file;
}

// Carries out one command and returns whether it succeeded. Many cases return error.empty(), so
// the caller must pass an empty error. Exceptions from the model are left to run_script_step(),
// which fails the line with their text.
bool Host::run_command(const ScriptCommand& c, std::string& error) {
  using K = ScriptCommand::Kind;
  // The show commands are the presenter's keys in the show's window.
  const auto show = [&]() -> office::ShowWindow* {
    if (model_->shows().empty()) {
      error = "no slide show is running";
      return nullptr;
    }
    // With several shows running, the last in the model's list is taken, and its document is made
    // the active one as for a real key press.
    office::ShowWindow* s = model_->shows().back();
    work_in(s->document());
    return s;
  };
  const auto active = [&]() -> office::Document* {
    if (!model_->active()) error = "no presentation is open";
    return model_->active();
  };
  switch (c.kind) {
    case K::open: return open_file(script_file(c.text), error);
    case K::edit:
      if (auto* d = active()) d->mark_changed();
      return error.empty();
    case K::show:
      // The moments a script begins and ends shows go to the log, so that
      // what a show really lasted on a slow machine can be read there.
      if (auto* d = active()) {
        services_.log().info("script line " + std::to_string(c.line) + ": show begins");
        model_->start_show(*d);
      }
      return error.empty();
    case K::next:
      if (auto* s = show()) model_->next(*s);
      return error.empty();
    case K::prev:
      if (auto* s = show()) model_->previous(*s);
      return error.empty();
    case K::go_to:
      if (auto* s = show()) model_->go_to(*s, static_cast<int>(c.number));
      return error.empty();
    case K::end:
      if (auto* s = show()) {
        services_.log().info("script line " + std::to_string(c.line) + ": show ends");
        model_->end_show(*s);
      }
      return error.empty();
    case K::click: {
      // Ribbon ids are tried before captions, and the first match wins. A failing ribbon callback
      // is reported by click_ribbon() but the command still counts as done, whereas an exception
      // from a command-bar click fails the script.
      for (const auto& tab : ribbon_) {
        for (const auto& group : tab.groups) {
          for (const auto& entry : group.buttons) {
            if (entry.button.id == c.text) {
              click_ribbon(entry);
              return true;
            }
          }
        }
      }
      // Not a ribbon button: the first command-bar control with this caption.
      std::function<office::BarControl*(office::BarControls&)> find = [&](office::BarControls& controls) -> office::BarControl* {
        // Searches depth first: a control's own caption is compared before those inside its popup.
        // Visibility is not looked at, so a script can also click a hidden control.
        for (const auto& control : controls.items()) {
          if (control->Caption() == c.text) return control.get();
          if (auto* inner = control->popup_controls()) {
            if (auto* hit = find(*inner)) return hit;
          }
        }
        return nullptr;
      };
      for (const auto& bar : model_->bars().bars()) {
        if (auto* control = find(bar->controls())) {
          model_->click(*control);
          return true;
        }
      }
      error = "no ribbon button or command-bar control \"" + c.text + "\"";
      return false;
    }
    // Only stored here; ask_save() takes it when a question comes, so the answer must stand before
    // the command that causes the question.
    case K::answer: answers_.push_back(c.answer); return true;
    case K::wait:
    case K::await_file: return true;
    // Returns true even if the quit was cancelled; the caller asks the model whether it is really
    // under way.
    case K::quit: model_->Quit(); return true;
  }
  return true;
}

// Takes the program down in a fixed order. It can be reached from a queued quit and from a failed
// script, so the flag lets just the first call through, and it is set before the work because
// add-ins run during it.
void Host::finish() {
  if (finishing_) return;
  finishing_ = true;
  // Shows end first (their end events reach the add-ins), then the add-ins
  // are told the host shuts down, then they go.
  guarded("Ending the slide shows", [&] { model_->close_all(); });
  // All add-ins hear of the shutdown before the first is disconnected, and a failure in one does
  // not keep the others from being told.
  for (auto& a : addins_) guarded("The add-in \"" + a->progid + "\" failed", [&] { a->object->OnBeginShutdown(); });
  for (auto& a : addins_) {
    guarded("The add-in \"" + a->progid + "\" failed",
            [&] { a->object->OnDisconnection(office::RemoveMode::host_shutdown); });
  }
  addins_.clear();
  running_.remove(office::application_progid(options_.path));
  // Windows are only hidden here, since one of them may still be handling an event; the destructor
  // deletes them.
  for (auto& [show, screen] : screens_) screen->hide();
  for (auto& [d, w] : windows_) w->hide();
  if (empty_frame_) empty_frame_->hide();
  // Makes exec() in run() return this status, which becomes the result of run().
  QApplication::exit(exit_status_);
}

}  // namespace zorvia_host
