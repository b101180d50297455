#pragma once
// Private to the data layer: what the walks that find a folded-text match up the index (on from
// a row, FoldedWalkOn_p.h, and back before it, FoldedWalkBack_p.h) share.

#include <QString>
#include <optional>

class DatasetCore;

// Beyond this many probes the names are not of the kind the walks serve well: the database is
// asked as before.
constexpr int kMostFoldedProbes = 4096;

// The column's text in the row (a message of the dataset's layout); none when null.
std::optional<QString> WalkedTextAt(const DatasetCore& d, int column, const char* row);

// A bound the column can hold: cut short, a lower bound passes over less.
QString FittingBound(const QString& bound, int chars);
