#include "app/SettingsLocation.h"

#include "toolkit/settings/IniFile.h"

namespace {
QString& OverridePath() {
  static QString path;
  return path;
}
}  // namespace

QString MainSettingsPath() {
  return OverridePath().isEmpty() ? ApplicationSettingsPath() : OverridePath();
}

void SetMainSettingsPath(const QString& path) {
  OverridePath() = path;
}
