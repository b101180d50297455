#pragma once
// Private to the data layer: where potentially long Firebird calls go to their database's
// runner. A gate belongs to one Database; the attachments it hands out lead back to it, so that
// code holding only an attachment (a prepared statement) finds the runner too.

#include <atomic>
#include <chrono>
#include <functional>

#include "toolkit/db/FirebirdApi_p.h"

class LongCallRunner;

namespace fb {

class LongCallGate {
 public:
  LongCallGate() = default;
  ~LongCallGate();
  LongCallGate(const LongCallGate&) = delete;
  LongCallGate& operator=(const LongCallGate&) = delete;

  void SetRunner(LongCallRunner* runner) { runner_ = runner; }
  // How long a call may wait for the server before its connection is given up (zero: no
  // limit, for the embedded engine).
  void SetNoAnswerLimit(std::chrono::milliseconds limit) { limit_ = limit; }
  // The attachment now behind this gate (nullptr once it is gone).
  void Bind(Firebird::IAttachment* attachment);
  bool InFlight() const { return inFlight_.load(); }
  std::chrono::milliseconds NoAnswerLimit() const { return limit_; }

  // Runs call through the runner: inline without one, inside another long call, or while
  // another call is on its way (a nested event loop asking again: the engine then takes the
  // calls one after the other).
  // A call whose server stops answering fails after the limit as a lost connection; one
  // cancelled by the user whose server does not hear the cancel has its connection closed too.
  void Run(const std::function<void()>& call);
  // Runs a connection attempt through the runner: nothing to cancel yet, bounded by the
  // attempt's own connect timeout.
  void RunConnect(const std::function<void()>& call);

 private:
  bool ThroughRunner() const;
  void Dispatch(const std::function<void()>& call, const std::function<void()>& cancel);

  LongCallRunner* runner_ = nullptr;
  std::chrono::milliseconds limit_{0};
  Firebird::IAttachment* attachment_ = nullptr;
  std::atomic<bool> inFlight_{false};
};

// The gate of the database behind attachment; runs inline when the attachment has none.
void RunLong(Firebird::IAttachment* attachment, const std::function<void()>& call);

}  // namespace fb
