#pragma once
// Runs a database's long calls on a worker thread while the user-interface thread waits in a
// local event loop: the window repaints and its timers tick. Input meanwhile is held, not
// given to the program, and given afterwards in the order it came (keys to the widget that
// has the focus then, clicks to the widget clicked); windows opened during the wait (a modal
// question) take their input as usual. After ShowBoxAfterMs a small box in the active window
// says what is being waited for, with "Cancelar" (or Escape), which asks the engine to stop
// the call (a call that cannot be cancelled shows it disabled). Asking to cancel never waits on
// the engine: a server that has stopped answering may not hear it. Short calls come back
// before any event loop starts, as long as the short waits since the event loop last turned
// stay short together: a chain of calls (a module opening through a busy server) waits in
// the event loop once they are not.
//
// Install one on a Database (SetLongCallRunner) and keep it alive while the database is.

#include <QObject>
#include <QPointer>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "toolkit/db/LongCall.h"

class QEvent;
class QFrame;
class QLabel;
class QPushButton;
class QWidget;

class WorkerCallRunner final : public QObject, public LongCallRunner {
  Q_OBJECT
 public:
  static constexpr int ShowBoxAfterMs = 500;

  explicit WorkerCallRunner(QObject* parent = nullptr);
  ~WorkerCallRunner() override;

  void Run(const QString& what, const std::function<void()>& call,
           const std::function<void()>& cancel) override;

  // For tests: every call of every runner waits in the event loop and takes the quick wait
  // longer, as through a busy server, so that the code around a call meets the loop turning
  // inside it whatever the machine's speed.
  static void SetAlwaysWaitInEventLoop(bool always);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Job;
  struct HeldEvent {
    QPointer<QObject> receiver;
    std::unique_ptr<QEvent> event;
  };
  void WorkerLoop();
  // waited: how long the call was already waited for before the loop.
  void WaitInEventLoop(const std::shared_ptr<Job>& job, const QString& what,
                       const std::function<void()>& cancel, std::chrono::nanoseconds waited);
  void ShowBox(const QString& what);
  void HideBox();
  void CancelNow();
  void StartHolding();
  void StopHoldingWhenDone();
  void StopHolding();
  void Replay();
  bool InsideBox(QObject* watched) const;
  bool InsideHeldWindow(QObject* watched) const;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  std::shared_ptr<Job> pending_;
  bool quit_ = false;
  std::thread worker_;

  int waiting_ = 0;  // calls waiting in an event loop now, nested ones included
  // Time spent waiting for quick calls since the event loop last turned, and whether a turn
  // is awaited to start it again.
  std::chrono::nanoseconds quickSpent_{0};
  bool turnAwaited_ = false;
  bool holding_ = false;
  bool replaying_ = false;
  std::deque<HeldEvent> held_;
  QEvent* delivering_ = nullptr;          // the held event being given again now
  QList<QPointer<QWidget>> heldWindows_;  // the windows shown when the wait began
  std::function<void()> cancel_;          // of the innermost waiting call
  QPointer<QFrame> box_;
  QLabel* boxText_ = nullptr;
  QPushButton* boxCancel_ = nullptr;
};
