#pragma once
// Find-next (F3, Shift+F3) as a clerk meets it on our data layer: backwards in the name order
// (over names, within a name's rows, and with no match before), and the typed search with its
// find-next both ways in an order the engine sorts (SALARY). Each with the longest single call
// beside it, as ratios to the raw fetch of every row.

#include <QString>
#include <QStringList>

void RunFindNextFigures(const QString& path, double rawFetchAllMs, QStringList& errors);
