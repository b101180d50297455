#pragma once
// The grid's figures on our data layer: an order the index serves and one it does not, each
// with its first screen; a find of the alphabetically last last name; a CSV export of every
// row (time and peak memory). Printed as ratios to the raw fetch of every row of the same run.

#include <QString>
#include <QStringList>

void RunGridFigures(const QString& path, double rawFetchAllMs, QStringList& errors);
