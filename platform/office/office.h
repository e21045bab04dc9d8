#pragma once
// The presentation program's object model as the add-in sees it: the
// application, its slide-show windows and views, presentations, command bars
// and their button events, and the running objects looked up by ProgID.
//
// Only what the add-in uses is here. The names are the host's own, so add-in
// code reads like the host's documentation. A call the host refuses (an index
// beyond a count, a name that is not there, a show that does not run) throws
// office::Error; the add-in guards each statement and goes on.
//
// The objects belong to the host. References stay valid until the host
// removes the object (a closed presentation, an ended show, a deleted
// control); the add-in looks them up again rather than keep them.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::office {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Names of bars, ProgIDs and keys compare without regard to ASCII case.
bool same_name(std::string_view a, std::string_view b);
// The refusal of an index outside 1..count.
[[noreturn]] void throw_beyond(int index, int count);

// The three ways the add-in meets a host.
enum class HostPath { powerpoint, wps9, wps8 };

// The ProgID under which a running host of the path registers its
// application object.
std::string_view application_progid(HostPath path);

// Something an event source keeps for one receiver; the receiver gets no
// further events once it is gone.
class EventBinding {
 public:
  virtual ~EventBinding() = default;
};

class Presentation;
class SlideShowWindow;
class CommandBars;

class Slide {
 public:
  virtual ~Slide() = default;
  virtual int SlideIndex() const = 0;
};

class SlideShowView {
 public:
  virtual ~SlideShowView() = default;
  // The number of the slide shown, 1-based.
  virtual int CurrentShowPosition() const = 0;
  // The slide shown (its SlideIndex is the same number here).
  virtual const office::Slide& Slide() const = 0;
  // Error when n is not a slide of the presentation.
  virtual void GotoSlide(int n, bool reset_slide) = 0;
  virtual void Next() = 0;
  virtual void Previous() = 0;
  virtual void First() = 0;
  virtual void Last() = 0;
  // Ends the show; the view and its window are gone afterwards.
  virtual void Exit() = 0;
};

class SlideShowWindow {
 public:
  virtual ~SlideShowWindow() = default;
  virtual office::SlideShowView& View() = 0;
  virtual office::Presentation& Presentation() = 0;
};

class SlideShowWindows {
 public:
  virtual ~SlideShowWindows() = default;
  virtual int Count() const = 0;
  // i from 1 to Count; Error beyond.
  virtual SlideShowWindow& Item(int i) = 0;
};

class Presentation {
 public:
  virtual ~Presentation() = default;
  virtual std::string Name() const = 0;      // file name
  virtual std::string Path() const = 0;      // its folder
  virtual std::string FullName() const = 0;  // folder and name
  virtual int SlidesCount() const = 0;       // Slides.Count
  virtual std::string SlideTitle(int index) const = 0;  // Error beyond the count
  // The window of its running show; Error when it is not shown.
  virtual office::SlideShowWindow& SlideShowWindow() = 0;
  // False while it has changes that are not saved.
  virtual bool Saved() const = 0;
  // Starts its slide show from the first slide (Error without slides).
  virtual void Run() = 0;
  // Closes it; with unsaved changes the user is asked first and may keep it
  // open (then it stays open and Close returns false).
  virtual bool Close() = 0;
};

class Presentations {
 public:
  virtual ~Presentations() = default;
  virtual int Count() const = 0;
  virtual Presentation& Item(int i) = 0;  // 1-based; Error beyond
};

// ---- command bars -----------------------------------------------------------

enum class ControlType : int { button = 1, popup = 10 };

class CommandBarControls;

class CommandBarControl {
 public:
  virtual ~CommandBarControl() = default;
  virtual ControlType Type() const = 0;
  virtual std::string Caption() const = 0;
  virtual void set_Caption(std::string_view) = 0;
  virtual std::string Parameter() const = 0;
  virtual void set_Parameter(std::string_view) = 0;
  virtual std::string Tag() const = 0;
  virtual void set_Tag(std::string_view) = 0;
  virtual bool Visible() const = 0;
  virtual void set_Visible(bool) = 0;
  virtual int FaceId() const = 0;
  virtual void set_FaceId(int) = 0;
  virtual bool BeginGroup() const = 0;
  virtual void set_BeginGroup(bool) = 0;
  virtual int Style() const = 0;  // 0 default, 3 icon and caption
  virtual void set_Style(int) = 0;
  virtual bool Temporary() const = 0;
  // The controls of a pop-up; Error on a button.
  virtual CommandBarControls& Controls() = 0;
  virtual void Delete() = 0;
};

class CommandBarControls {
 public:
  virtual ~CommandBarControls() = default;
  virtual int Count() const = 0;
  virtual CommandBarControl& Item(int i) = 0;                  // 1-based; Error beyond
  virtual CommandBarControl& Item(std::string_view caption) = 0;  // first match; Error when none
  // A new control before position `before` (1-based; nothing or Count+1:
  // at the end). A temporary control is gone when the host starts again.
  virtual CommandBarControl& Add(ControlType type, std::optional<int> before = std::nullopt,
                                 bool temporary = false) = 0;
};

class CommandBar {
 public:
  virtual ~CommandBar() = default;
  virtual std::string Name() const = 0;
  virtual bool Visible() const = 0;
  virtual CommandBarControls& Controls() = 0;
};

// Receives the clicks of a bound button. The host raises the click for the
// bound control itself and for every other control that carries the same
// non-empty Tag; `cancel_default` set to true stops the host's own action.
class CommandBarButtonEvents {
 public:
  virtual ~CommandBarButtonEvents() = default;
  virtual void Click(CommandBarControl& Ctrl, bool& cancel_default) = 0;
};

class CommandBars {
 public:
  virtual ~CommandBars() = default;
  virtual int Count() const = 0;
  virtual CommandBar& Item(int i) = 0;                // 1-based; Error beyond
  virtual CommandBar& Item(std::string_view name) = 0;  // any letter case; Error when none
  // Binds `events` to a button (an event-receiving reference); the binding
  // lasts as long as the returned object.
  virtual std::unique_ptr<EventBinding> Bind(CommandBarControl& button, CommandBarButtonEvents& events) = 0;
};

// ---- the application ---------------------------------------------------------

class ApplicationEvents {
 public:
  virtual ~ApplicationEvents() = default;
  virtual void SlideShowBegin(SlideShowWindow& Wn) = 0;
  virtual void SlideShowEnd(Presentation& Pres) = 0;
};

class Application {
 public:
  virtual ~Application() = default;
  virtual std::string Name() const = 0;
  // The program's folder; a WPS host's path contains "WPS".
  virtual std::string Path() const = 0;
  virtual std::string Version() const = 0;  // "16.0"
  virtual office::SlideShowWindows& SlideShowWindows() = 0;
  virtual office::Presentations& Presentations() = 0;
  // Error when no presentation is open.
  virtual Presentation& ActivePresentation() = 0;
  virtual office::CommandBars& CommandBars() = 0;
  // Asks to save each presentation with unsaved changes; the user may cancel
  // (then nothing closes and Quit returns false). The host ends after the
  // call has returned, never inside it.
  virtual bool Quit() = 0;
  // The receiver gets SlideShowBegin/SlideShowEnd while the binding lives.
  virtual std::unique_ptr<EventBinding> Advise(ApplicationEvents& events) = 0;
};

// The running objects of one process, by ProgID (letter case does not count).
class RunningObjects {
 public:
  void add(std::string_view progid, Application& application);
  void remove(std::string_view progid);
  // The running application registered under the ProgID, or nothing.
  Application* find(std::string_view progid) const;

 private:
  std::vector<std::pair<std::string, Application*>> entries_;
};

}  // namespace platform::office
