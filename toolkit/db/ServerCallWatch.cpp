#include "toolkit/db/ServerCallWatch_p.h"

#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

namespace fb {

using Clock = std::chrono::steady_clock;

struct ServerCallWatch::Entry {
  Ref<Firebird::IAttachment> attachment;
  Clock::time_point deadline = Clock::time_point::max();  // max: never closed
  Clock::duration limit{0};
  std::atomic<Clock::rep> lastAnswer{0};  // Answered(), as ticks of Clock; 0: none
  bool cancelAsked = false;
  bool cancelSent = false;
  Closed closed = Closed::No;
};

namespace {

// One thread for the process, made at the first call watched and never ended: it may sit in
// the client library for as long as a dead server keeps it there.
class WatchThread {
 public:
  static WatchThread& Instance() {
    static WatchThread* instance = new WatchThread;  // outlives every static destructor
    return *instance;
  }

  void Add(const std::shared_ptr<ServerCallWatch::Entry>& entry) {
    std::lock_guard lock(mutex_);
    entries_.push_back(entry);
    if (entry->deadline < nextWake_) {
      earlier_ = true;
      wake_.notify_one();
    }
  }

  void Remove(const std::shared_ptr<ServerCallWatch::Entry>& entry) {
    std::lock_guard lock(mutex_);
    entries_.remove(entry);
  }

  void Cancel(const std::shared_ptr<ServerCallWatch::Entry>& entry, bool closeIfUnheard) {
    std::lock_guard lock(mutex_);
    if (entry->cancelAsked) return;
    entry->cancelAsked = true;
    if (closeIfUnheard)
      entry->deadline =
          std::min(entry->deadline, Clock::now() + ServerCallWatch::kCancelHeardWithin);
    wake_.notify_one();
  }

  ServerCallWatch::Closed WhyClosed(const ServerCallWatch::Entry& entry) {
    std::lock_guard lock(mutex_);
    return entry.closed;
  }

 private:
  WatchThread() {
    std::thread([this] { Loop(); }).detach();
  }

  void Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      nextWake_ = Clock::time_point::max();
      for (const auto& e : entries_) nextWake_ = std::min(nextWake_, e->deadline);
      earlier_ = false;
      const auto woken = [this] { return earlier_ || Due(); };
      if (nextWake_ == Clock::time_point::max())
        wake_.wait(lock, woken);
      else
        wake_.wait_until(lock, nextWake_, woken);
      nextWake_ = Clock::time_point::min();  // busy: an Add need not wake the loop
      // The calls into the client library are made without the lock: they may take long.
      for (auto it = entries_.begin(); it != entries_.end();) {
        std::shared_ptr<ServerCallWatch::Entry> e = *it;
        const bool cancel = e->cancelAsked && !e->cancelSent;
        bool close = !cancel && e->deadline <= Clock::now();
        if (close && !e->cancelAsked) {
          // Answers came meanwhile: the time counts from the last one.
          const Clock::time_point again =
              Clock::time_point(Clock::duration(e->lastAnswer.load())) + e->limit;
          if (e->lastAnswer.load() != 0 && again > Clock::now()) {
            e->deadline = again;
            close = false;
          }
        }
        if (!cancel && !close) {
          ++it;
          continue;
        }
        if (cancel) {
          e->cancelSent = true;
        } else {
          e->closed = e->cancelAsked ? ServerCallWatch::Closed::CancelUnheard
                                     : ServerCallWatch::Closed::NoAnswer;
          it = entries_.erase(it);
        }
        lock.unlock();
        Status status;  // a call ended meanwhile leaves nothing to cancel: no fault
        e->attachment->cancelOperation(status.get(), cancel ? fb_cancel_raise : fb_cancel_abort);
        lock.lock();
        it = entries_.begin();  // the list may have changed meanwhile
      }
    }
  }

  bool Due() const {
    const auto now = Clock::now();
    for (const auto& e : entries_)
      if ((e->cancelAsked && !e->cancelSent) || e->deadline <= now) return true;
    return false;
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::list<std::shared_ptr<ServerCallWatch::Entry>> entries_;
  Clock::time_point nextWake_ = Clock::time_point::max();
  bool earlier_ = false;  // a call came that is due before the loop's next wake
};

}  // namespace

ServerCallWatch::ServerCallWatch(Firebird::IAttachment* attachment, std::chrono::milliseconds limit)
    : entry_(std::make_shared<Entry>()) {
  attachment->addRef();
  entry_->attachment.reset(attachment);
  hasLimit_ = limit.count() > 0;
  if (hasLimit_) {
    entry_->deadline = Clock::now() + limit;
    entry_->limit = limit;
    WatchThread::Instance().Add(entry_);
    added_ = true;
  }
}

ServerCallWatch::~ServerCallWatch() {
  if (added_) WatchThread::Instance().Remove(entry_);
}

void ServerCallWatch::Cancel() {
  auto& watch = WatchThread::Instance();
  if (!added_) watch.Add(entry_);  // watched from now on, for the cancel only
  added_ = true;
  watch.Cancel(entry_, hasLimit_);
}

ServerCallWatch::Closed ServerCallWatch::WhyClosed() const {
  return added_ ? WatchThread::Instance().WhyClosed(*entry_) : Closed::No;
}

void ServerCallWatch::Answered() {
  entry_->lastAnswer.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

}  // namespace fb
