#pragma once
// The grid ordered by LASTNAME descending (its title clicked twice) over a table whose only
// name index is the ascending BYNAME: the first screen after the click, Last, First, Locate of
// an EMPNO near the end and a save near the end with its relocation, each the best of a few
// runs, printed as ratios to the raw fetch of every row with the call's time beside it (a
// single call: the longest the window would be held).

#include <QString>
#include <QStringList>

void RunDescendingNameFigures(const QString& path, double rawFetchAllMs, QStringList& errors);
