#pragma once
// Find as you type, sorting and far rows on our data layer as a clerk meets them, each with the
// longest single call beside it (what would hold the window): a whole last name typed key by
// key, in the name order and in the table's own; an EMPNO typed; the first screen sorted by
// SALARY against the engine's own first row of that order; Last, Locate and a save near the end
// with the resident memory each adds. Printed as ratios to the raw fetch of every row.

#include <QString>
#include <QStringList>

// typedOnly: the typed last name alone, key by key.
void RunFindFigures(const QString& path, double rawFetchAllMs, QStringList& errors,
                    bool typedOnly = false);
