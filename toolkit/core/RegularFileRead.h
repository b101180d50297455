#pragma once
// Reads a whole file that someone else named (the user, the settings): only a regular file,
// after following links, and never more than a bound, so that a FIFO, a device such as
// /dev/zero or a directory is turned away at once instead of blocking the program or filling
// its memory. Header-only; owns nothing.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cerrno>

struct RegularFileRead {
  enum class Outcome {
    Read,        // bytes holds the whole file
    Missing,     // nothing there, or a link that leads nowhere
    NotRegular,  // a directory, FIFO, device or socket (type tells which)
    TooLarge,    // more than the limit; size is what was found
    Unreadable,  // no permission or an input/output error (error holds errno)
  };
  Outcome outcome = Outcome::Missing;
  QByteArray bytes;
  mode_t type = 0;  // S_IFMT bits of what the path leads to, when known
  qint64 size = 0;
  int error = 0;
};

// Reads path when it leads to a regular file of at most limit bytes. Opened without blocking
// (a FIFO without a writer would wait for ever) and checked again on the open descriptor, so a
// file swapped between the two looks is judged by what was really opened; at most limit + 1
// bytes are read, so a file that grows while it is read is caught too.
inline RegularFileRead ReadRegularFile(const QString& path, qint64 limit) {
  RegularFileRead result;
  const QByteArray name = QFile::encodeName(path);
  struct stat info {};
  if (stat(name.constData(), &info) != 0) {
    result.error = errno;
    result.outcome = (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
                         ? RegularFileRead::Outcome::Missing
                         : RegularFileRead::Outcome::Unreadable;
    return result;
  }
  result.type = info.st_mode & S_IFMT;
  result.size = info.st_size;
  // Nothing but a regular file is even opened: opening some devices has effects of its own.
  if (!S_ISREG(info.st_mode)) {
    result.outcome = RegularFileRead::Outcome::NotRegular;
    return result;
  }
  if (info.st_size > limit) {
    result.outcome = RegularFileRead::Outcome::TooLarge;
    return result;
  }
  const int fd = open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    result.error = errno;
    result.outcome =
        errno == ENOENT ? RegularFileRead::Outcome::Missing : RegularFileRead::Outcome::Unreadable;
    return result;
  }
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    result.type = info.st_mode & S_IFMT;
    result.outcome = RegularFileRead::Outcome::NotRegular;
    close(fd);
    return result;
  }
  QByteArray bytes(static_cast<qsizetype>(qMin(info.st_size, limit)) + 1, Qt::Uninitialized);
  qsizetype used = 0;
  for (;;) {
    if (used == bytes.size()) {
      // Full: either exactly the size seen, or the file grew; one more byte tells.
      if (used > limit) break;
      bytes.resize(qMin<qsizetype>(limit + 1, bytes.size() * 2));
    }
    const ssize_t n = read(fd, bytes.data() + used, static_cast<size_t>(bytes.size() - used));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.error = errno;
      result.outcome = RegularFileRead::Outcome::Unreadable;
      close(fd);
      return result;
    }
    if (n == 0) break;
    used += n;
  }
  close(fd);
  if (used > limit) {
    result.size = used;
    result.outcome = RegularFileRead::Outcome::TooLarge;
    return result;
  }
  bytes.truncate(used);
  result.size = used;
  result.bytes = std::move(bytes);
  result.outcome = RegularFileRead::Outcome::Read;
  return result;
}
