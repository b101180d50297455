// Reading a dataset's rows again on the row it stood on (Refresh), and finding a row by one
// field's value (Locate): both look among the held rows first and read on, or by key, after.

#include "toolkit/db/Dataset.h"

#include <climits>

#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/DatasetAction_p.h"
#include "toolkit/db/DatasetCore_p.h"
#include "toolkit/db/FieldImpl_p.h"
#include "toolkit/db/KeyedOrder_p.h"
#include "toolkit/db/LongCall.h"
#include "toolkit/db/ValueConversion_p.h"

namespace {

constexpr int kLocateBatch = 256;
// Rows read again from a grid's first row on screen: a screen and more; the grid asks for the
// rest.
constexpr int kScreenRows = 64;

}  // namespace

void Dataset::Refresh() {
  // Every held row is read again, from the first one: a grid keeps its screen by the rows'
  // numbers.
  RefreshFrom(-1);
}

void Dataset::RefreshFrom(int shown) try {
  const DatasetAction action(*this);
  const LongCallTopic topic(QStringLiteral("Leyendo los registros"));
  DatasetCore& d = *core_;
  d.CheckActive();
  d.Settle();
  // The screen far from the current row stays where the user looks; the current row stays
  // where it is, let go.
  if (!d.shape.changed &&
      d.ReadAgainAwayFromCurrent(shown < 0 ? 0 : shown, shown < 0 ? d.RowCount() : kScreenRows)) {
    d.Notify(DataEvent::DataSetChange);
    return;
  }
  d.BringBackCurrent();
  d.generations.ReadAgain();
  d.CloseBeforeCursor();  // its rows are read again too
  // What identifies the current row once the rows are read again.
  std::vector<int> keys;
  for (const QString& k : d.settings.KeyColumns())
    if (d.ColumnIndex(k) >= 0) keys.push_back(d.ColumnIndex(k));
  std::vector<char> probe;
  const int oldIndex = d.Current();
  if (!keys.empty() && oldIndex >= 0) {
    const char* row = d.RowBuffer(oldIndex);
    probe.assign(row, row + d.Layout().length);
  }
  // A new order or filter: the same columns, other rows.
  const bool reshaped = d.shape.changed;
  if (reshaped) {
    d.generations.Reshaped();
    d.CloseCursor();  // it belongs to the select about to be replaced
    d.PrepareSelect(d.TransactionHandle(), SelectStatement());
    d.ResolveKeyedOrder();
  }
  // Far from the start the rows are read again around the current one, by its key. In a new
  // order the row is looked for on the first screen, and read around by key when not there.
  const bool far = !reshaped && (!d.position.AtStart() || oldIndex >= d.settings.SequentialReach());
  if (d.Keyed() && !probe.empty() && far) {
    const qint64 before = d.position.RowsBeforeWindow();
    d.AnchorAt(probe.data(), qMin(oldIndex, kBatchBefore));
    d.position.Anchored(d.RowCount());
    // The row still has its place in the order: the rows before it are not counted again for
    // every re-read (after every save), only later, by whoever shows their number.
    if (before >= 0 && d.Current() >= 0 && d.SamePlace(d.RowBuffer(d.Current()), probe.data()))
      d.position.BeforeWindowCarried(before + oldIndex - d.Current());
    d.Notify(DataEvent::DataSetChange);
    return;
  }

  d.TransactionHandle();
  d.CloseCursor();
  d.rows.Clear();
  d.blobs.Clear();
  d.position.Dropped();
  d.position.FromStart();
  d.OpenCursor();

  int found = -1;
  if (!probe.empty()) {
    int scanned = 0;
    // Keyed, the row is looked for only about where it stood (a new order: on the first
    // screen); when it moved on, reading on to it would cost every row between: it is read
    // around by key instead.
    const int limit = !d.Keyed() ? INT_MAX : reshaped ? kBatchBefore : oldIndex + kBatchBefore;
    while (found < 0) {
      for (; scanned < d.RowCount() && found < 0; ++scanned) {
        const char* row = d.RowBuffer(scanned);
        bool same = true;
        for (int k : keys)
          same =
              same && fb::SameValue(d.Layout().columns[static_cast<size_t>(k)], row, probe.data());
        if (same) found = scanned;
      }
      if (found >= 0 || !d.ahead.IsOpen()) break;
      if (scanned >= limit) {
        // The row moved far: read around it by key instead.
        d.AnchorAt(probe.data(), reshaped ? kBatchBefore : qMin(oldIndex, kBatchBefore));
        d.position.Anchored(d.RowCount());
        d.Notify(DataEvent::DataSetChange);
        return;
      }
      d.FetchRows(kLocateBatch, false);
    }
  }
  if (found < 0) {
    if (d.RowCount() <= oldIndex) d.FetchRows(oldIndex + 1 - d.RowCount(), false);
    if (d.RowCount() == 0) d.FetchRows(1, false);
    found = d.RowCount() == 0 ? -1 : qMin(qMax(oldIndex, 0), d.RowCount() - 1);
  }
  d.position.Refound(found, d.RowCount());
  d.Notify(DataEvent::DataSetChange);
} catch (const DatabaseError&) {
  const RetryAfterLoss retry(*this);
  // Put back around the current row: the held rows' numbers no longer hold.
  return Refresh();
}

bool DatasetCore::ReadAgainByKey(const char* row, std::vector<char>& now) {
  QStringList conditions;
  std::vector<int> columns;
  for (const QString& k : settings.KeyColumns()) {
    const int column = ColumnIndex(k);
    if (column < 0 || Layout().columns[static_cast<size_t>(column)].IsNull(row)) return false;
    conditions << QuotedName(Layout().columns[static_cast<size_t>(column)].name) +
                      QStringLiteral(" = ?");
    columns.push_back(column);
  }
  if (columns.empty()) return false;
  const QString where = conditions.join(QStringLiteral(" and "));
  fb::Prepared& point = KeyedStatement(KeyedSelect(where, QString()));
  const SeekCondition seek{where, columns};
  BindSeek(point, &seek, row);
  std::vector<std::vector<char>> found = ReadAll(point, 1);
  if (found.empty()) return false;
  now = std::move(found.front());
  return true;
}

bool DatasetCore::ReadAgainAwayFromCurrent(int from, int count) {
  if (!position.CurrentLetGo() || !Keyed() || RowCount() == 0) return false;
  std::vector<char> current;
  if (!ReadAgainByKey(letGoRow.data(), current) || !SamePlace(current.data(), letGoRow.data()))
    return false;
  from = qBound(0, from, RowCount() - 1);
  const qint64 before = position.RowsBeforeWindow();
  const int place = position.Place();
  const bool fromStart = position.AtStart() && from == 0;
  generations.ReadAgain();
  CloseBeforeCursor();  // its rows are read again too
  if (fromStart) {
    ReopenAtStart();
  } else {
    const char* first = RowBuffer(from);
    const std::vector<char> anchor(first, first + Layout().length);
    AnchorAt(anchor.data(), 0);  // from that row on, or the next one when it is gone
  }
  if (RowCount() < count) FetchRows(count - RowCount(), false);
  letGoRow = std::move(current);
  position.StaysLetGo(place - from);
  // As many rows as before come before the screen, so far as this program knows; whoever
  // shows the number counts them again when told of others' changes.
  if (!fromStart && before >= 0) position.BeforeWindowCarried(before + from);
  RetakeCurrent(0, RowCount());
  return true;
}

bool Dataset::Locate(const QString& fieldName, const QVariant& value) try {
  const DatasetAction action(*this);
  const LongCallTopic topic(QStringLiteral("Buscando el registro"));
  DatasetCore& d = *core_;
  d.CheckActive();
  Field& field = FieldByName(fieldName);
  d.Settle();
  auto* f = static_cast<FieldImpl*>(&field);
  const fb::Column& c = d.Layout().columns[static_cast<size_t>(f->Column())];
  if (c.IsBlob()) return false;
  std::vector<char> probe(d.Layout().length, 0);
  try {
    const QVariant target = CoerceValue(c.fieldType, 0, value, c.name, c.IsOctets());
    fb::Encode(c, probe.data(), target, c.name);
  } catch (const DatabaseError&) {
    return false;  // a value the column cannot hold matches no row
  }
  const bool byKey = d.IsKeyColumn(f->Column());
  std::vector<char> back;  // the current row, to come back to when a search from the start fails
  if (!byKey && !d.position.AtStart()) {
    // Any other column is searched from the first row on.
    if (const char* row = d.RecordBuffer()) back.assign(row, row + d.Layout().length);
    d.ReopenAtStart();
    d.Notify(DataEvent::DataSetChange);
  }
  int scanned = 0;
  int read = 0;
  for (;;) {
    for (; scanned < d.RowCount(); ++scanned) {
      if (fb::SameValue(c, d.RowBuffer(scanned), probe.data())) {
        d.AnnounceMove(d.position.To(scanned));
        return true;
      }
    }
    // Rows past the held ones cost more read in sequence than by key where reads are cut.
    if (!d.ahead.IsOpen() || (byKey && (read >= d.settings.SequentialReach() || d.CutsReads())))
      break;
    read += d.FetchRows(kLocateBatch, true);
  }
  if (!back.empty()) {
    // Not found: back on the row the search started from.
    d.AnchorAt(back.data(), 0);
    d.Notify(DataEvent::DataSetChange);
    return false;
  }
  if (!byKey || (!d.ahead.IsOpen() && d.position.AtStart())) return false;
  std::vector<char> row;
  if (!d.ReadByKey(f->Column(), probe.data(), row)) return false;
  d.AnchorAt(row.data(), 0);
  d.position.To(d.Current());
  d.Notify(DataEvent::DataSetChange);
  return true;
} catch (const DatabaseError&) {
  const RetryAfterLoss retry(*this);
  return Locate(fieldName, value);
}
