#include "app/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <cerrno>

namespace {

// A real folder of this user's that nobody else may enter or write to.
bool IsPrivateFolder(const QByteArray& path) {
  struct stat info = {};
  return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

}  // namespace

SingleInstanceLock::SingleInstanceLock(const QString& name) {
  const QString folder = LockFolder();
  if (folder.isEmpty()) return;
  const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name + ".lock");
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
    outcome_ = errno == EWOULDBLOCK ? Outcome::AlreadyRunning : Outcome::Unavailable;
    ::close(fd_);
    fd_ = -1;
  }
}

SingleInstanceLock::~SingleInstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

QString SingleInstanceLock::LockFolder() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && IsPrivateFolder(runtime)) return QFile::decodeName(runtime);
  // A shared temporary folder: our own subfolder, which nobody else can have made for us.
  const QString own = QDir::tempPath() + QStringLiteral("/corvandel-%1").arg(::geteuid());
  const QByteArray path = QFile::encodeName(own);
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateFolder(path) ? own : QString();
}
