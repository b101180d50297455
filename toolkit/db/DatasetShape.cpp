#include "toolkit/db/DatasetShape_p.h"

#include <QHash>
#include <mutex>

namespace shape {

namespace {

// Every character whose folded form starts with the given folded character, by that character.
// Built once over the Basic Multilingual Plane: the search's plain prefixes must cover every
// spelling of the first letter that the insensitive comparison takes as the same.
const QHash<QChar, QList<QChar>>& Spellings() {
  static QHash<QChar, QList<QChar>> table;
  static std::once_flag once;
  std::call_once(once, [] {
    for (char32_t code = 1; code < 0x10000; ++code) {
      const QChar c(static_cast<char16_t>(code));
      if (c.isSurrogate() || c.category() == QChar::Other_NotAssigned) continue;
      const QString folded = Folded(QString(c));
      if (folded.isEmpty()) continue;
      table[folded.at(0)].append(c);
    }
  });
  return table;
}

}  // namespace

QString Quoted(const QString& identifier) {
  QString q = identifier;
  q.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

QString Folded(const QString& text) {
  const QString decomposed = text.normalized(QString::NormalizationForm_KD);
  QString out;
  out.reserve(decomposed.size());
  for (const QChar c : decomposed)
    if (c.category() != QChar::Mark_NonSpacing) out.append(c);
  return out.toCaseFolded();
}

namespace {

QString Compose(const QString& base, const DatasetShape& shape, const QString& columns,
                const QString& extraCondition, const QString& orderBy) {
  QStringList conditions;
  if (!shape.filter.isEmpty()) conditions << QLatin1Char('(') + shape.filter + QLatin1Char(')');
  if (!extraCondition.isEmpty()) conditions << QLatin1Char('(') + extraCondition + QLatin1Char(')');
  if (conditions.isEmpty() && orderBy.isEmpty() && columns.isEmpty()) return base;
  QString sql = QStringLiteral("select ") + (columns.isEmpty() ? QStringLiteral("*") : columns) +
                QStringLiteral(" from (\n") + base + QStringLiteral("\n) shaped");
  if (!conditions.isEmpty())
    sql += QStringLiteral(" where ") + conditions.join(QStringLiteral(" and "));
  if (!orderBy.isEmpty()) sql += QLatin1Char(' ') + orderBy;
  return sql;
}

}  // namespace

QString Wrap(const QString& base, const DatasetShape& shape, const QString& columns,
             const QString& extraCondition, bool withOrder) {
  return Compose(base, shape, columns, extraCondition,
                 withOrder ? OrderByClause(shape.orderColumns, false) : QString());
}

QString WrapOrdered(const QString& base, const DatasetShape& shape, const QString& condition,
                    const QString& orderBy) {
  return Compose(base, shape, {}, condition, orderBy);
}

Condition StartsWith(const QString& column, bool text, const QString& prefix, int maxChars) {
  Condition c;
  const QString quoted = Quoted(column);
  // The parameters take the column's own type: a prefix longer than the column matches nothing.
  if (maxChars > 0 && prefix.size() > maxChars) {
    c.sql = QStringLiteral("1 = 0");
    return c;
  }
  if (!text) {
    c.sql = QStringLiteral("cast(%1 as varchar(40)) starting with ?").arg(quoted);
    c.params.push_back(prefix.left(40));
    return c;
  }
  const QString folded = Folded(prefix);
  if (folded.isEmpty()) {
    c.sql = QStringLiteral("%1 is not null").arg(quoted);
    return c;
  }
  // "starting with" on the plain spellings is a range of the column's own order, which an
  // index serves; the insensitive comparison, costly row by row, then runs only inside them.
  QStringList ranges;
  QList<QChar> spellings = Spellings().value(folded.at(0));
  if (spellings.isEmpty()) spellings << prefix.at(0);
  for (const QChar spelling : spellings) {
    ranges << QStringLiteral("%1 starting with ?").arg(quoted);
    c.params.push_back(QString(spelling));
  }
  c.sql = QStringLiteral("(%1) and %2 collate UNICODE_CI_AI starting with ?")
              .arg(ranges.join(QStringLiteral(" or ")), quoted);
  c.params.push_back(prefix);
  return c;
}

}  // namespace shape
