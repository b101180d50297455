#include "toolkit/db/DatabaseEvents.h"

#include <QByteArray>
#include <QDebug>
#include <QList>
#include <QMetaObject>
#include <QPair>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "toolkit/db/DataLayerAccess_p.h"
#include "toolkit/db/Database.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/FirebirdApi_p.h"

namespace {

constexpr unsigned char kEventBlockVersion = 1;  // EPB_version1
constexpr int kBusyRetryMs = 50;
// How long a commit of our own waits for the engine's first answer, which comes at once
// unless the server is far or busy.
constexpr auto kFirstAnswerWait = std::chrono::milliseconds(1000);

// The block the engine reads and answers: a version byte, then each name (a length byte and
// its bytes) with the count last known, four bytes, least significant first.
QByteArray EventBlock(const QStringList& names, const QList<quint32>& counts) {
  QByteArray block(1, char(kEventBlockVersion));
  for (qsizetype i = 0; i < names.size(); ++i) {
    const QByteArray name = names[i].toUtf8().left(255);
    block.append(char(name.size()));
    block.append(name);
    const quint32 count = counts[i];
    for (int b = 0; b < 4; ++b) block.append(char((count >> (8 * b)) & 0xFF));
  }
  return block;
}

// The counts of an answered block, in the order of its names; empty when it is malformed.
QList<quint32> BlockCounts(const QByteArray& block, qsizetype names) {
  QList<quint32> counts;
  qsizetype at = 1;
  while (counts.size() < names) {
    if (at >= block.size()) return {};
    const auto length = static_cast<unsigned char>(block[at]);
    at += 1 + length;
    if (at + 4 > block.size()) return {};
    quint32 count = 0;
    for (int b = 0; b < 4; ++b)
      count |= quint32(static_cast<unsigned char>(block[at + b])) << (8 * b);
    counts.append(count);
    at += 4;
  }
  return counts;
}

const char* const kUnavailable =
    "No llegan los avisos de cambios de la base de datos (el puerto de eventos del servidor no "
    "responde): lo que guarden otros usuarios se verá al volver a leer los datos";

}  // namespace

// Runs on the engine's thread: copies the answered block and hands it to the hub's thread.
// Reference-counted, since the engine may still hold it after the hub let go of it.
class DatabaseEvents::Callback final
    : public Firebird::IEventCallbackImpl<Callback, Firebird::CheckStatusWrapper> {
 public:
  Callback(DatabaseEvents* hub, quint64 request) : hub_(hub), request_(request) {}

  void addRef() { ++refs_; }
  int release() {
    if (--refs_ == 0) {
      delete this;
      return 0;
    }
    return 1;
  }
  void eventCallbackFunction(unsigned length, const unsigned char* events) {
    // A cancelled request may be answered with nothing.
    if (length == 0 || events == nullptr) return;
    const QByteArray block(reinterpret_cast<const char*>(events), int(length));
    const std::lock_guard lock(mutex_);
    arrived_ = block;
    answered_.notify_all();
    if (!hub_) return;
    DatabaseEvents* hub = hub_;
    const quint64 request = request_;
    QMetaObject::invokeMethod(
        hub, [hub, request, block] { hub->Delivered(request, block); }, Qt::QueuedConnection);
  }
  // The answer once it has reached this process, waiting for it at most `wait`; empty when it
  // has not come by then. Read on the hub's thread before the queued delivery is.
  QByteArray Arrived(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    answered_.wait_for(lock, wait, [this] { return !arrived_.isEmpty(); });
    return arrived_;
  }
  // The hub no longer takes answers (it is cancelling or going away).
  void Detach() {
    const std::lock_guard lock(mutex_);
    hub_ = nullptr;
  }

 private:
  std::mutex mutex_;
  std::condition_variable answered_;
  QByteArray arrived_;
  DatabaseEvents* hub_;
  const quint64 request_;
  std::atomic<int> refs_{1};
};

struct DatabaseEvents::Request {
  quint64 serial = 0;
  Callback* callback = nullptr;  // one reference held here
  fb::Ref<Firebird::IEvents> events;

  ~Request() {
    events.reset();
    if (callback) {
      callback->Detach();
      callback->release();
    }
  }
};

DatabaseEvents* DatabaseEvents::Of(Database* database) {
  if (auto* found = database->findChild<DatabaseEvents*>(QString(), Qt::FindDirectChildrenOnly))
    return found;
  return new DatabaseEvents(database);
}

DatabaseEvents::DatabaseEvents(Database* database) : QObject(database), database_(database) {
  connect(database, &Database::AttachmentClosing, this, [this] {
    Cancel();
    // A new attachment may meet counts started anew (a restarted server).
    for (Count& c : counts_) c = Count{};
  });
  connect(database, &Database::AttachmentOpened, this, [this] { Queue(); });
}

DatabaseEvents::~DatabaseEvents() {
  Cancel();
}

void DatabaseEvents::Listen(const QString& name) {
  if (listeners_[name]++ == 0) Queue();
}

void DatabaseEvents::Ignore(const QString& name) {
  const auto it = listeners_.find(name);
  if (it == listeners_.end()) return;
  if (--*it > 0) return;
  listeners_.erase(it);
  counts_.remove(name);
  Queue();
}

bool DatabaseEvents::Listening(const QString& name) const {
  return listeners_.contains(name);
}

void DatabaseEvents::ExpectOwn(const QString& name, int count) {
  const auto it = counts_.find(name);
  if (it == counts_.end() || !listeners_.contains(name)) return;
  if (!it->known) LearnFirstCounts(name);
  // Still unknown: no first answer was asked for yet, and when it is it will hold this
  // commit's posts in its count so far.
  if (it->known) it->own += count;
}

void DatabaseEvents::LearnFirstCounts(const QString& name) {
  // The first answer tells the counts so far. It may have been taken before this commit yet
  // be handed over after it, when this commit's posts would pass for another user's: so it
  // is read here, before the commit, from the engine's thread if need be. Its queued delivery
  // then finds nothing new.
  if (!request_ || !queued_.contains(name)) return;  // not asked for yet: nothing to wait for
  const QList<quint32> counts =
      BlockCounts(request_->callback->Arrived(kFirstAnswerWait), queued_.size());
  for (qsizetype i = 0; i < counts.size(); ++i) {
    const auto it = counts_.find(queued_[i]);
    if (it != counts_.end() && !it->known) *it = Count{true, counts[i], 0};
  }
}

void DatabaseEvents::ForgetOwn(const QString& name, int count) {
  const auto it = counts_.find(name);
  if (it != counts_.end()) it->own = qMax(0, it->own - count);
}

void DatabaseEvents::Cancel() noexcept {
  if (!request_) return;
  request_->callback->Detach();
  if (request_->events && database_->Connected()) {
    fb::Status status;
    DataLayerAccess::RunBounded(*database_, [&] { request_->events->cancel(&status); });
    if (!status.Failed()) request_->events.release();  // a successful cancel frees it
  }
  request_.reset();
  queued_.clear();
}

void DatabaseEvents::Queue() {
  // The connection is busy with a call on another thread: asked again on a later turn, so the
  // window does not wait for the call here.
  if (database_->CallInFlight()) {
    if (!retryQueued_) {
      retryQueued_ = true;
      QTimer::singleShot(kBusyRetryMs, this, [this] {
        retryQueued_ = false;
        Queue();
      });
    }
    return;
  }
  Cancel();
  if (listeners_.isEmpty() || !database_->Connected() || !failure_.isEmpty()) return;
  QStringList names = listeners_.keys();
  names.sort();
  QList<quint32> counts;
  for (const QString& name : names) {
    const Count& c = counts_[name];
    counts.append(c.known ? c.value : 0);  // 0: answered at once with the count so far
  }
  const QByteArray block = EventBlock(names, counts);
  auto request = std::make_unique<Request>();
  request->serial = ++requestSerial_;
  request->callback = new Callback(this, request->serial);
  fb::Status status;
  Firebird::IAttachment* attachment = DataLayerAccess::Attachment(*database_);
  asking_ = request->serial;
  earlyAnswer_.reset();
  DataLayerAccess::RunLong(*database_, [&] {  // waits for the server's answer
    request->events.reset(
        attachment->queEvents(&status, request->callback, unsigned(block.size()),
                              reinterpret_cast<const unsigned char*>(block.data())));
  });
  asking_ = 0;
  std::optional<QByteArray> early = std::exchange(earlyAnswer_, std::nullopt);
  if (status.Failed()) {
    request->events.release();  // nothing was made
    failure_ = QString::fromUtf8(kUnavailable);
    // A server that cannot open its event port drops the whole connection: connect again at
    // once, so that the user's next action does not meet it gone.
    const bool lost = status.ConnectionLost();
    try {
      status.Check();  // counts the loss
    } catch (const DatabaseError& e) {
      // Told once per connection; the log keeps the engine's own words for whoever looks
      // after the server.
      qWarning().noquote() << failure_ << "-" << e.what();
    }
    if (lost) {
      try {
        database_->Revive();
      } catch (const DatabaseError&) {
        // The server itself is gone: the next action says so.
      }
    }
    emit EventsUnavailable(failure_);
    return;
  }
  request_ = std::move(request);
  queued_ = names;
  // On a later turn, as an answer coming after the call would be.
  if (early)
    QMetaObject::invokeMethod(
        this, [this, serial = request_->serial, block = *early] { Delivered(serial, block); },
        Qt::QueuedConnection);
}

void DatabaseEvents::Delivered(quint64 request, const QByteArray& block) {
  if (request == asking_ && request != 0) {
    earlyAnswer_ = block;
    return;
  }
  if (!request_ || request != request_->serial) return;  // an answer to a request let go of
  const QList<quint32> counts = BlockCounts(block, queued_.size());
  const QStringList names = queued_;
  // The request is answered: it is done with, and asked for again with the new counts.
  request_->events.reset();
  request_.reset();
  queued_.clear();
  QList<QPair<QString, int>> news;
  for (qsizetype i = 0; i < counts.size(); ++i) {
    const auto it = counts_.find(names[i]);
    if (it == counts_.end() || !listeners_.contains(names[i])) continue;
    Count& c = *it;
    if (!c.known) {
      c = Count{true, counts[i], 0};
      continue;
    }
    const auto posted = int(qMin<quint32>(counts[i] - c.value, 1u << 30));
    c.value = counts[i];
    const int own = qMin(posted, c.own);
    c.own -= own;
    if (posted > own) news.append({names[i], posted - own});
  }
  Queue();
  for (const auto& [name, count] : news) emit Posted(name, count);
}
