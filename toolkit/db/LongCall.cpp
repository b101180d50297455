#include "toolkit/db/LongCall.h"

#include <QHash>
#include <mutex>

#include "toolkit/db/LongCallGate_p.h"

namespace {

thread_local QString currentTopic;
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

void LongCallGate::Bind(Firebird::IAttachment* attachment) {
  if (attachment == attachment_) return;
  std::lock_guard lock(RegistryMutex());
  if (attachment_ && Registry().value(attachment_) == this) Registry().remove(attachment_);
  attachment_ = attachment;
  if (attachment_) Registry().insert(attachment_, this);
}

void LongCallGate::Run(const std::function<void()>& call) {
  if (!runner_ || insideCall || inlineDepth > 0 || inFlight_.load()) {
    call();
    return;
  }
  Firebird::IAttachment* attachment = attachment_;
  inFlight_ = true;
  struct Done {
    std::atomic<bool>& flag;
    ~Done() { flag = false; }
  } done{inFlight_};
  runner_->Run(
      LongCallTopic::Current(),
      [&call] {
        insideCall = true;
        struct Leave {
          ~Leave() { insideCall = false; }
        } leave;
        call();
      },
      [attachment] {
        if (!attachment) return;
        // Nothing to cancel any more is no fault: the call ended meanwhile.
        Status status;
        attachment->cancelOperation(status.get(), fb_cancel_raise);
      });
}

void RunLong(Firebird::IAttachment* attachment, const std::function<void()>& call) {
  LongCallGate* gate = nullptr;
  if (attachment && !insideCall) {
    std::lock_guard lock(RegistryMutex());
    gate = Registry().value(attachment);
  }
  if (gate)
    gate->Run(call);
  else
    call();
}

}  // namespace fb
