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
#include <QVariant>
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
  int fixedColumns = 0;      // leading order columns held to one value (or to null)
  int level = 0;             // the order column whose bound this is (before it: held)
  // A part cut short at a row of its own (see CutAt): its further "?" take that row's values.
  std::vector<int> boundParams = {};
  std::vector<char> bound = {};
  // Values of their own for the "?" after those.
  std::vector<QVariant> values = {};
  // No condition: the read goes on with the rows beyond the last row it gave.
  bool continues = false;
};
// Every row, as a part.
SeekCondition EveryRow();
std::vector<SeekCondition> RowsBeyond(const std::vector<OrderColumn>& order,
                                      const fb::Layout& layout, const char* row, bool forward,
                                      bool inclusive);

// Of an order whose leading columns (walked) an index walks and whose further columns only
// break their ties, the part's rows up to the given row's values in the walked columns (that
// row found by walking the index), in reading order (forward: the order's), followed by a
// part that goes on beyond the last row read. Each piece holds about as many rows as the walk
// passed, plus the ties of the row's walked values, which the engine sorts by themselves.
std::vector<SeekCondition> CutAt(const SeekCondition& part, const std::vector<OrderColumn>& walked,
                                 const fb::Layout& layout, const char* row, bool forward);

// The part's rows whose walked columns hold the row's values.
SeekCondition WithinTies(const SeekCondition& part, const std::vector<OrderColumn>& walked,
                         const fb::Layout& layout, const char* row);

QString QuotedName(const QString& identifier);
