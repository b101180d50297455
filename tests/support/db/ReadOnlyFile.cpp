/*
 * Takes write access to a file away and gives it back. The constructor notes the old mode and
 * which of two ways it used, and Undo() reverses that way. applied_ is set only on success and
 * cleared by Undo(), so a second call or the destructor after it does nothing.
 */
#include "tests/support/db/ReadOnlyFile.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool SetImmutable(const QByteArray& path, bool on) {
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  // Reads the flags first, so that the file's other attributes are written back unchanged.
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

}  // namespace

ReadOnlyFile::ReadOnlyFile(const QString& path) : path_(path) {
  const QByteArray bytes = path_.toLocal8Bit();
  struct stat info {};
  if (::stat(bytes.constData(), &info) != 0) return;
  mode_ = info.st_mode & 07777;
  if (::geteuid() == 0) {
    immutable_ = true;
    applied_ = SetImmutable(bytes, true);
  } else {
    // Clears the write bits of owner, group and others: 0644 becomes 0444.
    applied_ = ::chmod(bytes.constData(), mode_ & ~0222u) == 0;
  }
}

ReadOnlyFile::~ReadOnlyFile() {
  Undo();
}

void ReadOnlyFile::Undo() {
  if (!applied_) return;
  const QByteArray bytes = path_.toLocal8Bit();
  if (immutable_)
    SetImmutable(bytes, false);
  else
    ::chmod(bytes.constData(), mode_);
  applied_ = false;
}
