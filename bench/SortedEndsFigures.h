#pragma once
// The grid ordered by SALARY, which no index serves (the engine sorts it): its first screen,
// Primero after scrolling down part of the way and all the way, and Ultimo from the first
// screen and after scrolling, beside the engine's own sorts (the first row of `order by
// SALARY`, of `order by SALARY desc`, and every row of it read to the end). Printed as ratios
// to the raw fetch of every row, each with the longest single call beside it.

#include <QString>
#include <QStringList>

void RunSortedEndsFigures(const QString& path, double rawFetchAllMs, QStringList& errors);
