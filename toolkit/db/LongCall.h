#pragma once
// Database calls that can take long (reading rows, a sort, a count, a search, a save through a
// server) go to the runner installed on their Database. Without one they run inline. A user
// interface installs a runner that runs them on another thread and keeps its window answering
// meanwhile (see toolkit/ui/WorkerCallRunner.h).
//
// The data layer hands a runner only Firebird calls and buffers of its own: nothing a window
// reads while it paints changes inside a call. Owns nothing.

#include <QString>
#include <functional>

class LongCallRunner {
 public:
  virtual ~LongCallRunner() = default;
  // Runs call to its end and returns after it; what call threw is thrown here again. cancel,
  // called from the thread that called Run while the call runs, asks the engine to stop it and
  // returns at once: the call then raises a DatabaseError "Operación cancelada" (the
  // connection, its transactions and datasets stay usable, unless the server did not hear the
  // cancel and the connection was closed). An empty cancel: nothing can stop this call (a
  // connection attempt, bounded by its own timeout).
  virtual void Run(const QString& what, const std::function<void()>& call,
                   const std::function<void()>& cancel) = 0;
};

// Says what the calls made while it lives wait for ("Guardando el registro"); the innermost
// one counts. For the thread that makes the calls.
class LongCallTopic {
 public:
  explicit LongCallTopic(const QString& what);
  ~LongCallTopic();
  LongCallTopic(const LongCallTopic&) = delete;
  LongCallTopic& operator=(const LongCallTopic&) = delete;

  // "Esperando a la base de datos" when no topic is set.
  static QString Current();

 private:
  QString previous_;
  bool hadPrevious_;
};

// While it lives, the calling thread's calls run where they are, without the runner: for
// background slices that are short by design and must not wait in a nested event loop.
class LongCallsInline {
 public:
  LongCallsInline();
  ~LongCallsInline();
  LongCallsInline(const LongCallsInline&) = delete;
  LongCallsInline& operator=(const LongCallsInline&) = delete;
};
