#pragma once
// One step of a dataset's row order: a column and its direction. Plain value.

#include <QList>
#include <QString>

struct SortColumn {
  QString field;
  bool descending = false;

  bool operator==(const SortColumn&) const = default;
};

using SortOrder = QList<SortColumn>;
