// The dataset core's rows as a window of the whole result: reaching far rows by key.

#include <algorithm>
#include <limits>

#include "toolkit/db/DataLayerAccess_p.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/DatasetCore_p.h"

namespace {

// Rows read around a row reached by key: the grid's first screen and some more.
constexpr int kWindowRows = 64;
constexpr int kTailRows = 100;
// A limit no read reaches. Any limit makes the engine walk the order's index from the bound,
// where without one it may choose to gather the rows through the key's index and sort them.
constexpr int kAllRows = 2147483647;

// Rows up the index walk at which a read in an order whose key breaks the index's ties is cut.
constexpr int kCutRows = 1000;

const QString kRowIdentifier = QStringLiteral("RDB$DB_KEY");

QString WithRows(const QString& sql, int rows) {
  return sql + QStringLiteral(" rows %1").arg(rows);
}

}  // namespace

void DatasetCore::ResolveKeyedOrder() {
  resolved.Unkeyed();
  walks.Forget();
  if (settings.KeyColumns().isEmpty() ||
      settings.KeyColumns().contains(kRowIdentifier, Qt::CaseInsensitive))
    return;
  if (shape.Shaped()) {
    // An order of the user's, or a filter: keyed when the order leaves no tie.
    if (!shape.orderTotal) return;
    resolved.KeyedBy(shape.orderColumns);
    return;
  }
  std::vector<OrderColumn> key;
  for (const QString& k : settings.KeyColumns()) {
    const int column = Layout().IndexOf(k);
    if (column < 0) return;
    key.push_back({Layout().columns[static_cast<size_t>(column)].name, column, false});
  }
  if (!settings.HasOrderedSelect() ||
      settings.OrderedSelect(QString(), OrderByClause(key, false)).isEmpty())
    return;
  resolved.KeyedBy(std::move(key));
}

bool DatasetCore::IsKeyColumn(int column) const {
  return Keyed() && settings.KeyColumns().size() == 1 &&
         ColumnIndex(settings.KeyColumns().front()) == column;
}

fb::Prepared& DatasetCore::KeyedStatement(const QString& sql) {
  fb::Prepared* statement = prepared.KeyedStatement(sql);
  if (!statement) {
    auto made = std::make_unique<fb::Prepared>(Attachment(), TransactionHandle(), sql);
    if (made->Output().length != Layout().length)
      throw DatabaseError(QStringLiteral("La consulta ordenada no lee las mismas columnas"));
    statement = &prepared.AddKeyedStatement(sql, std::move(made));
  }
  statement->SetTransaction(TransactionHandle());
  return *statement;
}

QString DatasetCore::KeyedSelect(const QString& where, const QString& orderBy) const {
  if (!shape.Shaped() && settings.HasOrderedSelect()) {
    const QString own = settings.OrderedSelect(where, orderBy);
    if (!own.isEmpty()) return own;
  }
  return shape::WrapOrdered(shape.base, shape, where, orderBy);
}

void DatasetCore::BindSeek(fb::Prepared& statement, const SeekCondition* seek, const char* row,
                           const std::vector<QVariant>& extra) {
  // The select's own parameters come first in the text, then the filter's, the extra ones and
  // the condition's (those of the row it is cut at last).
  const int count = seek ? static_cast<int>(seek->params.size()) : 0;
  const int cut = seek ? static_cast<int>(seek->boundParams.size()) : 0;
  const int own = seek ? static_cast<int>(seek->values.size()) : 0;
  const int first = BindSelectParams(statement, extra, count + cut + own);
  for (int i = 0; i < count; ++i) {
    const fb::Column& c =
        Layout().columns[static_cast<size_t>(seek->params[static_cast<size_t>(i)])];
    statement.SetParamFrom(first + i, c, row, c.name);
  }
  for (int i = 0; i < cut; ++i) {
    const fb::Column& c =
        Layout().columns[static_cast<size_t>(seek->boundParams[static_cast<size_t>(i)])];
    statement.SetParamFrom(first + count + i, c, seek->bound.data(), c.name);
  }
  for (int i = 0; i < own; ++i)
    statement.SetParam(first + count + cut + i, seek->values[static_cast<size_t>(i)]);
}

std::vector<std::vector<char>> DatasetCore::ReadBefore(const char* row, int maxRows) {
  if (!behind.ResumesAt(row))
    behind.Begin(row ? RowsBeyond(Order(), Layout(), row, false, false)
                     : std::vector<SeekCondition>{SeekCondition{}},
                 row ? std::vector<char>(row, row + Layout().length) : std::vector<char>());
  std::vector<std::vector<char>> out;
  std::vector<char> message(Layout().length);
  fb::Status status;
  while (static_cast<int>(out.size()) < maxRows) {
    if (!behind.IsOpen()) {
      const int wanted = maxRows - static_cast<int>(out.size());
      if (behind.InRanges()) {
        behind.RangeEnded();
        if (!OpenBackwardRange()) behind.StopRanges();
        continue;
      }
      const std::optional<SeekCondition> next = behind.TakePart();
      if (!next) break;
      const SeekCondition& part = *next;
      if (part.continues) {
        // A cut piece ended: on from the last row read. None read: the part cut had no row,
        // and the parts after it follow.
        if (behind.AnchorAtLast())
          behind.ReplaceParts(RowsBeyond(Order(), Layout(), behind.Anchor(), false, false));
        continue;
      }
      if (ReadsBackwardByRanges() && (part.sql.isEmpty() || part.leadingOnly)) {
        if (StartBackwardRanges(part, wanted)) OpenBackwardRange();
        continue;
      }
      // Back up the walk of a descending order's ascending index, as the read ahead goes up
      // an ascending order's.
      SeekCondition above;
      std::vector<char> from;
      const TieStep step = StepPastTies(part, behind.Anchor(), false, above, from);
      if (step == TieStep::NoValueAbove) continue;
      if (step == TieStep::Stepped) {
        std::vector<SeekCondition> parts{std::move(above)};
        while (std::optional<SeekCondition> rest = behind.TakePart())
          parts.push_back(std::move(*rest));
        behind.Begin(std::move(parts), std::move(from));
        continue;
      }
      std::vector<SeekCondition> pieces;
      if (CutPart(part, behind.Anchor(), false, std::max(wanted, kCutRows), pieces)) {
        if (!pieces.empty()) behind.PutFirst(std::move(pieces));  // none: the part has no row
        continue;
      }
      fb::Prepared& statement =
          KeyedStatement(WithRows(KeyedSelect(part.sql, OrderByClause(Order(), true)), kAllRows));
      BindSeek(statement, part.sql.isEmpty() ? nullptr : &part, behind.Anchor());
      behind.Opened(statement.OpenCursor(TransactionHandle()));
    }
    // The rows of the open cursor as one call through the connection's runner; one that fails
    // (no answer, Cancelar) ends the read towards the start, which then begins anew.
    bool ended = false;
    try {
      DataLayerAccess::RunLong(*database, [&] {
        while (static_cast<int>(out.size()) < maxRows) {
          const int result = behind.Cursor()->fetchNext(&status, message.data());
          status.Check();
          if (result != Firebird::IStatus::RESULT_OK) {
            ended = true;
            return;
          }
          behind.Gave(message);
          out.push_back(message);
        }
      });
    } catch (...) {
      CloseBeforeCursor();
      throw;
    }
    if (ended) behind.CloseCursor();
  }
  return out;
}

bool DatasetCore::ReadsBackwardByRanges() const {
  if (Order().empty() || Order().front().descending || !shape.filter.isEmpty()) return false;
  const fb::Column& c = Layout().columns[static_cast<size_t>(Order().front().column)];
  return !c.nullable && c.scale == 0 &&
         (c.sqlType == SQL_SHORT || c.sqlType == SQL_LONG || c.sqlType == SQL_INT64);
}

bool DatasetCore::FirstAtLeast(std::optional<qint64> from, qint64& value) {
  const OrderColumn& first = Order().front();
  const QString where = from ? QuotedName(first.name) + QStringLiteral(" >= ?") : QString();
  fb::Prepared& probe =
      KeyedStatement(WithRows(KeyedSelect(where, OrderByClause(Order(), false)), 1));
  BindSeek(probe, nullptr, nullptr,
           from ? std::vector<QVariant>{QVariant(*from)} : std::vector<QVariant>{});
  const std::vector<std::vector<char>> found = ReadAll(probe, 1);
  if (found.empty()) return false;
  value = fb::Decode(Layout().columns[static_cast<size_t>(first.column)], found.front().data())
              .toLongLong();
  return true;
}

bool DatasetCore::EdgeValue(bool highest, qint64& value) {
  const fb::Column& c = Layout().columns[static_cast<size_t>(Order().front().column)];
  const qint64 top = c.sqlType == SQL_SHORT  ? std::numeric_limits<short>::max()
                     : c.sqlType == SQL_LONG ? std::numeric_limits<int>::max()
                                             : std::numeric_limits<qint64>::max();
  qint64 low = 0;
  if (!FirstAtLeast(std::nullopt, low)) return false;
  if (!highest) {
    value = low;
    return true;
  }
  // The highest value through the ascending index alone: halving the span above a value
  // known to exist, each step one probe at a bound.
  qint64 high = top;
  while (low < high) {
    // The span in unsigned arithmetic: it may not fit a signed one.
    const quint64 span = static_cast<quint64>(high) - static_cast<quint64>(low);
    const qint64 mid = static_cast<qint64>(static_cast<quint64>(low) + span / 2 + span % 2);
    qint64 at = 0;
    if (FirstAtLeast(mid, at))
      low = at;
    else
      high = mid - 1;
  }
  value = low;
  return true;
}

bool DatasetCore::StartBackwardRanges(const SeekCondition& part, int wanted) {
  qint64 high = 0;
  if (part.sql.isEmpty()) {
    if (!EdgeValue(true, high)) return false;
  } else {
    // The part holds the values below the anchor's.
    const fb::Column& c = Layout().columns[static_cast<size_t>(Order().front().column)];
    const qint64 anchor = fb::Decode(c, behind.Anchor()).toLongLong();
    if (anchor == std::numeric_limits<qint64>::min()) return false;
    high = anchor - 1;
  }
  qint64 lowest = 0;
  if (!EdgeValue(false, lowest) || high < lowest) return false;
  behind.StartRanges(high, lowest, wanted);
  return true;
}

bool DatasetCore::OpenBackwardRange() {
  const std::optional<std::pair<qint64, qint64>> range = behind.NextRange();
  if (!range) return false;
  const auto [low, high] = *range;
  const QString name = QuotedName(Order().front().name);
  const QString where = name + QStringLiteral(" >= ? and ") + name + QStringLiteral(" <= ?");
  fb::Prepared& statement =
      KeyedStatement(WithRows(KeyedSelect(where, OrderByClause(Order(), true)), kAllRows));
  BindSeek(statement, nullptr, nullptr, {QVariant(low), QVariant(high)});
  behind.RangeOpened(statement.OpenCursor(TransactionHandle()), low);
  return true;
}

void DatasetCore::KeepBeforeFront() {
  behind.LeftOffAt(FirstHeldRow(), Layout().length);
}

void DatasetCore::OpenCursorBeyond(std::vector<SeekCondition> parts, const char* row) {
  ahead.Begin(std::move(parts), std::vector<char>(row, row + Layout().length));
  OpenNextCursorPart();
}

bool DatasetCore::OpenDeferredRead() {
  // Set up again as it was when the open fails (Cancelar, a lost connection), so that a later
  // read passes over no row.
  std::vector<SeekCondition> parts = ahead.Parts();
  const char* from = ahead.Anchor();
  std::vector<char> anchor =
      from ? std::vector<char>(from, from + Layout().length) : std::vector<char>();
  ahead.Undefer();
  try {
    return OpenNextCursorPart();
  } catch (...) {
    ahead.Begin(std::move(parts), std::move(anchor));
    ahead.Defer();
    throw;
  }
}

bool DatasetCore::OpenNextCursorPart() {
  SeekCondition part;
  for (;;) {
    std::optional<SeekCondition> next = ahead.TakePart();
    if (!next) return false;
    part = std::move(*next);
    if (part.continues) {
      // A cut piece ended: on from the last row read. None read: the part cut had no row (all
      // of it taken away meanwhile), and the parts after it follow.
      if (ahead.AnchorAtLast())
        ahead.ReplaceParts(RowsBeyond(Order(), Layout(), ahead.Anchor(), true, false));
      continue;
    }
    SeekCondition above;
    std::vector<char> from;
    const TieStep step = StepPastTies(part, ahead.Anchor(), true, above, from);
    if (step == TieStep::NoValueAbove) continue;  // the part has no row: on with the next one
    if (step == TieStep::Stepped) {
      // The parts after it hold only the columns before the bound's, which that row shares.
      std::vector<SeekCondition> parts{std::move(above)};
      while (std::optional<SeekCondition> rest = ahead.TakePart())
        parts.push_back(std::move(*rest));
      ahead.Begin(std::move(parts), std::move(from));
      continue;
    }
    std::vector<SeekCondition> pieces;
    if (!CutPart(part, ahead.Anchor(), true, kCutRows, pieces)) break;
    ahead.PutFirst(std::move(pieces));
  }
  fb::Prepared& statement =
      KeyedStatement(WithRows(KeyedSelect(part.sql, OrderByClause(Order(), false)), kAllRows));
  BindSeek(statement, part.sql.isEmpty() ? nullptr : &part, ahead.Anchor());
  CloseCursor();
  ahead.Opened(statement.OpenCursor(TransactionHandle()));
  return true;
}

std::vector<std::vector<char>> DatasetCore::ReadAll(fb::Prepared& statement, int maxRows) {
  std::vector<std::vector<char>> out;
  Firebird::ITransaction* handle = TransactionHandle();
  // One call through the connection's runner: the rows are the caller's only once read.
  DataLayerAccess::RunLong(*database, [&] {
    fb::Ref<Firebird::IResultSet> rs(statement.OpenCursor(handle));
    fb::Status status;
    std::vector<char> message(Layout().length);
    while (static_cast<int>(out.size()) < maxRows) {
      const int result = rs->fetchNext(&status, message.data());
      status.Check();
      if (result != Firebird::IStatus::RESULT_OK) break;
      out.push_back(message);
    }
    fb::CloseResultSet(rs, status);
    status.Check();
  });
  return out;
}

void DatasetCore::DropRows() {
  ahead.Close();
  placesBefore.Clear();
  rows.Clear();
  blobs.Clear();
  position.Dropped();
}

void DatasetCore::FetchWithinReach(bool notify) {
  int read = 0;
  while (ahead.IsOpen() && read < settings.SequentialReach())
    read += FetchRows(std::min(4096, settings.SequentialReach() - read), notify);
}

void DatasetCore::ReopenAtStart() {
  DropRows();
  OpenCursor();
  FetchRows(1, false);
  position.Window(true, RowCount() > 0 ? 0 : -1);
}

void DatasetCore::JumpToEnd() {
  std::vector<std::vector<char>> last = ReadBefore(nullptr, kTailRows);
  DropRows();
  std::reverse(last.begin(), last.end());
  rows.Prepend(last);
  position.Window(static_cast<int>(last.size()) < kTailRows, RowCount() - 1);
  KeepBeforeFront();
}

void DatasetCore::AnchorAt(const char* row, int rowsBefore) {
  const std::vector<char> anchor(row, row + Layout().length);  // the row may live in the store
  std::vector<std::vector<char>> before;
  if (rowsBefore > 0) {
    before = ReadBefore(anchor.data(), rowsBefore);
    std::reverse(before.begin(), before.end());
  } else {
    CloseBeforeCursor();
  }
  DropRows();
  rows.Prepend(before);
  OpenCursorBeyond(RowsBeyond(Order(), Layout(), anchor.data(), true, true), anchor.data());
  FetchRows(kWindowRows, false);
  const int got = static_cast<int>(before.size());
  position.Window(rowsBefore > 0 && got<rowsBefore, RowCount()> got ? got : RowCount() - 1);
  if (got > 0) KeepBeforeFront();
}

void DatasetCore::ContinueAfter(const char* row) {
  OpenCursorBeyond(RowsBeyond(Order(), Layout(), row, true, false), row);
}

int DatasetCore::FetchBefore(int maxRows, bool notify) {
  if (!Keyed() || position.AtStart() || maxRows <= 0) return 0;
  if (const int got = FetchBeforeByPlaces(maxRows, notify); got > 0 || position.AtStart())
    return got;
  const char* front = FirstHeldRow();
  if (!front) {
    position.RowsPrepended(0, true);
    return 0;
  }
  const std::vector<char> anchor(front, front + Layout().length);
  std::vector<std::vector<char>> before = ReadBefore(anchor.data(), maxRows);
  const int got = static_cast<int>(before.size());
  if (got == 0) {
    position.RowsPrepended(0, got < maxRows);
    return 0;
  }
  std::reverse(before.begin(), before.end());
  rows.Prepend(before);
  KeepBeforeFront();
  position.RowsPrepended(got, got < maxRows);
  RetakeCurrent(0, got);
  if (notify) Notify(DataEvent::RowsFetched, nullptr, 0, got);
  return got;
}

bool DatasetCore::LetsRowsGo() {
  if (!Keyed() || record.State() != DatasetState::Browse || rows.PendingInsert() >= 0 ||
      RowCount() <= settings.HeldRows())
    return false;
  if (walksShape_ != generations.Shape()) {
    walksShape_ = generations.Shape();
    // Rows read back through a sort of everything before them would cost more than holding
    // them: in such an order they stay. Reads cut along the index go back piece by piece.
    const QString back = WithRows(KeyedSelect(QString(), OrderByClause(Order(), true)), 1);
    // A descending order cut along an ascending index reads down against its walk.
    walksBothWays_ =
        CutsReads()
            ? WalkServed(true) || WalkServed(false)
            : OrderWalksIndex() && (ReadsBackwardByRanges() ||
                                    !KeyedStatement(back).Plan().contains(QLatin1String("SORT")));
    // Otherwise rows let go keep their places and come back by a single key.
    keepsPlaces_ = !walksBothWays_ && settings.KeyColumns().size() == 1 &&
                   ColumnIndex(settings.KeyColumns().front()) >= 0;
  }
  return walksBothWays_ || keepsPlaces_;
}

void DatasetCore::LetGoBehind(bool notify, int screen) {
  if (!LetsRowsGo()) return;
  // Half the held rows stay: those before the screen, up to a quarter, and the rest up to the
  // end, where the screen is while it scrolls on. The screen is the current row's, or a
  // grid's far from it: then the current row goes with the others.
  const int held = settings.HeldRows();
  const int focus = screen >= 0 ? screen : Current();
  const int count = std::min(RowCount() - held / 2, focus - held / 4);
  if (count < held / 4) return;  // the screen is still near the start
  KeepLetGoCurrent(0, count);
  // The read towards the start went on from the first row held: it starts anew. Where places
  // are kept, it goes on from the first of them once they are read again.
  if (keepsPlaces_)
    KeepPlaces(0, count, false);
  else
    CloseBeforeCursor();
  blobs.KeepSlots(rows.Keep(count, rows.StoredCount() - count));
  position.FrontLetGo(count);
  if (notify) Notify(DataEvent::RowsLetGo, nullptr, 0, count);
}

void DatasetCore::LetGoAhead(bool notify, int screen) {
  if (!LetsRowsGo()) return;
  const int focus = screen >= 0 ? screen : Current();
  const int end = std::max(focus + 1 + settings.HeldRows() / 4, settings.HeldRows() / 2);
  const int count = RowCount() - end;
  if (count < settings.HeldRows() / 4) return;
  const char* last = RowBuffer(end - 1);
  const std::vector<char> anchor(last, last + Layout().length);
  // Where places are kept, the read ahead keeps its cursor and gives these rows first.
  if (keepsPlaces_)
    KeepPlaces(end, count, true);
  else
    ahead.Close();
  KeepLetGoCurrent(end, count);
  blobs.KeepSlots(rows.Keep(0, end));
  position.BackLetGo(end);
  // The rows after the last one held are read again by key, others' new rows among them, once
  // the screen comes back down to them: a step back opens nothing ahead.
  if (!keepsPlaces_) {
    ahead.Begin(RowsBeyond(Order(), Layout(), anchor.data(), true, false), anchor);
    ahead.Defer();
  }
  if (notify) Notify(DataEvent::RowsLetGo, nullptr, end, count);
}

void DatasetCore::KeepLetGoCurrent(int first, int count) {
  const int current = Current();
  if (current < first || current >= first + count) return;
  const char* row = RowBuffer(current);
  letGoRow.assign(row, row + Layout().length);
}

void DatasetCore::RetakeCurrent(int first, int count) {
  if (!position.CurrentLetGo()) return;
  // Found by its place in the order (the key breaks every tie), wherever others' changes put
  // it among the rows read.
  for (int row = first; row < first + count; ++row) {
    if (IsTheRow(RowBuffer(row), letGoRow.data())) {
      position.Retaken(row);
      letGoRow.clear();
      return;
    }
  }
}

void DatasetCore::BringBackCurrent() {
  if (!position.CurrentLetGo()) return;
  const qint64 before = position.RowsBeforeWindow();
  const int place = position.Place();
  const std::vector<char> row = std::move(letGoRow);
  letGoRow.clear();
  if (!ReadAroundByPlaces(row.data())) AnchorAt(row.data(), kBatchBefore);
  position.Anchored(RowCount());
  // The rows before it are known: as many as before, so far as this program knows.
  if (before >= 0 && !position.AtStart() && Current() >= 0 &&
      IsTheRow(RowBuffer(Current()), row.data()))
    position.BeforeWindowCarried(before + place - Current());
  Notify(DataEvent::DataSetChange);
}

bool DatasetCore::ReadByKey(int column, const char* probe, std::vector<char>& row) {
  const fb::Column& c = Layout().columns[static_cast<size_t>(column)];
  if (c.IsNull(probe)) return false;
  const QString where = QuotedName(c.name) + QStringLiteral(" = ?");
  fb::Prepared& point = KeyedStatement(KeyedSelect(where, QString()));
  SeekCondition seek{where, {column}};
  BindSeek(point, &seek, probe);
  std::vector<std::vector<char>> found = ReadAll(point, 1);
  if (found.empty()) return false;
  row = std::move(found.front());
  return true;
}

bool DatasetCore::FindBeyond(const QString& condition, const std::vector<QVariant>& params,
                             const char* from, bool forward, std::vector<char>& row,
                             bool inclusive) {
  const QString orderBy = OrderByClause(Order(), !forward);
  const std::vector<char> anchor = from ? std::vector<char>(from, from + Layout().length)
                                        : std::vector<char>(Layout().length, 0);
  const std::vector<SeekCondition> parts =
      from ? RowsBeyond(Order(), Layout(), anchor.data(), forward, inclusive)
           : std::vector<SeekCondition>{EveryRow()};
  // Part after part, the first row that meets the condition.
  for (const SeekCondition& part : parts) {
    bool walked = false;
    if (FirstByWalk(condition, params, part, anchor.data(), forward, walked, row)) {
      if (walked) return true;
      continue;
    }
    const QString where = QStringLiteral("(%1) and (%2)").arg(condition, part.sql);
    fb::Prepared& statement = KeyedStatement(WithRows(KeyedSelect(where, orderBy), 1));
    BindSeek(statement, &part, anchor.data(), params);
    std::vector<std::vector<char>> found = ReadAll(statement, 1);
    if (!found.empty()) {
      row = std::move(found.front());
      return true;
    }
  }
  return false;
}

bool DatasetCore::ScanSlice(const QString& condition, const std::vector<QVariant>& params,
                            const char* after, int slice, std::vector<char>& found,
                            std::vector<char>& last) {
  last.clear();
  const std::vector<char> anchor = after ? std::vector<char>(after, after + Layout().length)
                                         : std::vector<char>(Layout().length, 0);
  const std::vector<SeekCondition> parts =
      after ? RowsBeyond(Order(), Layout(), anchor.data(), true, false)
            : std::vector<SeekCondition>{EveryRow()};
  for (const SeekCondition& part : parts) {
    std::vector<SeekCondition> pieces;
    if (CutPart(part, anchor.data(), true, std::min(slice, kCutRows), pieces)) {
      // The slice: the pieces up to the row that many rows up the walk, each read by its own
      // bounds and compared after (the condition's own index ranges could span the table).
      pieces.pop_back();
      for (const SeekCondition& piece : pieces) {
        fb::Prepared& first =
            KeyedStatement(WithRows(QStringLiteral("select * from (\n%1\n) sliced where %2 %3")
                                        .arg(WithRows(KeyedSelect(piece.sql, QString()), kAllRows),
                                             condition, OrderByClause(Order(), false)),
                                    1));
        const int count = static_cast<int>(piece.params.size());
        const int cut = static_cast<int>(piece.boundParams.size());
        int index = BindSelectParams(first, {}, count + cut + static_cast<int>(params.size()));
        for (int column : piece.params) {
          const fb::Column& c = Layout().columns[static_cast<size_t>(column)];
          first.SetParamFrom(index++, c, anchor.data(), c.name);
        }
        for (int column : piece.boundParams) {
          const fb::Column& c = Layout().columns[static_cast<size_t>(column)];
          first.SetParamFrom(index++, c, piece.bound.data(), c.name);
        }
        for (const QVariant& v : params) first.SetParam(index++, v);
        std::vector<std::vector<char>> hit = ReadAll(first, 1);
        if (!hit.empty()) {
          found = std::move(hit.front());
          return true;
        }
      }
      for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
        if (FirstOf(it->sql, {}, &*it, anchor.data(), true, last)) return false;
      continue;
    }
    // The slice: that many rows of the part, walked up the order's index from its bound.
    const QString slicedRows =
        QStringLiteral("select * from (\n%1\n) sliced")
            .arg(WithRows(KeyedSelect(part.sql, OrderByClause(Order(), false)), slice));
    const int partParams = static_cast<int>(part.params.size());
    auto bind = [&](fb::Prepared& statement, bool withCondition) {
      int index =
          BindSelectParams(statement, {}, partParams + (withCondition ? int(params.size()) : 0));
      for (int i = 0; i < partParams; ++i) {
        const fb::Column& c =
            Layout().columns[static_cast<size_t>(part.params[static_cast<size_t>(i)])];
        statement.SetParamFrom(index++, c, anchor.data(), c.name);
      }
      if (withCondition)
        for (const QVariant& v : params) statement.SetParam(index++, v);
    };
    fb::Prepared& first =
        KeyedStatement(WithRows(slicedRows + QStringLiteral(" where ") + condition +
                                    QLatin1Char(' ') + OrderByClause(Order(), false),
                                1));
    bind(first, true);
    std::vector<std::vector<char>> hit = ReadAll(first, 1);
    if (!hit.empty()) {
      found = std::move(hit.front());
      return true;
    }
    fb::Prepared& end =
        KeyedStatement(WithRows(slicedRows + QLatin1Char(' ') + OrderByClause(Order(), true), 1));
    bind(end, false);
    std::vector<std::vector<char>> tail = ReadAll(end, 1);
    if (!tail.empty()) {
      last = std::move(tail.front());
      return false;
    }
    // Nothing left in this part: the next one.
  }
  return false;
}

bool DatasetCore::AnyRowMeets(const QString& condition, const std::vector<QVariant>& params) {
  fb::Prepared& statement = KeyedStatement(WithRows(KeyedSelect(condition, QString()), 1));
  BindSeek(statement, nullptr, nullptr, params);
  return !ReadAll(statement, 1).empty();
}

bool DatasetCore::OrderWalksIndex() {
  if (Order().empty()) return false;
  if (CutsReads()) return WalkServed(true);
  const QString sql = WithRows(KeyedSelect(QString(), OrderByClause(Order(), false)), 1);
  return !KeyedStatement(sql).Plan().contains(QLatin1String("SORT"));
}

qint64 DatasetCore::CountBeforeWindow() {
  const char* front = FirstHeldRow();
  if (!front) return 0;
  const std::vector<char> anchor(front, front + Layout().length);
  return CountBefore(anchor.data());
}

int DatasetCore::SliceKey() const {
  if (settings.KeyColumns().size() != 1 ||
      settings.KeyColumns().contains(kRowIdentifier, Qt::CaseInsensitive) ||
      !settings.HasOrderedSelect())
    return -1;
  const int column = Layout().IndexOf(settings.KeyColumns().front());
  if (column < 0) return -1;
  const QString key = QuotedName(Layout().columns[static_cast<size_t>(column)].name);
  return settings.OrderedSelect(key + QStringLiteral(" > ?"), QStringLiteral("order by ") + key)
                 .isEmpty()
             ? -1
             : column;
}

qint64 DatasetCore::SliceKeyHighest() const {
  const int column = SliceKey();
  if (column < 0) return 0;
  const fb::Column& c = Layout().columns[static_cast<size_t>(column)];
  if (c.scale != 0) return 0;
  switch (c.sqlType) {
    case SQL_SHORT:
      return std::numeric_limits<short>::max();
    case SQL_LONG:
      return std::numeric_limits<int>::max();
    case SQL_INT64:
      return std::numeric_limits<qint64>::max();
    default:
      return 0;
  }
}

DatasetCore::SliceCount DatasetCore::CountSlice(const SeekCondition* part,
                                                const std::vector<char>& anchor,
                                                const QString& bounds,
                                                const std::vector<QVariant>& boundValues,
                                                int rows) {
  const QString key = QuotedName(Layout().columns[static_cast<size_t>(SliceKey())].name);
  // Either the rows between two keys or at most `rows` of them in key order: each step reads
  // a bounded number of rows however few pass; the filter and the part are counted over them.
  const QString inner =
      rows > 0 ? WithRows(settings.OrderedSelect(bounds, QStringLiteral("order by ") + key), rows)
               : settings.OrderedSelect(bounds, QString());
  QStringList conditions;
  if (!shape.filter.isEmpty()) conditions << QLatin1Char('(') + shape.filter + QLatin1Char(')');
  if (part) conditions << QLatin1Char('(') + part->sql + QLatin1Char(')');
  const QString passing =
      conditions.isEmpty()
          ? QStringLiteral("count(*)")
          : QStringLiteral("coalesce(sum(iif(%1, 1, 0)), 0)").arg(conditions.join(" and "));
  Firebird::ITransaction* handle = TransactionHandle();
  fb::Prepared count(
      Attachment(), handle,
      QStringLiteral("select count(*), max(%1), %2 from (\n%3\n) slice").arg(key, passing, inner));
  // In the text: the filter's and the part's parameters (the counted condition comes first),
  // then the select's own and the bounds.
  const int total = static_cast<int>(count.Input().columns.size());
  const int partCount = part ? static_cast<int>(part->params.size()) : 0;
  const int own = total - static_cast<int>(boundValues.size()) -
                  static_cast<int>(shape.filterParams.size()) - partCount;
  int index = 0;
  for (const QVariant& v : shape.filterParams) count.SetParam(index++, v);
  for (int i = 0; i < partCount; ++i) {
    const fb::Column& c =
        Layout().columns[static_cast<size_t>(part->params[static_cast<size_t>(i)])];
    count.SetParamFrom(index++, c, anchor.data(), c.name);
  }
  for (int i = 0; i < own; ++i) count.SetParam(index++, settings.SelectParam(i));
  for (const QVariant& v : boundValues) count.SetParam(index++, v);
  std::vector<char> out(count.Output().length);
  SliceCount result;
  if (!count.Execute(handle, out.data())) return result;
  const fb::Layout& o = count.Output();
  result.read = fb::Decode(o.columns.at(0), out.data()).toLongLong();
  result.last = fb::Decode(o.columns.at(1), out.data());
  result.passed = fb::Decode(o.columns.at(2), out.data()).toLongLong();
  return result;
}
