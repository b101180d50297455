/*
 * Sends a Firebird call to its database's runner or makes it on the spot, and turns a connection
 * closed under it into a ServerNotAnswering error. RunLong finds the gate in a registry shared by
 * the threads, Run sets a ServerCallWatch around the call, and Dispatch picks runner or inline.
 * Topics and inline scopes are kept per thread and count only for calls started there. RunLong
 * finds a gate only once Bind has registered it; otherwise the call runs unwatched.
 */
#include "toolkit/db/LongCall.h"

#include <QHash>
#include <mutex>
#include <optional>

#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/LongCallGate_p.h"
#include "toolkit/db/ServerCallWatch_p.h"

namespace {

thread_local QString currentTopic;
// Tells a topic set to empty text from no topic at all, which gets the default text.
thread_local bool topicSet = false;
// Set on the thread running a long call: what it calls in turn runs inline.
thread_local bool insideCall = false;
thread_local int inlineDepth = 0;  // LongCallsInline scopes open on this thread

std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}
QHash<Firebird::IAttachment*, fb::LongCallGate*>& Registry() {
  static QHash<Firebird::IAttachment*, fb::LongCallGate*> gates;
  return gates;
}

}  // namespace

LongCallsInline::LongCallsInline() {
  ++inlineDepth;
}

LongCallsInline::~LongCallsInline() {
  --inlineDepth;
}

LongCallTopic::LongCallTopic(const QString& what)
    : previous_(currentTopic), hadPrevious_(topicSet) {
  currentTopic = what;
  topicSet = true;
}

LongCallTopic::~LongCallTopic() {
  currentTopic = previous_;
  topicSet = hadPrevious_;
}

QString LongCallTopic::Current() {
  return topicSet ? currentTopic : QStringLiteral("Esperando a la base de datos");
}

namespace fb {

LongCallGate::~LongCallGate() {
  Bind(nullptr);
}

// The old entry goes only if it still leads here: another gate may have bound the same attachment
// since, and its entry must stay.
void LongCallGate::Bind(Firebird::IAttachment* attachment) {
  if (attachment == attachment_) return;
  std::lock_guard lock(RegistryMutex());
  if (attachment_ && Registry().value(attachment_) == this) Registry().remove(attachment_);
  attachment_ = attachment;
  if (attachment_) Registry().insert(attachment_, this);
}

bool LongCallGate::ThroughRunner() const {
  return runner_ && !insideCall && inlineDepth == 0 && !inFlight_.load();
}

void LongCallGate::Run(const std::function<void()>& call) {
  std::optional<ServerCallWatch> watch;
  // An inline call without a limit needs no watch: there is no time to keep and no runner to pass
  // a cancel on.
  if (attachment_ && (limit_.count() > 0 || ThroughRunner())) watch.emplace(attachment_, limit_);
  // The connection closed under the call: the user hears why, whatever the engine said.
  const auto raise = [this](ServerCallWatch::Closed closed, const QString& engine) {
    NoteConnectionLoss();
    const QString said = engine.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(engine);
    if (closed == ServerCallWatch::Closed::CancelUnheard)
      throw ServerNotAnswering(QStringLiteral("Operación cancelada"),
                               QStringLiteral("El servidor no atendía la cancelación: se ha "
                                              "cerrado la conexión con él%1")
                                   .arg(said));
    // The limit is told in whole seconds, cut down: 1500 ms reads as 1.
    throw ServerNotAnswering(
        QStringLiteral("Se ha perdido la conexión con la base de datos"),
        QStringLiteral("El servidor no ha contestado en %1 segundos: se ha "
                       "cerrado la conexión con él%2")
            .arg(std::chrono::duration_cast<std::chrono::seconds>(limit_).count())
            .arg(said));
  };
  try {
    Dispatch(call, watch ? std::function<void()>([&watch] { watch->Cancel(); })
                         : std::function<void()>());
  } catch (const DatabaseError& e) {
    const auto closed = watch ? watch->WhyClosed() : ServerCallWatch::Closed::No;
    if (closed == ServerCallWatch::Closed::No) throw;
    raise(closed, e.details());
  }
  // A call may come back without an error from a connection closed under it (a read from
  // what the client library still held): what it brought is not to be trusted.
  if (const auto closed = watch ? watch->WhyClosed() : ServerCallWatch::Closed::No;
      closed != ServerCallWatch::Closed::No)
    raise(closed, QString());
}

void LongCallGate::RunConnect(const std::function<void()>& call) {
  Dispatch(call, {});
}

void LongCallGate::Dispatch(const std::function<void()>& call,
                            const std::function<void()>& cancel) {
  if (!ThroughRunner()) {
    call();
    return;
  }
  // Raised before the runner starts, so that a call asked of this gate meanwhile runs inline; Done
  // lowers it on a throw too.
  inFlight_ = true;
  struct Done {
    std::atomic<bool>& flag;
    ~Done() { flag = false; }
  } done{inFlight_};
  runner_->Run(
      LongCallTopic::Current(),
      [&call] {
        // Set inside the lambda because the runner may run it on another thread, and the mark must
        // be on that one.
        insideCall = true;
        struct Leave {
          ~Leave() { insideCall = false; }
        } leave;
        call();
      },
      cancel);
}

void RunLong(Firebird::IAttachment* attachment, const std::function<void()>& call) {
  LongCallGate* gate = nullptr;
  if (attachment && !insideCall) {
    // The lock covers the lookup alone: held through the call, it would keep other threads'
    // lookups and Bind waiting until the call ended.
    std::lock_guard lock(RegistryMutex());
    gate = Registry().value(attachment);
  }
  if (gate)
    gate->Run(call);
  else
    call();
}

}  // namespace fb
