// A search in an order no index serves, a slice of the table at a time: the rows of each slice
// come up the key's index, and the engine sorts only them.

#include "toolkit/db/DatasetCore_p.h"

namespace {

// The parts of RowsBeyond as one condition: few rows are compared, so alternatives are fine.
QString AnyOf(const std::vector<SeekCondition>& parts) {
  // Needs at least one part, as an empty list would give "()", which is no condition; the caller
  // leaves the term out in that case. The outer parentheses keep the "or" from mixing with the
  // "and" that joins the terms.
  QStringList terms;
  for (const SeekCondition& part : parts) terms << QLatin1Char('(') + part.sql + QLatin1Char(')');
  return QLatin1Char('(') + terms.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

}  // namespace

// Looks for the first row, in the dataset's order, that meets the condition among the next rows by
// key after fromKey; an invalid fromKey starts at the lowest key, and a null after or before
// leaves that side open. False with lastKey set means that this slice had no match and the search
// can go on from there; false with lastKey invalid means that there is no key to slice by or no
// row left.
bool DatasetCore::FirstInKeySlice(const QString& condition, const std::vector<QVariant>& params,
                                  const char* after, const char* before, const QVariant& fromKey,
                                  int rows, std::vector<char>& found, QVariant& lastKey) {
  lastKey = QVariant();
  const int keyColumn = SliceKey();
  if (keyColumn < 0) return false;
  const fb::Column& key = Layout().columns[static_cast<size_t>(keyColumn)];
  const QString keyName = QuotedName(key.name);
  // Both statements below wrap this same text, so the slice that is searched is the one whose end
  // is measured. With a fromKey of 500 and rows of 1000 it holds the first 1000 rows whose key is
  // above 500.
  const QString sliceRows =
      KeyedSelect(fromKey.isValid() ? keyName + QStringLiteral(" > ?") : QString(),
                  QStringLiteral("order by ") + keyName) +
      QStringLiteral(" rows %1").arg(rows);
  const int fromCount = fromKey.isValid() ? 1 : 0;
  // Binds what the slice text itself needs and returns the index of the next parameter. The
  // trailing count announces the values the caller binds after that.
  auto bindFrom = [&](fb::Prepared& statement, int trailing) {
    int index = BindSelectParams(statement, {}, fromCount + trailing);
    if (fromKey.isValid()) statement.SetParam(index++, fromKey, key.name);
    return index;
  };
  // Where the slice ends, so that the next one starts after it.
  fb::Prepared& end = KeyedStatement(QStringLiteral("select * from (\n%1\n) sliced order by %2 "
                                                    "desc rows 1")
                                         .arg(sliceRows, keyName));
  bindFrom(end, 0);
  const std::vector<std::vector<char>> tail = ReadAll(end, 1);
  if (tail.empty()) return false;
  lastKey = fb::Decode(key, tail.front().data());

  QStringList where{QLatin1Char('(') + condition + QLatin1Char(')')};
  const std::vector<SeekCondition> afterParts =
      after ? RowsBeyond(Order(), Layout(), after, true, false) : std::vector<SeekCondition>();
  const std::vector<SeekCondition> beforeParts =
      before ? RowsBeyond(Order(), Layout(), before, false, false) : std::vector<SeekCondition>();
  if (!afterParts.empty()) where << AnyOf(afterParts);
  if (!beforeParts.empty()) where << AnyOf(beforeParts);
  int boundCount = 0;
  for (const auto* parts : {&afterParts, &beforeParts})
    for (const SeekCondition& part : *parts) boundCount += static_cast<int>(part.params.size());
  fb::Prepared& first = KeyedStatement(
      QStringLiteral("select * from (\n%1\n) sliced where %2 %3 rows 1")
          .arg(sliceRows, where.join(QStringLiteral(" and ")), OrderByClause(Order(), false)));
  // Values go in as their markers appear in the text: the slice's own, the condition's, then those
  // of after and of before. Changing the order of the where terms means changing it here too.
  int index = bindFrom(first, static_cast<int>(params.size()) + boundCount);
  for (const QVariant& v : params) first.SetParam(index++, v);
  for (const auto& [parts, row] : {std::pair{&afterParts, after}, std::pair{&beforeParts, before}})
    for (const SeekCondition& part : *parts)
      for (int column : part.params) {
        // A part lists the columns its markers compare with, and each value comes straight from
        // the boundary row's message.
        const fb::Column& c = Layout().columns[static_cast<size_t>(column)];
        first.SetParamFrom(index++, c, row, c.name);
      }
  std::vector<std::vector<char>> hit = ReadAll(first, 1);
  if (hit.empty()) return false;
  found = std::move(hit.front());
  return true;
}
