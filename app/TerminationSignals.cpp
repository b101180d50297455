/*
 * Carries each signal out of its handler as one byte holding its number, which Read() collects in
 * the event loop and emits as requested(). The handler can take no object, so it reaches the
 * single instance through writeEnd, which also marks that an instance exists. It is set before the
 * handlers are installed.
 */
#include "app/TerminationSignals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QSocketNotifier>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace {

int writeEnd = -1;

// Async-signal-safe: one write, errno kept for the interrupted code.
void OnSignal(int signalNumber) {
  const int savedErrno = errno;
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  if (writeEnd >= 0) {
    // The socket does not block: with a full buffer this byte is dropped, but those already
    // waiting still wake the reader.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
  }
  errno = savedErrno;
}

void Install(int signalNumber, struct sigaction* previous) {
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signalNumber, &action, previous);
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  if (writeEnd >= 0) throw std::logic_error("TerminationSignals: one instance per process");
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0)
    throw std::runtime_error("TerminationSignals: socketpair failed");
  writeEnd = fds_[1];
  notifier_ = new QSocketNotifier(fds_[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
  Install(SIGINT, &previousInt_);
  Install(SIGTERM, &previousTerm_);
}

TerminationSignals::~TerminationSignals() {
  ::sigaction(SIGINT, &previousInt_, nullptr);
  ::sigaction(SIGTERM, &previousTerm_, nullptr);
  // Cleared and closed only after the old handlers are back, so OnSignal cannot write to a closed
  // or reused descriptor.
  writeEnd = -1;
  delete notifier_;
  ::close(fds_[0]);
  ::close(fds_[1]);
}

void TerminationSignals::Read() {
  unsigned char byte = 0;
  // A signal repeated before the loop got here is one request: every pending byte is read.
  int last = 0;
  while (::read(fds_[0], &byte, 1) == 1) last = byte;
  // SIGINT (2) followed by SIGTERM (15) emits only 15; 0 means nothing was read.
  if (last != 0) emit requested(last);
}

void ReportOnStandardError(const QString& message) {
  QString line = QStringLiteral("corvandel: ") + message;
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) line += QLatin1Char('.');
  std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
  std::fflush(stderr);
}
