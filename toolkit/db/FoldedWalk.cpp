// One probe of the index that walks an order, for the search that jumps over every value that
// cannot match (see FoldedBound_p.h), and what the walks up the index share.

#include "toolkit/db/DatasetCore_p.h"
#include "toolkit/db/FoldedWalkSteps_p.h"

bool DatasetCore::FirstUpTheWalk(const QString& condition, const std::vector<QVariant>& params,
                                 std::vector<char>& row) {
  const std::vector<OrderColumn> walked =
      CutsReads() ? std::vector<OrderColumn>(Order().begin(), Order().begin() + shape.walkedColumns)
                  : Order();
  // Up the index also when the order goes down it.
  const bool down = !walked.empty() && walked.front().descending;
  fb::Prepared& probe = KeyedStatement(KeyedSelect(condition, OrderByClause(walked, down)) +
                                       QStringLiteral(" rows 1"));
  BindSeek(probe, nullptr, nullptr, params);
  std::vector<std::vector<char>> found = ReadAll(probe, 1);
  if (found.empty()) return false;
  row = std::move(found.front());
  return true;
}

std::optional<QString> WalkedTextAt(const DatasetCore& d, int column, const char* row) {
  const fb::Column& c = d.Layout().columns[static_cast<size_t>(column)];
  if (c.IsNull(row)) return std::nullopt;
  return fb::Decode(c, row).toString();
}

QString FittingBound(const QString& bound, int chars) {
  const QList<uint> code = bound.toUcs4();
  if (chars <= 0 || code.size() <= chars) return bound;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(code.constData()), chars);
}
