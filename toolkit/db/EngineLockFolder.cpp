#include "toolkit/db/EngineLockFolder.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <cerrno>

namespace {

const char kDefaultFolder[] = "/tmp/firebird";

// A real folder of this user's that nobody else may enter or write to.
bool IsPrivateFolder(const QByteArray& path) {
  struct stat info = {};
  return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Our own folder under the runtime folder, or under the temporary folder where nobody else
// can have made it for us.
QString OwnParentFolder() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && IsPrivateFolder(runtime)) return QFile::decodeName(runtime);
  const QString own = QDir::tempPath() + QStringLiteral("/corvandel-%1").arg(::geteuid());
  const QByteArray path = QFile::encodeName(own);
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateFolder(path) ? own : QString();
}

}  // namespace

QString ChooseEngineLockFolder(const QString& defaultFolder,
                               const std::function<QString()>& ownParent) {
  const QByteArray shared = QFile::encodeName(defaultFolder);
  struct stat info = {};
  // A missing folder is made by the engine, for this user.
  if (::stat(shared.constData(), &info) != 0) return {};
  if (S_ISDIR(info.st_mode) && ::access(shared.constData(), R_OK | W_OK | X_OK) == 0) return {};
  const QString parent = ownParent();
  if (parent.isEmpty()) return {};
  const QString folder = parent + QStringLiteral("/firebird");
  const QByteArray path = QFile::encodeName(folder);
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateFolder(path) ? folder : QString();
}

QString UseOwnEngineLockFolderIfNeeded() {
  if (qEnvironmentVariableIsSet("FIREBIRD_LOCK")) return {};
  const QString folder =
      ChooseEngineLockFolder(QString::fromLatin1(kDefaultFolder), OwnParentFolder);
  if (!folder.isEmpty()) qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
  return folder;
}
