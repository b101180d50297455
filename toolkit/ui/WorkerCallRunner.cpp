#include "toolkit/ui/WorkerCallRunner.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <chrono>

// Qt's own entry for synthesised key presses: offers the key to the shortcuts first, as a key
// from the window system is. Exported by QtGui for its test library.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k,
                                               Qt::KeyboardModifiers mods, const QString& text,
                                               bool autorep, ushort count);

namespace {

// A call back within this time never starts an event loop: most calls are this short.
constexpr auto kQuickCall = std::chrono::milliseconds(20);

std::atomic<bool> alwaysWaitInEventLoop{false};  // read by the workers too

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Close:
      return true;
    default:
      return false;
  }
}

// Input given again later; moves and the window system's shortcut probes are not.
bool IsKept(QEvent::Type type) {
  return type != QEvent::MouseMove && type != QEvent::ShortcutOverride;
}

}  // namespace

struct WorkerCallRunner::Job {
  const std::function<void()>* call = nullptr;
  bool done = false;  // under the runner's mutex
  std::exception_ptr error;
  QPointer<QEventLoop> loop;  // the user-interface thread's only
};

void WorkerCallRunner::SetAlwaysWaitInEventLoop(bool always) {
  alwaysWaitInEventLoop = always;
}

WorkerCallRunner::WorkerCallRunner(QObject* parent) : QObject(parent) {
  worker_ = std::thread([this] { WorkerLoop(); });
}

WorkerCallRunner::~WorkerCallRunner() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  worker_.join();
  if (holding_) qApp->removeEventFilter(this);
  delete box_;
}

void WorkerCallRunner::WorkerLoop() {
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return quit_ || pending_; });
      if (!pending_) return;
      job = std::move(pending_);
    }
    try {
      (*job->call)();
      // As through a busy server: the call ends after what the engine sent meanwhile on
      // threads of its own (an event's answer) has reached the waiting loop.
      if (alwaysWaitInEventLoop) std::this_thread::sleep_for(kQuickCall);
    } catch (...) {
      job->error = std::current_exception();
    }
    {
      std::lock_guard lock(mutex_);
      job->done = true;
    }
    finished_.notify_all();
    QMetaObject::invokeMethod(
        this,
        [job] {
          if (job->loop) job->loop->quit();
        },
        Qt::QueuedConnection);
  }
}

void WorkerCallRunner::Run(const QString& what, const std::function<void()>& call,
                           const std::function<void()>& cancel) {
  // Calls from another thread, or while the worker is busy with one that waits for this
  // thread's loop (another database's call from inside the wait), run where they are.
  bool busy = false;
  {
    std::lock_guard lock(mutex_);
    busy = static_cast<bool>(pending_);
  }
  if (QThread::currentThread() != thread() || busy || waiting_ > 0) {
    call();
    return;
  }
  auto job = std::make_shared<Job>();
  job->call = &call;
  {
    std::lock_guard lock(mutex_);
    pending_ = job;
  }
  wake_.notify_one();
  bool done = false;
  const auto quickLeft = kQuickCall - quickSpent_;
  const auto started = std::chrono::steady_clock::now();
  if (!alwaysWaitInEventLoop) {
    std::unique_lock lock(mutex_);
    done = quickLeft.count() > 0 ? finished_.wait_for(lock, quickLeft, [&] { return job->done; })
                                 : job->done;
  }
  const auto waited = std::chrono::steady_clock::now() - started;
  quickSpent_ += waited;
  if (!turnAwaited_) {
    // Posted: runs once the event loop turns again, in a wait's loop too.
    turnAwaited_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          quickSpent_ = std::chrono::nanoseconds(0);
          turnAwaited_ = false;
        },
        Qt::QueuedConnection);
  }
  if (!done) WaitInEventLoop(job, what, cancel, waited);
  if (job->error) std::rethrow_exception(job->error);
}

void WorkerCallRunner::WaitInEventLoop(const std::shared_ptr<Job>& job, const QString& what,
                                       const std::function<void()>& cancel,
                                       std::chrono::nanoseconds waited) {
  ++waiting_;
  StartHolding();
  cancel_ = cancel;
  QTimer boxTimer;
  boxTimer.setSingleShot(true);
  connect(&boxTimer, &QTimer::timeout, this, [this, what] { ShowBox(what); });
  // The box comes ShowBoxAfterMs after the call began: less what it already waited (the
  // quick wait shared since the loop last turned may have left it little or nothing).
  const auto waitedMs = std::chrono::duration_cast<std::chrono::milliseconds>(waited).count();
  boxTimer.start(static_cast<int>(qMax<qint64>(0, ShowBoxAfterMs - waitedMs)));
  QEventLoop loop;
  job->loop = &loop;
  bool done = false;
  if (!alwaysWaitInEventLoop) {
    std::lock_guard lock(mutex_);
    done = job->done;
  }
  // The worker's quit is posted after the call is done, so a loop started late still ends.
  if (!done) loop.exec();
  cancel_ = nullptr;
  --waiting_;
  HideBox();
  StopHoldingWhenDone();
}

void WorkerCallRunner::ShowBox(const QString& what) {
  QWidget* window = QApplication::activeWindow();
  if (!window && !heldWindows_.isEmpty()) window = heldWindows_.first();
  if (!window) return;
  if (!box_ || box_->parentWidget() != window) {
    delete box_;
    box_ = new QFrame(window);
    box_->setObjectName(QStringLiteral("LongCallBox"));
    box_->setFrameShape(QFrame::StyledPanel);
    box_->setFrameShadow(QFrame::Raised);
    box_->setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(box_);
    boxText_ = new QLabel(box_);
    boxText_->setObjectName(QStringLiteral("LongCallText"));
    boxCancel_ = new QPushButton(QStringLiteral("Cancelar"), box_);
    boxCancel_->setObjectName(QStringLiteral("btnCancelarEspera"));
    boxCancel_->setFocusPolicy(Qt::NoFocus);  // the focus stays where the user left it
    connect(boxCancel_, &QPushButton::clicked, this, [this] { CancelNow(); });
    layout->addWidget(boxText_);
    layout->addWidget(boxCancel_);
  }
  boxText_->setText(what + QStringLiteral("…"));
  boxCancel_->setEnabled(static_cast<bool>(cancel_));
  box_->adjustSize();
  box_->move((window->width() - box_->width()) / 2, window->height() - box_->height() - 48);
  box_->raise();
  box_->show();
}

void WorkerCallRunner::HideBox() {
  if (waiting_ == 0 && box_) box_->hide();
}

void WorkerCallRunner::CancelNow() {
  if (!cancel_) return;
  if (boxText_) boxText_->setText(QStringLiteral("Cancelando…"));
  if (boxCancel_) boxCancel_->setEnabled(false);
  cancel_();
}

void WorkerCallRunner::StartHolding() {
  if (holding_) return;
  holding_ = true;
  heldWindows_.clear();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) heldWindows_.append(w);
  qApp->installEventFilter(this);
}

void WorkerCallRunner::StopHoldingWhenDone() {
  if (waiting_ > 0 || replaying_) return;
  // Nothing came meanwhile: the next input goes straight to the program, as if no wait had
  // been, instead of queueing behind a replay turn that has nothing to give.
  if (held_.empty()) {
    StopHolding();
    return;
  }
  // Given after the caller has applied the call's result: the queued turn comes then.
  QMetaObject::invokeMethod(
      this, [this] { Replay(); }, Qt::QueuedConnection);
}

void WorkerCallRunner::StopHolding() {
  holding_ = false;
  heldWindows_.clear();
  qApp->removeEventFilter(this);
}

void WorkerCallRunner::Replay() {
  if (replaying_ || waiting_ > 0 || !holding_) return;
  replaying_ = true;
  while (!held_.empty() && waiting_ == 0) {
    HeldEvent held = std::move(held_.front());
    held_.pop_front();
    if (!held.receiver) continue;
    QEvent* event = held.event.get();
    QObject* target = held.receiver;
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
      // Keys go where the focus is now, as keys typed ahead do.
      if (QWidget* focus = QApplication::focusWidget(); focus && !held.receiver->isWindowType())
        target = focus;
      if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        QObject* focusObject = QApplication::focusWidget()
                                   ? static_cast<QObject*>(QApplication::focusWidget())
                                   : target;
        if (qt_sendShortcutOverrideEvent(focusObject, key->timestamp(), key->key(),
                                         key->modifiers(), key->text(), key->isAutoRepeat(),
                                         static_cast<ushort>(key->count())))
          continue;
      }
    }
    delivering_ = event;
    QCoreApplication::sendEvent(target, event);
    delivering_ = nullptr;
  }
  replaying_ = false;
  if (waiting_ == 0 && held_.empty()) StopHolding();
}

bool WorkerCallRunner::InsideBox(QObject* watched) const {
  if (!box_ || !box_->isVisible()) return false;
  if (auto* widget = qobject_cast<QWidget*>(watched))
    return widget == box_ || box_->isAncestorOf(widget);
  return false;
}

bool WorkerCallRunner::InsideHeldWindow(QObject* watched) const {
  for (const QPointer<QWidget>& window : heldWindows_) {
    if (!window) continue;
    if (watched->isWindowType()) {
      if (window->windowHandle() == watched) return true;
    } else if (auto* widget = qobject_cast<QWidget*>(watched);
               widget && widget->window() == window) {
      return true;
    }
  }
  return false;
}

bool WorkerCallRunner::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (!holding_ || !IsInput(type) || !event->spontaneous()) return false;
  // A held event given again now, and what Qt makes of it (the event for the widget under the
  // mouse, the shortcut probe of a key).
  if (delivering_ && waiting_ == 0) return false;
  if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && box_ &&
      box_->isVisible() && waiting_ > 0 && cancel_) {
    CancelNow();
    return true;
  }
  if (InsideBox(watched)) return false;
  // A click on the box reaches its window first.
  if (watched->isWindowType() && box_ && box_->isVisible() &&
      (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
       type == QEvent::MouseMove)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    QWidget* top = box_->window();
    QWidget* under =
        top->windowHandle() == watched ? top->childAt(mouse->position().toPoint()) : nullptr;
    if (under && (under == box_ || box_->isAncestorOf(under))) return false;
  }
  if (!InsideHeldWindow(watched)) return false;  // a window opened meanwhile (a question)
  if (type == QEvent::ShortcutOverride) {
    event->accept();  // no shortcut now: its key comes next and waits with the rest
    return true;
  }
  if (IsKept(type)) {
    if (type == QEvent::Close) event->ignore();
    held_.push_back({QPointer<QObject>(watched), std::unique_ptr<QEvent>(event->clone())});
  }
  return true;
}
