#pragma once
// SIGINT and SIGTERM brought into the event loop: the handlers only write the signal's number
// to a socket pair, whose reading end a socket notifier watches; requested() then fires in the
// main thread, where anything may be done. One instance per process, made before any database
// connection (the Firebird client then keeps these handlers in charge rather than its own).
// Owns the socket pair and the notifier; restores the previous handlers when destroyed.

#include <QObject>
#include <QString>
#include <csignal>
#include <exception>

#include "toolkit/core/Exception.h"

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

// While the program ends on a signal nobody may be there to answer a box: an error is written
// to standard error instead ("corvandel: " and the message), and the program goes on ending.
void ReportOnStandardError(const QString& message);

// Runs body; an error escaping it goes to ReportOnStandardError. Returns false after one.
template <class Body>
bool RunReportingOnStandardError(Body&& body) noexcept {
  try {
    body();
    return true;
  } catch (const SilentAbort&) {
  } catch (const Exception& e) {
    ReportOnStandardError(e.message());
  } catch (const std::exception& e) {
    ReportOnStandardError(QString::fromLocal8Bit(e.what()));
  } catch (...) {
    ReportOnStandardError(QStringLiteral("Error desconocido"));
  }
  return false;
}
