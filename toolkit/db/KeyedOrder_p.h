#pragma once
// Private to the data layer: the SQL that reads a dataset's rows in a total order (its columns
// ending with a unique key) from a given row on, forwards or backwards, so that a row far from
// the start is reached by asking for it and its neighbours instead of reading every row before
// it. Plain functions and data; owns nothing.
//
// The engine sorts nulls first in ascending and last in descending order: a null is below every
// value in both, and the conditions below follow that.

#include <QString>
#include <QStringList>
#include <vector>

#include "toolkit/db/MessageLayout_p.h"

struct OrderColumn {
  QString name;  // the column as the select returns it
  int column;    // its index in the dataset's layout
  bool descending;
};

// "order by ..." for the order, or for its reverse.
QString OrderByClause(const std::vector<OrderColumn>& order, bool reversed);

// "... desc, ..." items of the order, or of its reverse, for ORDER BY.
QStringList OrderItems(const std::vector<OrderColumn>& order, bool reversed);

// A condition that holds for the rows after (forward) or before the given row in the order, and
// for the row itself when inclusive. Each "?" takes the value of params[i] from that row.
// Towards lower values of the leading column, the condition bounds that column so that an index
// on it starts the walk at the row; the rows where it is null, which come last that way, are
// then left to nullTail, to be read once the condition's rows are exhausted.
struct SeekCondition {
  QString sql;
  std::vector<int> params;  // layout columns, one per "?"
  QString nullTail;         // a condition without parameters; empty when no rows follow
};
SeekCondition RowsBeyond(const std::vector<OrderColumn>& order, const fb::Layout& layout,
                         const char* row, bool forward, bool inclusive);

QString QuotedName(const QString& identifier);
