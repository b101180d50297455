// One probe of the index that walks an order, for the search that jumps over every value that
// cannot match (see FoldedBound_p.h).

#include "toolkit/db/DatasetCore_p.h"

bool DatasetCore::FirstUpTheWalk(const QString& condition, const std::vector<QVariant>& params,
                                 std::vector<char>& row) {
  const std::vector<OrderColumn> walked =
      CutsReads() ? std::vector<OrderColumn>(Order().begin(), Order().begin() + shape.walkedColumns)
                  : Order();
  fb::Prepared& probe = KeyedStatement(KeyedSelect(condition, OrderByClause(walked, false)) +
                                       QStringLiteral(" rows 1"));
  BindSeek(probe, nullptr, nullptr, params);
  std::vector<std::vector<char>> found = ReadAll(probe, 1);
  if (found.empty()) return false;
  row = std::move(found.front());
  return true;
}
