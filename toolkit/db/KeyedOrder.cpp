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

std::vector<SeekCondition> RowsBeyond(const std::vector<OrderColumn>& order,
                                      const fb::Layout& layout, const char* row, bool forward,
                                      bool inclusive) {
  std::vector<SeekCondition> parts;
  auto isNull = [&](const OrderColumn& c) {
    return layout.columns[static_cast<size_t>(c.column)].IsNull(row);
  };
  for (size_t i = order.size(); i-- > 0;) {
    SeekCondition equal;
    QStringList prefix;
    for (size_t j = 0; j < i; ++j) {
      if (isNull(order[j])) {
        prefix << QuotedName(order[j].name) + QStringLiteral(" is null");
      } else {
        prefix << QuotedName(order[j].name) + QStringLiteral(" = ?");
        equal.params.push_back(order[j].column);
      }
    }
    auto add = [&](const QString& term, bool withValue) {
      SeekCondition part = equal;
      QStringList terms = prefix;
      if (!term.isEmpty()) terms << term;
      if (withValue) part.params.push_back(order[i].column);
      part.leadingOnly = i == 0 && withValue;
      part.sql = terms.isEmpty() ? QStringLiteral("1 = 1") : terms.join(QStringLiteral(" and "));
      parts.push_back(std::move(part));
    };
    const OrderColumn& c = order[i];
    const QString name = QuotedName(c.name);
    const bool upwards = forward != c.descending;  // towards higher values of this column
    const bool withRow = inclusive && i + 1 == order.size();
    const bool null = isNull(c);
    // Nulls lie below every value.
    if (upwards) {
      if (null)
        add(withRow ? QString() : name + QStringLiteral(" is not null"), false);
      else
        add(name + (withRow ? QStringLiteral(" >= ?") : QStringLiteral(" > ?")), true);
    } else {
      if (null) {
        if (withRow) add(name + QStringLiteral(" is null"), false);
        continue;
      }
      add(name + (withRow ? QStringLiteral(" <= ?") : QStringLiteral(" < ?")), true);
      if (layout.columns[static_cast<size_t>(c.column)].nullable)
        add(name + QStringLiteral(" is null"), false);
    }
  }
  return parts;
}
