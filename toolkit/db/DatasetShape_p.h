#pragma once
// Private to the data layer: what narrows and orders a dataset's rows beyond its own select
// (the order asked for, a filter), and the SQL that wraps the select with it. Plain values,
// read where the select is made and read; what is asked for changes through the calls below,
// which leave the prepared select marked stale.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

#include "toolkit/db/KeyedOrder_p.h"
#include "toolkit/db/SortColumn.h"

// An index of the dataset's table, as far as ordering goes.
struct IndexInfo {
  QStringList columns;
  bool unique = false;
  bool descending = false;
};

struct DatasetShape {
  SortOrder order;  // as asked; empty: the dataset's own order
  // The order as the select gives it: the columns asked for, then what an index or the key
  // adds to break ties.
  std::vector<OrderColumn> orderColumns;
  bool orderTotal = false;  // no two rows tie in orderColumns
  // Leading orderColumns an index walks when the rest (the key) only breaks their ties; 0
  // when an index walks them all or none does.
  int walkedColumns = 0;
  QString base;         // the dataset's own select, as last prepared
  QString filter;       // a condition over the select's columns with "?" parameters
  QString filterField;  // what the filter asks for, as the user gave it
  QString filterText;
  std::vector<QVariant> filterParams;
  bool changed = false;  // the prepared select no longer matches the shape
  // The table's indexes, read once per table name.
  QString indexesOf;
  std::vector<IndexInfo> indexes;

  bool Shaped() const { return !orderColumns.empty() || !filter.isEmpty(); }

  // --- what is asked for
  // Whether the order asked for was another one.
  bool AskOrder(const SortOrder& next) {
    if (order == next) return false;
    order = next;
    changed = true;
    return true;
  }
  void AskFilter(const QString& condition, const std::vector<QVariant>& params,
                 const QString& field, const QString& text) {
    filter = condition;
    filterParams = params;
    filterField = field;
    filterText = text;
    changed = true;
  }
  // Whether there was a filter to drop.
  bool DropFilter() {
    if (filter.isEmpty()) return false;
    filter.clear();
    filterParams.clear();
    filterField.clear();
    filterText.clear();
    changed = true;
    return true;
  }
  // Back to a shape that worked, to be prepared again.
  void RestoreFrom(const DatasetShape& before) {
    *this = before;
    changed = true;
  }
};

namespace shape {

QString Quoted(const QString& identifier);
// The dataset's select wrapped as a derived table, filtered and ordered; unchanged when there
// is nothing to add. extraCondition is and-ed to the filter; columns "" selects every column.
QString Wrap(const QString& base, const DatasetShape& shape, const QString& columns = {},
             const QString& extraCondition = {}, bool withOrder = true);
// Every column of the select, filtered by the shape and the condition, in the given order
// ("order by ...").
QString WrapOrdered(const QString& base, const DatasetShape& shape, const QString& condition,
                    const QString& orderBy);

// A case- and accent-insensitive "starts with" over one column, with its parameters: the first
// character's variants as plain prefixes (so an index on the column can narrow the rows), then
// the insensitive comparison itself. Numbers match their digits. maxChars: the column's size.
struct Condition {
  QString sql;
  std::vector<QVariant> params;
};
Condition StartsWith(const QString& column, bool text, const QString& prefix, int maxChars);

// The text folded the way the insensitive comparison folds it (case and accents).
QString Folded(const QString& text);

// Every character whose folded form starts with the folded character, itself among them when
// it folds to itself, in ascending order.
QList<char32_t> SpellingsOf(char32_t folded);
// The characters that fold to nothing (accents on their own), in ascending order.
const QList<char32_t>& FoldedAway();

}  // namespace shape
