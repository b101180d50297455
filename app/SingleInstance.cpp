/*
 * Opens, checks and locks one file in the constructor, keeping the descriptor open only when the
 * lock was acquired.
 */
#include "app/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <cerrno>

#include "toolkit/core/UserPrivateFolder.h"

SingleInstanceLock::SingleInstanceLock(const QString& name) {
  const QString folder = LockFolder();
  if (folder.isEmpty()) return;
  const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name + ".lock");
  // O_NOFOLLOW refuses a link, O_NONBLOCK keeps a FIFO from blocking the open, and O_CLOEXEC keeps
  // programs started from here from holding the lock.
  fd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd_ < 0) return;  // no lock file: start without single-instance protection
  struct stat info = {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    outcome_ = Outcome::Acquired;
  } else {
    // errno is read before close(), which may change it.
    outcome_ = errno == EWOULDBLOCK ? Outcome::AlreadyRunning : Outcome::Unavailable;
    ::close(fd_);
    fd_ = -1;
  }
}

SingleInstanceLock::~SingleInstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

QString SingleInstanceLock::LockFolder() {
  return UserPrivateFolder();
}
