#include "toolkit/db/DatasetShape_p.h"

#include <QHash>
#include <algorithm>
#include <mutex>

namespace shape {

namespace {

QList<char32_t> CodePoints(const QString& text) {
  QList<char32_t> points;
  for (const uint point : QStringView(text).toUcs4()) points.append(point);
  return points;
}

char32_t FirstCodePoint(const QString& text) {
  return text.isEmpty() ? 0 : CodePoints(text.left(2)).first();
}

// Every character whose folded form starts with the given folded character (a code point), by
// that character, over every plane: the search's plain prefixes must cover every spelling of
// the first letter that the insensitive comparison takes as the same. Characters that fold to
// themselves alone are left out (most of them: ideographs, symbols, emoji); Variants adds them.
const QHash<char32_t, QList<char32_t>>& Spellings() {
  static QHash<char32_t, QList<char32_t>> table;
  static std::once_flag once;
  std::call_once(once, [] {
    for (char32_t code = 1; code <= QChar::LastValidCodePoint; ++code) {
      const QChar::Category category = QChar::category(code);
      if (category == QChar::Other_NotAssigned || category == QChar::Other_Surrogate ||
          category == QChar::Other_PrivateUse)
        continue;
      const QString c = QString::fromUcs4(&code, 1);
      const QString folded = Folded(c);
      if (folded == c) continue;
      // Those that fold to nothing go under 0, which no folded character is.
      table[folded.isEmpty() ? 0 : FirstCodePoint(folded)].append(code);
    }
  });
  return table;
}

// The spellings of a folded first character, itself included when it is one.
QList<char32_t> Variants(char32_t folded) {
  QList<char32_t> variants = Spellings().value(folded);
  const QString self = QString::fromUcs4(&folded, 1);
  if (Folded(self) == self) variants.prepend(folded);
  return variants;
}

}  // namespace

QList<char32_t> SpellingsOf(char32_t folded) {
  if (folded == 0) return {};
  QList<char32_t> variants = Variants(folded);
  std::sort(variants.begin(), variants.end());
  return variants;
}

const QList<char32_t>& FoldedAway() {
  static const QList<char32_t> away = Spellings().value(0);
  return away;
}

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
  // Lengths are in characters, as the column's are: one beyond the first plane is two units.
  const QList<char32_t> typed = CodePoints(prefix);
  if (maxChars > 0 && typed.size() > maxChars) {
    c.sql = QStringLiteral("1 = 0");
    return c;
  }
  if (!text) {
    c.sql = QStringLiteral("cast(%1 as varchar(40)) starting with ?").arg(quoted);
    c.params.push_back(QString::fromUcs4(typed.constData(), qMin<qsizetype>(typed.size(), 40)));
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
  QList<char32_t> spellings = Variants(FirstCodePoint(folded));
  if (spellings.isEmpty()) spellings << typed.first();
  for (const char32_t spelling : spellings) {
    ranges << QStringLiteral("%1 starting with ?").arg(quoted);
    c.params.push_back(QString::fromUcs4(&spelling, 1));
  }
  c.sql = QStringLiteral("(%1) and %2 collate UNICODE_CI_AI starting with ?")
              .arg(ranges.join(QStringLiteral(" or ")), quoted);
  c.params.push_back(prefix);
  return c;
}

}  // namespace shape
