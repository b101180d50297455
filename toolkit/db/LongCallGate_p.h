#pragma once
// Private to the data layer: where potentially long Firebird calls go to their database's
// runner. A gate belongs to one Database; the attachments it hands out lead back to it, so that
// code holding only an attachment (a prepared statement) finds the runner too.

#include <atomic>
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
  // The attachment now behind this gate (nullptr once it is gone).
  void Bind(Firebird::IAttachment* attachment);
  bool InFlight() const { return inFlight_.load(); }

  // Runs call through the runner: inline without one, inside another long call, or while
  // another call is on its way (a nested event loop asking again: the engine then takes the
  // calls one after the other).
  void Run(const std::function<void()>& call);

 private:
  LongCallRunner* runner_ = nullptr;
  Firebird::IAttachment* attachment_ = nullptr;
  std::atomic<bool> inFlight_{false};
};

// The gate of the database behind attachment; runs inline when the attachment has none.
void RunLong(Firebird::IAttachment* attachment, const std::function<void()>& call);

}  // namespace fb
