#include "toolkit/db/KeyedOrder_p.h"

#include <QStringList>

QString QuotedName(const QString& identifier) {
  QString q = identifier;
  q.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

QString OrderByClause(const std::vector<OrderColumn>& order, bool reversed) {
  QStringList parts;
  for (const OrderColumn& c : order)
    parts << QuotedName(c.name) + (c.descending != reversed ? QStringLiteral(" desc") : QString());
  return parts.isEmpty() ? QString()
                         : QStringLiteral("order by ") + parts.join(QStringLiteral(", "));
}

namespace {

struct Builder {
  SeekCondition out;

  QString Equal(const OrderColumn& c, bool null) {
    if (null) return QuotedName(c.name) + QStringLiteral(" is null");
    out.params.push_back(c.column);
    return QuotedName(c.name) + QStringLiteral(" = ?");
  }
  // The column's value above the row's (in value terms, nulls lowest).
  QString Above(const OrderColumn& c, bool null) {
    if (null) return QuotedName(c.name) + QStringLiteral(" is not null");
    out.params.push_back(c.column);
    return QuotedName(c.name) + QStringLiteral(" > ?");
  }
  QString Below(const OrderColumn& c, bool null) {
    if (null) return QStringLiteral("1 = 0");
    out.params.push_back(c.column);
    return QStringLiteral("(%1 < ? or %1 is null)").arg(QuotedName(c.name));
  }
};

}  // namespace

SeekCondition RowsBeyond(const std::vector<OrderColumn>& order, const fb::Layout& layout,
                         const char* row, bool forward, bool inclusive) {
  Builder b;
  auto isNull = [&](const OrderColumn& c) {
    return layout.columns[static_cast<size_t>(c.column)].IsNull(row);
  };
  // The leading column alone, when its bound lets an index on it narrow the search.
  const OrderColumn& lead = order.front();
  const bool upwards = forward != lead.descending;  // towards higher values of the lead column
  QString prefix;
  if (upwards && !isNull(lead)) {
    b.out.params.push_back(lead.column);
    if (order.size() == 1) {
      b.out.sql =
          QuotedName(lead.name) + (inclusive ? QStringLiteral(" >= ?") : QStringLiteral(" > ?"));
      return b.out;
    }
    prefix = QuotedName(lead.name) + QStringLiteral(" >= ? and ");
  }
  QStringList alternatives;
  for (size_t i = 0; i < order.size(); ++i) {
    QStringList terms;
    for (size_t j = 0; j < i; ++j) terms << b.Equal(order[j], isNull(order[j]));
    const OrderColumn& c = order[i];
    const bool higher = forward != c.descending;
    terms << (higher ? b.Above(c, isNull(c)) : b.Below(c, isNull(c)));
    alternatives << QStringLiteral("(") + terms.join(QStringLiteral(" and ")) + QStringLiteral(")");
  }
  if (inclusive) {
    QStringList terms;
    for (const OrderColumn& c : order) terms << b.Equal(c, isNull(c));
    alternatives << QStringLiteral("(") + terms.join(QStringLiteral(" and ")) + QStringLiteral(")");
  }
  b.out.sql = prefix + QStringLiteral("(") + alternatives.join(QStringLiteral(" or ")) +
              QStringLiteral(")");
  return b.out;
}
