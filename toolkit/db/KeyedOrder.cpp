#include "toolkit/db/KeyedOrder_p.h"

#include <QStringList>

QString QuotedName(const QString& identifier) {
  QString q = identifier;
  q.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

QStringList OrderItems(const std::vector<OrderColumn>& order, bool reversed) {
  QStringList parts;
  for (const OrderColumn& c : order)
    parts << QuotedName(c.name) + (c.descending != reversed ? QStringLiteral(" desc") : QString());
  return parts;
}

QString OrderByClause(const std::vector<OrderColumn>& order, bool reversed) {
  const QStringList parts = OrderItems(order, reversed);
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
  // The same, the row's value included; empty when that holds for every row.
  QString AtLeast(const OrderColumn& c, bool null) {
    if (null) return {};
    out.params.push_back(c.column);
    return QuotedName(c.name) + QStringLiteral(" >= ?");
  }
  QString AtMost(const OrderColumn& c, bool null, bool withNulls) {
    if (null) return QuotedName(c.name) + QStringLiteral(" is null");
    out.params.push_back(c.column);
    if (!withNulls) return QuotedName(c.name) + QStringLiteral(" <= ?");
    return QStringLiteral("(%1 <= ? or %1 is null)").arg(QuotedName(c.name));
  }
  QString Below(const OrderColumn& c, bool null, bool withNulls = true) {
    if (null) return QStringLiteral("1 = 0");
    out.params.push_back(c.column);
    if (!withNulls) return QuotedName(c.name) + QStringLiteral(" < ?");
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
  // The leading column is bounded by the row's value, so that an index on it can start the
  // search there. Its nulls lie below every value: upwards they are behind the row already,
  // downwards they come last and are read on their own.
  const OrderColumn& lead = order.front();
  const bool upwards = forward != lead.descending;  // towards higher values of the lead column
  const bool leadNull = isNull(lead);
  QString prefix;
  if (!leadNull) {
    b.out.params.push_back(lead.column);
    const QString op =
        upwards
            ? (order.size() == 1 && !inclusive ? QStringLiteral(" > ?") : QStringLiteral(" >= ?"))
            : (order.size() == 1 && !inclusive ? QStringLiteral(" < ?") : QStringLiteral(" <= ?"));
    if (!upwards && layout.columns[static_cast<size_t>(lead.column)].nullable)
      b.out.nullTail = QuotedName(lead.name) + QStringLiteral(" is null");
    if (order.size() == 1) {
      b.out.sql = QuotedName(lead.name) + op;
      return b.out;
    }
    prefix = QuotedName(lead.name) + op + QStringLiteral(" and ");
  }
  // The row itself goes with the last column's alternative: a separate equality alternative
  // would let the engine read the key's index besides walking the order's.
  QStringList alternatives;
  for (size_t i = 0; i < order.size(); ++i) {
    QStringList terms;
    for (size_t j = 0; j < i; ++j) terms << b.Equal(order[j], isNull(order[j]));
    const OrderColumn& c = order[i];
    const bool higher = forward != c.descending;
    // The lead column's nulls are the tail's, not this condition's.
    const bool withNulls = i > 0 || leadNull;
    const bool withRow = inclusive && i + 1 == order.size();
    const QString term =
        withRow ? (higher ? b.AtLeast(c, isNull(c)) : b.AtMost(c, isNull(c), withNulls))
                : (higher ? b.Above(c, isNull(c)) : b.Below(c, isNull(c), withNulls));
    if (!term.isEmpty()) terms << term;
    alternatives << (terms.isEmpty() ? QStringLiteral("(1 = 1)")
                                     : QStringLiteral("(") + terms.join(QStringLiteral(" and ")) +
                                           QStringLiteral(")"));
  }
  b.out.sql = prefix + QStringLiteral("(") + alternatives.join(QStringLiteral(" or ")) +
              QStringLiteral(")");
  return b.out;
}
