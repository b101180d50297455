#pragma once
// Private to the data layer: what a table dataset reads about its table from the system
// tables. Plain values; the connection keeps one per table name it was asked for.

#include <QString>
#include <QStringList>
#include <vector>

struct TableColumn {
  QString name;
  bool computed = false;
};

struct TableDescription {
  QString storedName;  // the name as the system tables hold it
  std::vector<TableColumn> columns;
  QStringList primaryKey;  // in key order; empty when the table has none
};
