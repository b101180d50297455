#pragma once
// Folders of this user's own that nobody else may enter or write to: for lock files, which
// another user must not be able to plant or hold. Returns paths; owns nothing.

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>

// A real folder (not a link) of this user's, closed to everybody else.
inline bool IsPrivateFolder(const QByteArray& path) {
  struct stat info = {};
  return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// $XDG_RUNTIME_DIR when it is private, otherwise our own "corvandel-<uid>" folder under the
// temporary folder, made when missing (nobody else can have made it for us: it is checked).
// Empty when neither can be had.
inline QString UserPrivateFolder() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && IsPrivateFolder(runtime)) return QFile::decodeName(runtime);
  const QString own = QDir::tempPath() + QStringLiteral("/corvandel-%1").arg(::geteuid());
  const QByteArray path = QFile::encodeName(own);
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateFolder(path) ? own : QString();
}
