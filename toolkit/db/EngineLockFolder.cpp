/*
 * Tests the shared lock folder with this process's own rights and, when it is unusable, makes a
 * subfolder under a private parent; the outer function then passes that path on through the
 * environment.
 */
#include "toolkit/db/EngineLockFolder.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <cerrno>

#include "toolkit/core/UserPrivateFolder.h"

namespace {

const char kDefaultFolder[] = "/tmp/firebird";

}  // namespace

QString ChooseEngineLockFolder(const QString& defaultFolder,
                               const std::function<QString()>& ownParent) {
  const QByteArray shared = QFile::encodeName(defaultFolder);
  struct stat info = {};
  // A missing folder is made by the engine, for this user.
  if (::stat(shared.constData(), &info) != 0) return {};
  // All three rights are needed, since making files in a folder takes write and search permission
  // together.
  if (S_ISDIR(info.st_mode) && ::access(shared.constData(), R_OK | W_OK | X_OK) == 0) return {};
  const QString parent = ownParent();
  if (parent.isEmpty()) return {};
  const QString folder = parent + QStringLiteral("/firebird");
  const QByteArray path = QFile::encodeName(folder);
  // A folder left by an earlier run is accepted, but mkdir does not change its owner or mode, so
  // the path is checked before it is returned.
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return {};
  return IsPrivateFolder(path) ? folder : QString();
}

QString UseOwnEngineLockFolderIfNeeded() {
  if (qEnvironmentVariableIsSet("FIREBIRD_LOCK")) return {};
  const QString folder =
      ChooseEngineLockFolder(QString::fromLatin1(kDefaultFolder), UserPrivateFolder);
  if (!folder.isEmpty()) qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
  return folder;
}
