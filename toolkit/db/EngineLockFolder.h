#pragma once
// Where the embedded engine of this process keeps its lock files.
//
// Debian's engine keeps them in /tmp/firebird unless FIREBIRD_LOCK names another folder. That
// folder belongs to whoever used the engine first since boot: the server, root (the engine
// then gives it to the firebird group) or the first user, mode 0770; every other user is then
// refused any local database. Each database file is also locked whole by the process that
// opens it (the engine's default single-process mode), whatever its lock folder, so a folder of
// the user's own keeps a file to one program just the same.

#include <QString>
#include <functional>

// When FIREBIRD_LOCK is unset and the default folder exists but this user cannot use it, points
// FIREBIRD_LOCK at a folder of the user's own (created, mode 0700). Call before the first
// connection; returns the folder chosen, or an empty text when nothing was changed.
QString UseOwnEngineLockFolderIfNeeded();

// The decision alone: the folder to use, or an empty text to keep the engine's default.
// ownParent is asked for a private folder to hold ours only when one is needed.
QString ChooseEngineLockFolder(const QString& defaultFolder,
                               const std::function<QString()>& ownParent);
