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

// The rows after (forward) or before the given row in the order, and the row itself when
// inclusive, as conditions to be read one after the other, nearest first: the rows equal to the
// row in all columns but the last and beyond it in that one, then those equal in all but the
// last two, and so on; towards lower values, a nullable column's nulls come after its values.
// Each is equalities on leading columns and one bound on the next, which an index on those
// columns serves exactly (one condition of alternatives would make the engine read every row
// that shares the leading value). Each "?" takes the value of params[i] from that row.
struct SeekCondition {
  QString sql;
  std::vector<int> params;   // layout columns, one per "?"
  bool leadingOnly = false;  // a bound on the order's first column alone
};
std::vector<SeekCondition> RowsBeyond(const std::vector<OrderColumn>& order,
                                      const fb::Layout& layout, const char* row, bool forward,
                                      bool inclusive);

QString QuotedName(const QString& identifier);
