#pragma once
// Where the main window keeps its settings: the file beside the executable, unless a test has
// pointed it elsewhere. Hands out paths only.

#include <QString>

QString MainSettingsPath();
// An empty path restores the file beside the executable.
void SetMainSettingsPath(const QString& path);
