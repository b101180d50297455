/*
 * Works out the settings path anew at each call unless an override is set. The rule takes its
 * paths and its writability test as arguments, so it can run without the real folders. Choosing
 * may also create the user's folder and file.
 */
#include "app/SettingsLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "toolkit/settings/IniFile.h"

namespace {

QString& OverridePath() {
  static QString path;
  return path;
}

bool IsWritable(const QString& path) {
  return QFileInfo(path).isWritable();
}

}  // namespace

QString ChooseSettingsPath(const QString& besideExecutable, const QString& configHome,
                           const std::function<bool(const QString&)>& writable) {
  const QFileInfo beside(besideExecutable);
  // A file that exists is judged itself; a missing one by its folder, where it would be created.
  if (beside.exists() ? writable(beside.filePath()) : writable(beside.absolutePath()))
    return besideExecutable;
  const QString folder = QDir(configHome).filePath(QStringLiteral("corvandel"));
  const QString own = QDir(folder).filePath(beside.fileName());
  // An existing file is kept, with the user's changes. A new copy takes over the original's
  // permissions, perhaps read-only, so they are reset for the owner to write.
  if (!QFileInfo::exists(own)) {
    QDir().mkpath(folder);
    // The installed file's settings (the database, the caption) carry over. Only from a
    // regular file: copying a FIFO or a device would block or never end.
    if (beside.isFile() && QFile::copy(besideExecutable, own))
      QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner);
  }
  return own;
}

QString MainSettingsPath() {
  if (!OverridePath().isEmpty()) return OverridePath();
  return ChooseSettingsPath(ApplicationSettingsPath(),
                            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                            IsWritable);
}

void SetMainSettingsPath(const QString& path) {
  OverridePath() = path;
}
