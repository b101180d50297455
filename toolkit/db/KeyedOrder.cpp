/*
 * Builds the SQL conditions that select the rows on one side of a given row in an order of several
 * columns, as separate parts instead of one condition joined by "or". RowsBeyond makes those
 * parts, and CutAt and WithinTies narrow one of them by a second row's walked columns through
 * Joined. A condition lists the columns its placeholders take their values from in the order they
 * stand in the SQL, so text and params must grow together.
 */
#include "toolkit/db/KeyedOrder_p.h"

#include <QStringList>

QString QuotedName(const QString& identifier) {
  QString q = identifier;
  q.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

QStringList OrderItems(const std::vector<OrderColumn>& order, bool reversed) {
  QStringList parts;
  // Reversing flips each column: a desc, b becomes a, b desc.
  for (const OrderColumn& c : order)
    parts << QuotedName(c.name) + (c.descending != reversed ? QStringLiteral(" desc") : QString());
  return parts;
}

QString OrderByClause(const std::vector<OrderColumn>& order, bool reversed) {
  const QStringList parts = OrderItems(order, reversed);
  return parts.isEmpty() ? QString()
                         : QStringLiteral("order by ") + parts.join(QStringLiteral(", "));
}

SeekCondition EveryRow() {
  SeekCondition all;
  all.sql = QStringLiteral("1 = 1");
  return all;
}

std::vector<SeekCondition> RowsBeyond(const std::vector<OrderColumn>& order,
                                      const fb::Layout& layout, const char* row, bool forward,
                                      bool inclusive) {
  std::vector<SeekCondition> parts;
  auto isNull = [&](const OrderColumn& c) {
    return layout.columns[static_cast<size_t>(c.column)].IsNull(row);
  };
  // From the last column to the first, so the parts come nearest the row first and do not overlap.
  // For a, b ascending and the row (1, 2), forward gives a = 1 and b > 2, then a > 1.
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
      part.level = static_cast<int>(i);
      // An "is null" term holds this column to one value as well, so it counts as fixed along with
      // the equal ones before it; "is not null" does not end that way and leaves it open.
      part.fixedColumns = static_cast<int>(i) + (term.endsWith(QLatin1String(" is null")) ? 1 : 0);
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
      // Nothing lies below a null, so only the row's own ties can give a part here.
      if (null) {
        if (withRow) add(name + QStringLiteral(" is null"), false);
        continue;
      }
      add(name + (withRow ? QStringLiteral(" <= ?") : QStringLiteral(" < ?")), true);
      // A comparison with < or <= never selects nulls, so they need a part of their own, after the
      // values because they lie farther down.
      if (layout.columns[static_cast<size_t>(c.column)].nullable)
        add(name + QStringLiteral(" is null"), false);
    }
  }
  return parts;
}

namespace {

// The part and-ed with a condition whose values come from another row.
SeekCondition Joined(const SeekCondition& part, const SeekCondition& more, const char* row,
                     size_t length) {
  SeekCondition out = part;
  out.sql = part.sql.isEmpty() ? more.sql
                               : QLatin1Char('(') + part.sql + QStringLiteral(") and (") +
                                     more.sql + QLatin1Char(')');
  // These values come from the copied row, not from the row that fills params, and their
  // placeholders follow the part's in the SQL.
  out.boundParams = more.params;
  out.bound.assign(row, row + length);
  out.leadingOnly = false;
  out.continues = false;
  return out;
}

}  // namespace

std::vector<SeekCondition> CutAt(const SeekCondition& part, const std::vector<OrderColumn>& walked,
                                 const fb::Layout& layout, const char* row, bool forward) {
  // The walked values up to the row's, nearest to it first: read the other way round.
  std::vector<SeekCondition> upTo = RowsBeyond(walked, layout, row, !forward, true);
  // Read backwards, upTo runs from the farthest rows to the nearest. For a part a = 1 and b > 2
  // and the row (1, 7), b <= 7 is kept, while a < 1 at level 0 is dropped.
  std::vector<SeekCondition> out;
  // The row is one of the part's: a bound on a column the part holds to one value selects
  // nothing, and the engine may still walk every row of that value to find so.
  for (auto it = upTo.rbegin(); it != upTo.rend(); ++it)
    if (it->level >= part.fixedColumns) out.push_back(Joined(part, *it, row, layout.length));
  SeekCondition next;
  next.continues = true;
  out.push_back(std::move(next));
  return out;
}

// Equality on the walked columns keeps just the part's rows that tie with this row; a null needs
// "is null", since = never matches it.
SeekCondition WithinTies(const SeekCondition& part, const std::vector<OrderColumn>& walked,
                         const fb::Layout& layout, const char* row) {
  SeekCondition same;
  QStringList terms;
  for (const OrderColumn& c : walked) {
    if (layout.columns[static_cast<size_t>(c.column)].IsNull(row)) {
      terms << QuotedName(c.name) + QStringLiteral(" is null");
    } else {
      terms << QuotedName(c.name) + QStringLiteral(" = ?");
      same.params.push_back(c.column);
    }
  }
  same.sql = terms.join(QStringLiteral(" and "));
  return Joined(part, same, row, layout.length);
}
