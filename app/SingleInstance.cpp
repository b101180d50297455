#include "app/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>

SingleInstanceLock::SingleInstanceLock(const QString& name) {
  const QByteArray path = QFile::encodeName(LockFilePath(name));
  // O_NOFOLLOW: in a shared /tmp someone else could have planted a symbolic link there.
  fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return;  // no lock file: start without single-instance protection
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    outcome_ = Outcome::Acquired;
  } else {
    outcome_ = errno == EWOULDBLOCK ? Outcome::AlreadyRunning : Outcome::Unavailable;
    ::close(fd_);
    fd_ = -1;
  }
}

SingleInstanceLock::~SingleInstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

QString SingleInstanceLock::LockFilePath(const QString& name) {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty()) return QFile::decodeName(runtime) + QLatin1Char('/') + name + ".lock";
  return QStringLiteral("/tmp/%1-%2.lock").arg(name).arg(::getuid());
}
