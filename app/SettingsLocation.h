#pragma once
// Where the program keeps its settings file: beside the executable, as it always has, when the
// file is there and can be written or the folder takes new files; otherwise (an installed
// program in a read-only folder) in the user's configuration folder, corvandel/ under
// $XDG_CONFIG_HOME, starting from a copy of the file beside the executable when there is one.
// A test may point it elsewhere. Hands out paths only.

#include <QString>
#include <functional>

QString MainSettingsPath();
// An empty path restores the rule above.
void SetMainSettingsPath(const QString& path);

// The rule itself: besideExecutable is the file beside the executable, configHome the user's
// configuration folder, writable tells whether a file or folder can be written.
QString ChooseSettingsPath(const QString& besideExecutable, const QString& configHome,
                           const std::function<bool(const QString&)>& writable);
