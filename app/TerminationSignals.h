#pragma once
// SIGINT and SIGTERM brought into the event loop: the handlers only write the signal's number
// to a socket pair, whose reading end a socket notifier watches; requested() then fires in the
// main thread, where anything may be done. One instance per process, made before any database
// connection (the Firebird client then keeps these handlers in charge rather than its own).
// Owns the socket pair and the notifier; restores the previous handlers when destroyed.

#include <QObject>
#include <csignal>

class QSocketNotifier;

class TerminationSignals : public QObject {
  Q_OBJECT
 public:
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;

 signals:
  void requested(int signalNumber);

 private:
  void Read();
  int fds_[2] = {-1, -1};
  QSocketNotifier* notifier_ = nullptr;
  struct sigaction previousInt_ = {};
  struct sigaction previousTerm_ = {};
};
