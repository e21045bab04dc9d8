// The in-memory host model: what the add-in sees of each host path.

#include "platform/office/host_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace office = platform::office;
using office::HostPath;

namespace {

// Records the events with the window count the receiver can read while it
// handles them.
class EventLog final : public office::ApplicationEvents {
 public:
  // The log keeps a reference, so the application has to outlive it; the tests declare the host
  // first for that reason.
  explicit EventLog(office::Application& app) : app_(app) {}
  void SlideShowBegin(office::SlideShowWindow& Wn) override {
    // The count is read inside the handler, not after the call returns. That is the point of the
    // log: hosts differ in whether a closing window is still counted at that moment.
    lines.push_back("begin " + Wn.Presentation().Name() + " windows " + std::to_string(app_.SlideShowWindows().Count()) +
                    " at " + std::to_string(Wn.View().CurrentShowPosition()));
  }
  void SlideShowEnd(office::Presentation& Pres) override {
    lines.push_back("end " + Pres.Name() + " windows " + std::to_string(app_.SlideShowWindows().Count()));
  }
  std::vector<std::string> lines;

 private:
  office::Application& app_;
};

// An empty version stands for the path's default, so tests name one only where behaviour depends
// on it. The last field is the install folder, which differs between PowerPoint and the two WPS
// paths.
office::HostConfig config(HostPath path, std::string version = {}) {
  return {path, version.empty() ? office::default_version(path) : version,
          path == HostPath::powerpoint ? "/opt/Office" : "/opt/WPS Office"};
}

std::vector<std::string> three_titles() { return {"Opening", "议程", "Close"}; }

struct CountCase {
  HostPath path;
  // 1 means the closing window is still counted while its end event runs, 0 means it has already
  // left the collection.
  int windows_at_end;  // the count the end handler reads for the last show
};

class ShowEvents : public ::testing::TestWithParam<CountCase> {};

// Two shows overlap, so the counts can be followed up and down. For PowerPoint (1) the lines read
// 1, 2, 2, 1 windows; for the WPS paths (0) they read 1, 2, 1, 0.
TEST_P(ShowEvents, BeginAndEndCarryTheCountOfTheirPath) {
  office::MemoryHost host(config(GetParam().path));
  auto& app = host.app();
  EventLog log(app);
  auto binding = app.Advise(log);
  auto& a = app.open("/talks/a.pptx", three_titles());
  auto& b = app.open("/talks/b.pptx", three_titles());

  a.Run();
  // b was opened last, yet a must be the active presentation here: SlideShowWindow throws for a
  // presentation without a running show, and only a has been run. Moving a to slide 3 also shows
  // that b's show starts at its own slide 1.
  app.ActivePresentation().SlideShowWindow().View().GotoSlide(3, true);
  b.Run();
  const int n = GetParam().windows_at_end;
  // Windows are counted from 1 in the order the shows began, so Item(2) is b's. It is closed
  // first, while a's window still adds one to the count; hence n + 1 for b below.
  app.SlideShowWindows().Item(2).View().Exit();
  a.SlideShowWindow().View().Exit();

  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "begin a.pptx windows 1 at 1",
                           "begin b.pptx windows 2 at 1",
                           "end b.pptx windows " + std::to_string(n + 1),
                           "end a.pptx windows " + std::to_string(n),
                       }));
  // Once the handlers have returned no window is left on any path, even where the last end event
  // still read 1.
  EXPECT_EQ(app.SlideShowWindows().Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, ShowEvents,
                         ::testing::Values(CountCase{HostPath::powerpoint, 1}, CountCase{HostPath::wps9, 0},
                                           CountCase{HostPath::wps8, 0}),
                         [](const auto& param_info) {
                           // The path's name becomes part of the test name, so it may hold only
                           // letters, digits and underscores, and must differ for each case.
                           return std::string(office::host_path_name(param_info.param.path));
                         });

TEST(ShowEvents, NoEventAfterTheBindingIsGone) {
  office::MemoryHost host(config(HostPath::powerpoint));
  EventLog log(host.app());
  auto& a = host.app().open("/talks/a.pptx", three_titles());
  {
    // The binding's lifetime is the subscription: leaving this block drops it while the show still
    // runs. The log therefore holds the begin line alone, and the later Exit adds nothing.
    auto binding = host.app().Advise(log);
    a.Run();
  }
  a.SlideShowWindow().View().Exit();
  EXPECT_EQ(log.lines.size(), 1u);
}

// Positions run from 1 to 3 here. A jump outside that range throws and leaves the show running,
// whereas stepping is treated differently at the two ends: back from the first slide stays put,
// forward from the last ends the show.
TEST(SlideShowView, MovesWithinTheShowAndRefusesOtherSlides) {
  office::MemoryHost host(config(HostPath::wps9));
  auto& d = host.app().open("/talks/a.pptx", three_titles());
  d.Run();
  auto& view = d.SlideShowWindow().View();
  view.Next();
  EXPECT_EQ(view.Slide().SlideIndex(), 2);
  view.Last();
  EXPECT_EQ(view.CurrentShowPosition(), 3);
  EXPECT_THROW(view.GotoSlide(4, true), office::Error);
  EXPECT_THROW(view.GotoSlide(0, true), office::Error);
  view.First();
  // Already on slide 1, so this step has no effect and raises no error.
  view.Previous();
  EXPECT_EQ(view.CurrentShowPosition(), 1);
  view.Last();
  view.Next();  // past the last slide the show ends
  EXPECT_EQ(host.app().SlideShowWindows().Count(), 0);
  EXPECT_THROW(d.SlideShowWindow(), office::Error);
  // The view reference was taken before the show ended. It must still be callable afterwards and
  // answer with an Error, so an add-in that holds on to a view gets a refusal it can catch.
  EXPECT_THROW(view.CurrentShowPosition(), office::Error);
}

TEST(SlideShowView, APresentationWithoutSlidesHasNoShow) {
  office::MemoryHost host(config(HostPath::powerpoint));
  auto& d = host.app().open("/talks/empty.txt", {});
  // Run is refused outright, so no window is created and Item(1) on the next line is out of range
  // as well.
  EXPECT_THROW(d.Run(), office::Error);
  EXPECT_THROW(host.app().SlideShowWindows().Item(1), office::Error);
}

TEST(Application, NoActivePresentationIsAnError) {
  office::MemoryHost host(config(HostPath::powerpoint));
  EXPECT_THROW(host.app().ActivePresentation(), office::Error);
  auto& a = host.app().open("/talks/a.pptx", three_titles());
  // Addresses are compared, so this has to be the very object open() returned, not an equal copy.
  EXPECT_EQ(&host.app().ActivePresentation(), &a);
  EXPECT_EQ(a.FullName(), "/talks/a.pptx");
  EXPECT_EQ(a.Path(), "/talks");
}

// ---- saving questions ------------------------------------------------------------

TEST(Saving, CloseAsksOnlyForUnsavedChanges) {
  office::MemoryHost host(config(HostPath::powerpoint));
  auto& clean = host.app().open("/talks/clean.pptx", three_titles());
  EXPECT_TRUE(clean.Close());
  EXPECT_EQ(host.questions(), 0);

  auto& edited = host.app().open("/talks/edited.pptx", three_titles());
  edited.mark_changed();
  // Answers are queued before the call that asks for them. A cancelled close leaves the
  // presentation open and still marked as changed, which is why the second Close asks again and
  // uses up the next answer.
  host.push_answer(office::SaveAnswer::cancel);
  EXPECT_FALSE(edited.Close());
  EXPECT_EQ(host.app().Presentations().Count(), 1);
  host.push_answer(office::SaveAnswer::save);
  EXPECT_TRUE(edited.Close());
  // One entry only: the cancelled attempt saved nothing, and the presentation without changes was
  // closed without being saved.
  EXPECT_EQ(host.saved(), std::vector<std::string>{"edited.pptx"});
  EXPECT_EQ(host.app().Presentations().Count(), 0);
}

TEST(Saving, QuitCancelledKeepsEverythingOpen) {
  office::MemoryHost host(config(HostPath::wps8));
  auto& a = host.app().open("/talks/a.pptx", three_titles());
  auto& b = host.app().open("/talks/b.pptx", three_titles());
  a.mark_changed();
  b.mark_changed();
  // Answers are used in the order the presentations are asked: a is discarded, then b cancels. The
  // cancel must undo the whole quit, so a stays open too, although its question had already been
  // answered.
  host.push_answer(office::SaveAnswer::discard);
  host.push_answer(office::SaveAnswer::cancel);
  EXPECT_FALSE(host.app().Quit());
  EXPECT_FALSE(host.app().quit_requested());
  EXPECT_EQ(host.app().Presentations().Count(), 2);
  EXPECT_TRUE(host.saved().empty());

  // The second Quit asks about both again, so the earlier discard did not clear a's changed mark.
  // This time a is saved and b discarded, which leaves a.pptx as the only saved name.
  host.push_answer(office::SaveAnswer::save);
  host.push_answer(office::SaveAnswer::discard);
  EXPECT_TRUE(host.app().Quit());
  EXPECT_TRUE(host.app().quit_requested());
  EXPECT_EQ(host.saved(), std::vector<std::string>{"a.pptx"});
}

TEST(Saving, ClosingAShownPresentationEndsItsShowFirst) {
  office::MemoryHost host(config(HostPath::powerpoint));
  EventLog log(host.app());
  auto binding = host.app().Advise(log);
  auto& a = host.app().open("/talks/a.pptx", three_titles());
  a.Run();
  EXPECT_TRUE(a.Close());
  // Closing goes through the normal end of a show, so the receiver still hears it, with the count
  // of 1 that PowerPoint reports during the end event.
  EXPECT_EQ(log.lines.back(), "end a.pptx windows 1");
  EXPECT_EQ(host.app().SlideShowWindows().Count(), 0);
}

// ---- command bars ------------------------------------------------------------------

TEST(CommandBars, ByIndexWithAnErrorBeyondAndByNameWithoutCase) {
  // Both kinds of host appear here with and without a menu bar: PowerPoint 11.0 and WPS 8 have
  // one, PowerPoint 16.0 and WPS 9 do not.
  for (auto [path, version] : {std::pair{HostPath::powerpoint, "16.0"}, std::pair{HostPath::powerpoint, "11.0"},
                               std::pair{HostPath::wps9, "12.0"}, std::pair{HostPath::wps8, "8.0"}}) {
    SCOPED_TRACE(std::string(office::host_path_name(path)) + " " + version);
    office::MemoryHost host(config(path, version));
    auto& bars = host.app().CommandBars();
    const int count = bars.Count();
    ASSERT_GT(count, 0);
    // Indexes start at 1, so Count() itself is the last valid one; 0 and count + 1 are both
    // refused.
    EXPECT_NO_THROW(bars.Item(count));
    EXPECT_THROW(bars.Item(count + 1), office::Error);
    EXPECT_THROW(bars.Item(0), office::Error);
    EXPECT_EQ(bars.Item("slide show").Name(), "Slide Show");
    EXPECT_THROW(bars.Item("No Such Bar"), office::Error);
    // version is a plain character pointer here; wrapping it in a std::string makes this compare
    // the text instead of addresses.
    const bool menu = std::string(version) == "11.0" || path == HostPath::wps8;
    // A missing bar is reported by an exception, not by a null result, so the lambda turns the
    // throw into false to compare it with the expected flag. The upper-case name checks the lookup
    // without case once more.
    EXPECT_EQ(bars.Count() > 0 && [&] {
      try {
        bars.Item("MENU BAR");
        return true;
      } catch (const office::Error&) {
        return false;
      }
    }(), menu);
  }
}

TEST(CommandBars, MenuBarOfOlderVersionsHoldsTheSlideShowPopup) {
  office::MemoryHost host(config(HostPath::powerpoint, "11.0"));
  auto& popup = host.app().CommandBars().Item("Menu Bar").Controls().Item(office::kSlideShowPopup);
  EXPECT_EQ(popup.Type(), office::ControlType::popup);
  // No position is given, and the final true marks the control as temporary, which decides whether
  // it survives a restart.
  auto& item = popup.Controls().Add(office::ControlType::button, std::nullopt, true);
  item.set_Caption("时钟设置");
  EXPECT_EQ(&popup.Controls().Item("时钟设置"), &item);
  EXPECT_THROW(item.Controls(), office::Error);  // a button has none
}

// Both controls go in at position 1, so the later one pushes the earlier to position 2. Captions
// need not be unique: a lookup by caption gives the lowest position, here second.
TEST(CommandBars, AddBeforeOneFindFirstByCaptionDelete) {
  office::MemoryHost host(config(HostPath::powerpoint));
  auto& controls = host.app().CommandBars().Item("Slide Show").Controls();
  const int before = controls.Count();
  auto& first = controls.Add(office::ControlType::button, 1, false);
  first.set_Caption("显示Zorvia");
  auto& second = controls.Add(office::ControlType::button, 1, false);
  second.set_Caption("显示Zorvia");
  EXPECT_EQ(controls.Count(), before + 2);
  EXPECT_EQ(&controls.Item(1), &second);
  EXPECT_EQ(&controls.Item(2), &first);
  EXPECT_EQ(&controls.Item("显示Zorvia"), &second);  // the first match
  // With before + 2 controls present, before + 3 is the place just after the last one; before + 4
  // would leave a gap and is refused.
  EXPECT_THROW(controls.Add(office::ControlType::button, before + 4), office::Error);

  // Each call looks the caption up afresh, so the first removes second and the next removes first.
  // Cleanup code must repeat this until the lookup throws if it wants every duplicate gone.
  controls.Item("显示Zorvia").Delete();
  controls.Item("显示Zorvia").Delete();
  EXPECT_THROW(controls.Item("显示Zorvia"), office::Error);
  EXPECT_EQ(controls.Count(), before);
  EXPECT_THROW(first.Caption(), office::Error);  // a deleted control refuses
}

TEST(CommandBars, TemporaryControlsAreGoneAfterARestart) {
  office::MemoryHost host(config(HostPath::powerpoint, "11.0"));
  auto& bars = host.app().CommandBars();
  auto& kept = bars.Item("Slide Show").Controls().Add(office::ControlType::button, 1, false);
  kept.set_Caption("kept");
  auto& popup = bars.Item("Menu Bar").Controls().Item(office::kSlideShowPopup).Controls();
  popup.Add(office::ControlType::button, std::nullopt, true).set_Caption("temporary");
  bars.Item("Standard").Controls().Add(office::ControlType::button, std::nullopt, true).set_Caption("temporary");

  // Nothing fetched before this call is used after it: the bars and controls are all looked up
  // again. Only the control added with temporary set to false is found, still at position 1.
  host.restart();

  auto& again = host.app().CommandBars();
  EXPECT_EQ(again.Item("Slide Show").Controls().Item(1).Caption(), "kept");
  EXPECT_THROW(again.Item("Menu Bar").Controls().Item(office::kSlideShowPopup).Controls().Item("temporary"),
               office::Error);
  EXPECT_THROW(again.Item("Standard").Controls().Item("temporary"), office::Error);
}

class ClickLog final : public office::CommandBarButtonEvents {
 public:
  explicit ClickLog(std::string name, bool cancel = true) : name_(std::move(name)), cancel_(cancel) {}
  void Click(office::CommandBarControl& Ctrl, bool& cancel_default) override {
    lines.push_back(name_ + " " + Ctrl.Caption());
    // The flag is only ever raised, never set back to false, so a receiver that passes cannot undo
    // the cancel of another one.
    if (cancel_) cancel_default = true;
  }
  std::vector<std::string> lines;

 private:
  std::string name_;
  bool cancel_;
};

// A receiver bound to one control hears clicks on all controls that share its Tag, across
// different bars. Handlers therefore have to look at Ctrl to learn which one was clicked, as the
// captions in the log show.
TEST(CommandBars, ClickReachesEveryReceiverBoundToTheSameTag) {
  office::MemoryHost host(config(HostPath::powerpoint, "11.0"));
  auto& app = host.app();
  auto add = [&](std::string_view bar, std::string caption, std::string tag) -> office::BarControl& {
    auto& c = app.CommandBars().Item(bar).Controls().Add(office::ControlType::button, 1, false);
    c.set_Caption(caption);
    c.set_Tag(tag);
    // The cast is unchecked and relies on Add handing out BarControl objects; click and Bind are
    // given that type in these tests.
    return static_cast<office::BarControl&>(c);
  };
  auto& show_a = add("Slide Show", "show a", "time_check");
  auto& show_b = add("Standard", "show b", "time_check");
  auto& menu = add("Menu Bar", "settings", "time_check");
  auto& untagged = add("Standard", "plain", "");
  auto& other_untagged = add("Standard", "plain too", "");

  ClickLog shared("shared");
  ClickLog own("own");
  auto b1 = app.CommandBars().Bind(show_b, shared);  // bound to one, hears all three
  auto b2 = app.CommandBars().Bind(untagged, own);   // an empty Tag is no group

  app.click(show_a);
  app.click(menu);
  app.click(show_b);
  app.click(other_untagged);
  app.click(untagged);
  EXPECT_EQ(shared.lines, (std::vector<std::string>{"shared show a", "shared settings", "shared show b"}));
  EXPECT_EQ(own.lines, std::vector<std::string>{"own plain"});

  // Dropping the binding ends delivery for the whole group, so the click on show_a leaves the log
  // at three lines.
  b1.reset();
  app.click(show_a);
  EXPECT_EQ(shared.lines.size(), 3u);
}

TEST(CommandBars, TheHostsOwnActionRunsUnlessAReceiverCancels) {
  office::MemoryHost host(config(HostPath::powerpoint));
  auto& app = host.app();
  // The show has to be running, since the clicked control's own action is to move it one slide on
  // and its position is how the test sees whether that action ran.
  app.open("/talks/a.pptx", three_titles()).Run();
  auto& next = static_cast<office::BarControl&>(app.CommandBars().Item("Slide Show").Controls().Item("下一张(&N)"));
  next.set_Tag("nav");
  ClickLog cancelling("c", true);
  auto binding = app.CommandBars().Bind(next, cancelling);
  app.click(next);
  EXPECT_EQ(app.SlideShowWindows().Item(1).View().CurrentShowPosition(), 1);
  // The first receiver must be unbound before the second click; otherwise it would cancel again
  // and the show would stay at 1 instead of moving to 2.
  binding.reset();
  ClickLog passing("p", false);
  auto binding2 = app.CommandBars().Bind(next, passing);
  app.click(next);
  EXPECT_EQ(app.SlideShowWindows().Item(1).View().CurrentShowPosition(), 2);
}

// ---- running objects ------------------------------------------------------------------

TEST(RunningObjects, EachHostIsFoundUnderItsOwnProgIdOnly) {
  struct Case {
    HostPath path;
    const char* progid;
  };
  const std::vector<const char*> all = {"PowerPoint.Application", "Kwpp.Application", "WPP.Application"};
  for (const Case c : {Case{HostPath::powerpoint, "PowerPoint.Application"}, Case{HostPath::wps9, "Kwpp.Application"},
                       Case{HostPath::wps8, "WPP.Application"}}) {
    SCOPED_TRACE(c.progid);
    // Declared outside the host's block so that it outlives the host, which enters itself on
    // construction and must be gone from the list after destruction.
    office::RunningObjects running;
    {
      office::MemoryHost host(config(c.path), &running);
      for (const char* progid : all) {
        EXPECT_EQ(running.find(progid), std::string(progid) == c.progid ? &host.app() : nullptr) << progid;
      }
      std::string lower(c.progid);
      // std::tolower is undefined for negative values other than EOF, hence the cast through
      // unsigned char. The lookup that follows shows that ProgIDs are matched without regard to
      // case.
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_EQ(running.find(lower), &host.app());
    }
    EXPECT_EQ(running.find(c.progid), nullptr);  // gone with the host
  }
}

}  // namespace
