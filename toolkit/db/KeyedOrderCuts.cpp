// Reads in an order an index walks only in part (the key breaks the ties of its columns): the
// engine cannot walk such an order and would sort every row a read reaches. So a read of many
// rows is cut where a walk of the index says, and each piece is sorted on its own.

#include "toolkit/db/DatasetCore_p.h"
#include "toolkit/db/DownwardCutLadder_p.h"
#include "toolkit/db/DownwardCut_p.h"

namespace {

QString WithRows(const QString& sql, int rows) {
  return sql + QStringLiteral(" rows %1").arg(rows);
}

}  // namespace

bool DatasetCore::CutsReads() const {
  return Keyed() && shape.walkedColumns > 0 &&
         static_cast<size_t>(shape.walkedColumns) < Order().size();
}

namespace {

std::vector<OrderColumn> Walked(const std::vector<OrderColumn>& order, int columns) {
  return {order.begin(), order.begin() + columns};
}

}  // namespace

bool DatasetCore::WalkServed(bool forward) {
  if (const std::optional<bool> known = walks.Known(forward)) return *known;
  const QString sql = WithRows(
      KeyedSelect(QString(), OrderByClause(Walked(Order(), shape.walkedColumns), !forward)), 1);
  return walks.Learned(forward, !KeyedStatement(sql).Plan().contains(QLatin1String("SORT")));
}

bool DatasetCore::CutPart(const SeekCondition& part, const char* anchor, bool forward, int rows,
                          std::vector<SeekCondition>& pieces, const QString& condition,
                          const std::vector<QVariant>& params) {
  pieces.clear();
  if (!CutsReads() || part.continues || !part.bound.empty() ||
      part.fixedColumns >= shape.walkedColumns)
    return false;
  if (!WalkServed(forward))
    return condition.isEmpty() && WalkServed(!forward) &&
           CutAgainstWalk(part, anchor, forward, rows, pieces);
  const std::vector<OrderColumn> walked = Walked(Order(), shape.walkedColumns);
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
  pieces = CutAt(part, walked, Layout(), at.front().data(), forward);
  return true;
}

DatasetCore::TieStep DatasetCore::StepPastTies(const SeekCondition& part, const char* anchor,
                                               bool forward, SeekCondition& above,
                                               std::vector<char>& from) {
  // A strict lower bound on a walked column makes the engine walk every row holding the
  // bound's value first (thousands in a group of ties, twice: once to cut the part, once to
  // read it). The first value above it is asked for instead, from the bound followed by the
  // lowest character (the index holds the value itself before that), and the part goes on
  // from that value inclusive. Every value above the bound is at least that text, trailing
  // spaces ignored or not: none found, the part has no row.
  if (!CutsReads() || !anchor || part.continues || !part.bound.empty() || part.params.empty() ||
      part.fixedColumns >= shape.walkedColumns || !WalkServed(forward))
    return TieStep::NotStepped;
  const OrderColumn& c = Order()[static_cast<size_t>(part.fixedColumns)];
  const fb::Column& column = Layout().columns[static_cast<size_t>(c.column)];
  const QString name = QuotedName(c.name);
  // Only a read towards higher values has a lower bound.
  if (c.descending == forward || part.params.back() != c.column ||
      !part.sql.endsWith(name + QStringLiteral(" > ?")) ||
      (column.sqlType != SQL_VARYING && column.sqlType != SQL_TEXT) || column.IsOctets() ||
      column.IsUntypedText() || column.IsNull(anchor))
    return TieStep::NotStepped;
  const QString value = fb::Decode(column, anchor).toString();
  if (value.size() >= column.chars) return TieStep::NotStepped;  // no longer text fits
  const std::vector<OrderColumn> walked = Walked(Order(), shape.walkedColumns);
  SeekCondition probe = part;
  probe.sql.chop(3);
  probe.sql += QStringLiteral(">= ?");
  probe.params.pop_back();
  probe.values = {QVariant(value + QChar(1))};
  fb::Prepared& first =
      KeyedStatement(WithRows(KeyedSelect(probe.sql, OrderByClause(walked, !forward)), 1));
  BindSeek(first, &probe, anchor);
  std::vector<std::vector<char>> found = ReadAll(first, 1);
  if (found.empty()) return TieStep::NoValueAbove;
  // Only a value past the bound's, as the engine compares text, is taken.
  auto comparable = [](QString text) {
    while (text.endsWith(QLatin1Char(' '))) text.chop(1);
    return text.toStdU32String();
  };
  if (comparable(fb::Decode(column, found.front().data()).toString()) <= comparable(value))
    return TieStep::NotStepped;
  above = part;
  above.sql.chop(3);
  above.sql += QStringLiteral(">= ?");
  above.leadingOnly = false;
  from = std::move(found.front());
  return TieStep::Stepped;
}

namespace {

// Rows of a piece read down against the walk past which it counts as long: the engine sorts a
// piece's rows by themselves, each one read from where the record lies.
constexpr int kLongPiece = 256;

}  // namespace

bool DatasetCore::CutAgainstWalk(const SeekCondition& part, const char* anchor, bool forward,
                                 int rows, std::vector<SeekCondition>& pieces) {
  Q_UNUSED(rows);  // a piece holds what the walk gives; the read goes on past it
  // Pieces are cut from the top down an index that walks upwards: a read towards lower
  // values, back in an ascending order or on in a descending one.
  if (forward != Order().front().descending) return false;
  std::vector<OrderColumn> walked = Walked(Order(), shape.walkedColumns);
  for (OrderColumn& c : walked) c.descending = false;  // as the index walks them
  const int j = part.fixedColumns;
  const OrderColumn& c = Order()[static_cast<size_t>(j)];
  const bool bounded = anchor && !part.params.empty() && part.params.back() == c.column &&
                       !Layout().columns[static_cast<size_t>(c.column)].IsNull(anchor);
  const QString upwards = OrderByClause(walked, false);
  const WalkProbe probe = [&](const SeekCondition& condition, int nth) {
    fb::Prepared& statement = KeyedStatement(KeyedSelect(condition.sql, upwards) +
                                             QStringLiteral(" rows %1 to %1").arg(nth));
    BindSeek(statement, &condition, nullptr);
    std::vector<std::vector<char>> found = ReadAll(statement, 1);
    return found.empty() ? std::nullopt : std::optional<std::vector<char>>(std::move(found[0]));
  };
  SeekCondition piece;
  // The bounds the ladder of this read keeps for its next pieces.
  DownwardLadder& ladder = laddersAgainstWalk[forward ? 1 : 0];
  const std::optional<DownwardCutResult> byLadder =
      bounded
          ? CutDownwardsByLadder(walked, Layout(), part, anchor, kLongPiece, probe, ladder, piece)
          : std::nullopt;
  switch (byLadder
              ? *byLadder
              : CutDownwards(walked, Layout(), part, anchor, bounded, kLongPiece, probe, piece)) {
    case DownwardCutResult::NotCut:
      return false;
    case DownwardCutResult::Empty:
      pieces.clear();
      return true;
    case DownwardCutResult::Piece:
      break;
  }
  SeekCondition next;
  next.continues = true;
  pieces = {std::move(piece), std::move(next)};
  // A piece from the ladder holds the row it was found from, unless another user took it
  // away meanwhile: then the part is cut again, from the ladder's next bound down.
  if (byLadder) pieces.push_back(part);
  return true;
}

bool DatasetCore::FirstOf(const QString& where, const std::vector<QVariant>& params,
                          const SeekCondition* part, const char* anchor, bool reversed,
                          std::vector<char>& row) {
  fb::Prepared& statement =
      KeyedStatement(WithRows(KeyedSelect(where, OrderByClause(Order(), reversed)), 1));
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
  const std::vector<OrderColumn> walked = Walked(Order(), shape.walkedColumns);
  // The engine walks the index from the last bound the text gives on its first column, not
  // from the higher one: the part's bound goes last when the row it is beyond meets the
  // condition (the walk starts inside the condition's rows), the condition's otherwise.
  const bool partLast = condition.isEmpty() || part.sql.isEmpty() || part.fixedColumns > 0 ||
                        !anchor || AnchorMeets(condition, params, anchor);
  QString where = condition.isEmpty() ? part.sql
                  : part.sql.isEmpty()
                      ? condition
                      : QStringLiteral("(%1) and (%2)")
                            .arg(partLast ? condition : part.sql, partLast ? part.sql : condition);
  // The first by the walk, which the engine reads from the bound on without sorting...
  fb::Prepared& walk =
      KeyedStatement(WithRows(KeyedSelect(where, OrderByClause(walked, !forward)), 1));
  if (partLast) {
    BindSeek(walk, part.sql.isEmpty() ? nullptr : &part, anchor, params);
  } else {
    const int partCount = static_cast<int>(part.params.size());
    int index = BindSelectParams(walk, {}, partCount + static_cast<int>(params.size()));
    for (int column : part.params) {
      const fb::Column& c = Layout().columns[static_cast<size_t>(column)];
      walk.SetParamFrom(index++, c, anchor, c.name);
    }
    for (const QVariant& v : params) walk.SetParam(index++, v);
  }
  const std::vector<std::vector<char>> first = ReadAll(walk, 1);
  if (first.empty()) return true;
  // ...then the first of the rows that tie with it there.
  const SeekCondition ties = WithinTies(part, walked, Layout(), first.front().data());
  where = condition.isEmpty() ? ties.sql : QStringLiteral("(%1) and (%2)").arg(condition, ties.sql);
  found = FirstOf(where, params, &ties, anchor, !forward, row);
  return true;
}

bool DatasetCore::AnchorMeets(const QString& condition, const std::vector<QVariant>& params,
                              const char* anchor) {
  SeekCondition byKey;
  QStringList terms;
  for (const QString& k : settings.KeyColumns()) {
    const int column = ColumnIndex(k);
    if (column < 0) return true;
    terms << QuotedName(Layout().columns[static_cast<size_t>(column)].name) +
                 QStringLiteral(" = ?");
    byKey.params.push_back(column);
  }
  byKey.sql = terms.join(QStringLiteral(" and "));
  fb::Prepared& statement = KeyedStatement(WithRows(
      KeyedSelect(QStringLiteral("(%1) and (%2)").arg(condition, byKey.sql), QString()), 1));
  BindSeek(statement, &byKey, anchor, params);
  return !ReadAll(statement, 1).empty();
}

void DatasetCore::OpenCutFromStart() {
  ahead.Begin({SeekCondition{}}, std::vector<char>(Layout().length, 0));
  OpenNextCursorPart();
}
