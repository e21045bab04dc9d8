#pragma once
// The wait cursor over every window of the program while long work runs on
// the user-interface thread; the cursor comes back when the work's scope
// ends. Scopes nest. Work that goes on in steps while the windows answer
// shows the working cursor (the arrow with the wait sign) instead. Long
// work keeps the windows painted between its parts (paint_pending) or runs
// on a thread beside them, the windows painted (paint_while) or answering
// as well (answer_while, under the working cursor).

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>

#include <atomic>
#include <future>
#include <thread>
#include <type_traits>
#include <utility>

class QAbstractEventDispatcher;

namespace platform::forms {

class BusyCursor {
 public:
  enum class Kind { wait, working };
  explicit BusyCursor(Kind kind = Kind::wait) {
    QGuiApplication::setOverrideCursor(QCursor(kind == Kind::wait ? Qt::WaitCursor : Qt::BusyCursor));
  }
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

  // Lets the windows paint between parts of the work; the user's clicks
  // and keys wait until the work is done (the scope's end).
  void paint_pending() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

  // Runs `work` on a thread of its own and gives its result, or throws what
  // it threw. Until it ends this thread paints and serves its timers and
  // posted events, as paint_pending does; the user's clicks and keys wait.
  // `work` must touch no window, nor anything those events may change.
  template <class Work>
  std::invoke_result_t<Work&> paint_while(Work work) {
    return beside(std::move(work), QEventLoop::ExcludeUserInputEvents);
  }

  // As paint_while, and the user's clicks and keys are served meanwhile
  // too: the windows answer while the work runs. The caller keeps the
  // controls that would start what the work's result changes off until it
  // is done, and finds out afterwards whether its window is still loaded.
  template <class Work>
  std::invoke_result_t<Work&> answer_while(Work work) {
    return beside(std::move(work), QEventLoop::AllEvents);
  }

 private:
  template <class Work>
  std::invoke_result_t<Work&> beside(Work work, QEventLoop::ProcessEventsFlags served) {
    using Result = std::invoke_result_t<Work&>;
    std::packaged_task<Result()> task(std::move(work));
    std::future<Result> result = task.get_future();
    WorkEnd end;
    std::thread worker([&task, &end] {
      task();  // keeps the result or the exception for get()
      end.set();
    });
    {
      // Joined also when a handler run meanwhile throws.
      struct Join {
        std::thread& t;
        ~Join() { t.join(); }
      } join{worker};
      end.serve_until_set(served);
    }
    return result.get();
  }

  // The end of work on another thread, which wakes this thread's events.
  class WorkEnd {
   public:
    WorkEnd();
    void set();
    // Handles this thread's events of the kinds `served` until set.
    void serve_until_set(QEventLoop::ProcessEventsFlags served);

   private:
    std::atomic<bool> set_{false};
    QAbstractEventDispatcher* events_;
  };
};

}  // namespace platform::forms
