// Reads in an order an index walks only in part (the key breaks the ties of its columns): the
// engine cannot walk such an order and would sort every row a read reaches. So a read of many
// rows is cut where a walk of the index says, and each piece is sorted on its own.

#include "toolkit/db/DatasetCore_p.h"

namespace {

QString WithRows(const QString& sql, int rows) {
  return sql + QStringLiteral(" rows %1").arg(rows);
}

}  // namespace

bool DatasetCore::CutsReads() const {
  return keyed && shape.walkedColumns > 0 &&
         static_cast<size_t>(shape.walkedColumns) < order.size();
}

namespace {

std::vector<OrderColumn> Walked(const std::vector<OrderColumn>& order, int columns) {
  return {order.begin(), order.begin() + columns};
}

}  // namespace

bool DatasetCore::WalkServed(bool forward) {
  int& served = walkServed[forward ? 0 : 1];
  if (served < 0) {
    const QString sql = WithRows(
        KeyedSelect(QString(), OrderByClause(Walked(order, shape.walkedColumns), !forward)), 1);
    served = KeyedStatement(sql).Plan().contains(QLatin1String("SORT")) ? 0 : 1;
  }
  return served == 1;
}

bool DatasetCore::CutPart(const SeekCondition& part, const char* anchor, bool forward, int rows,
                          std::vector<SeekCondition>& pieces, const QString& condition,
                          const std::vector<QVariant>& params) {
  pieces.clear();
  if (!CutsReads() || part.continues || !part.bound.empty() ||
      part.fixedColumns >= shape.walkedColumns || !WalkServed(forward))
    return false;
  const std::vector<OrderColumn> walked = Walked(order, shape.walkedColumns);
  QStringList where;
  if (!condition.isEmpty()) where << QLatin1Char('(') + condition + QLatin1Char(')');
  if (!part.sql.isEmpty()) where << QLatin1Char('(') + part.sql + QLatin1Char(')');
  // The row that many rows up the walk; none: the part is short, and read as it is.
  fb::Prepared& probe = KeyedStatement(
      KeyedSelect(where.join(QStringLiteral(" and ")), OrderByClause(walked, !forward)) +
      QStringLiteral(" rows %1 to %1").arg(rows));
  BindSeek(probe, part.sql.isEmpty() ? nullptr : &part, anchor, params);
  const std::vector<std::vector<char>> at = ReadAll(probe, 1);
  if (at.empty()) return false;
  pieces = CutAt(part, walked, layout, at.front().data(), forward);
  return true;
}

bool DatasetCore::FirstOf(const QString& where, const std::vector<QVariant>& params,
                          const SeekCondition* part, const char* anchor, bool reversed,
                          std::vector<char>& row) {
  fb::Prepared& statement =
      KeyedStatement(WithRows(KeyedSelect(where, OrderByClause(order, reversed)), 1));
  BindSeek(statement, part, anchor, params);
  std::vector<std::vector<char>> found = ReadAll(statement, 1);
  if (found.empty()) return false;
  row = std::move(found.front());
  return true;
}

bool DatasetCore::FirstByWalk(const QString& condition, const std::vector<QVariant>& params,
                              const SeekCondition& part, const char* anchor, bool forward,
                              bool& found, std::vector<char>& row) {
  found = false;
  if (!CutsReads() || !part.bound.empty() || part.fixedColumns >= shape.walkedColumns ||
      !WalkServed(forward))
    return false;
  const std::vector<OrderColumn> walked = Walked(order, shape.walkedColumns);
  QString where = condition.isEmpty()  ? part.sql
                  : part.sql.isEmpty() ? condition
                                       : QStringLiteral("(%1) and (%2)").arg(condition, part.sql);
  // The first by the walk, which the engine reads from the bound on without sorting...
  fb::Prepared& walk =
      KeyedStatement(WithRows(KeyedSelect(where, OrderByClause(walked, !forward)), 1));
  BindSeek(walk, part.sql.isEmpty() ? nullptr : &part, anchor, params);
  const std::vector<std::vector<char>> first = ReadAll(walk, 1);
  if (first.empty()) return true;
  // ...then the first of the rows that tie with it there.
  const SeekCondition ties = WithinTies(part, walked, layout, first.front().data());
  where = condition.isEmpty() ? ties.sql : QStringLiteral("(%1) and (%2)").arg(condition, ties.sql);
  found = FirstOf(where, params, &ties, anchor, !forward, row);
  return true;
}

void DatasetCore::OpenCutFromStart() {
  CloseCursor();
  cursorAnchor.assign(layout.length, 0);
  cursorLast.clear();
  cursorParts = {SeekCondition{}};
  OpenNextCursorPart();
}
