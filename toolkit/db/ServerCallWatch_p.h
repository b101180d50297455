#pragma once
// Private to the data layer: the watch over calls waiting for a Firebird server. A server that
// has stopped answering (stopped, overloaded, a dead link that still holds its socket) leaves a
// call waiting for ever, and asking it to cancel the call goes unheard too. The watch, on a
// thread of its own, gives a call its time: when that passes, or when a cancel asked for is not
// heard within a short while, it closes the call's connection, which ends the call at once with
// a lost connection. It also sends the cancels, so that the thread asking never waits on the
// client library. Owns a reference to each watched attachment while its call lasts.

#include <chrono>
#include <memory>

#include "toolkit/db/FirebirdApi_p.h"

namespace fb {

class ServerCallWatch {
 public:
  // Why a watched call's connection was closed.
  enum class Closed { No, NoAnswer, CancelUnheard };

  // Watches one call on attachment from now on; limit zero only sends cancels (an embedded
  // engine always hears them). Ends with the object.
  ServerCallWatch(Firebird::IAttachment* attachment, std::chrono::milliseconds limit);
  ~ServerCallWatch();
  ServerCallWatch(const ServerCallWatch&) = delete;
  ServerCallWatch& operator=(const ServerCallWatch&) = delete;

  // Asks the engine to cancel the call, from the watch's thread; returns at once. With a limit,
  // a call still not back a moment later has its connection closed.
  void Cancel();
  Closed WhyClosed() const;
  // For a long read of many answers (every row of a table): the server answered just now, so
  // its time counts again from here. Cheap enough for every row.
  void Answered();

  // How long a cancel may go unheard before the connection is closed.
  static constexpr std::chrono::milliseconds kCancelHeardWithin{3000};

  struct Entry;

 private:
  std::shared_ptr<Entry> entry_;
  bool hasLimit_ = false;
  bool added_ = false;  // to the watch's thread
};

}  // namespace fb
