// Filter, count and search of a dataset's rows, asked of the database with parameters only.

#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Dataset.h"
#include "toolkit/db/DatasetCore_p.h"
#include "toolkit/db/LongCall.h"
#include "toolkit/db/MessageLayout_p.h"

namespace {

constexpr int kSearchBatch = 256;
constexpr int kRowsAround = 64;  // read before a row found by the database

enum class MatchKind { Text, Number, Other };

MatchKind KindOf(const Field& field) {
  switch (field.DataType()) {
    case FieldType::String:
      return MatchKind::Text;
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::BigInt:
      return MatchKind::Number;
    default:
      return MatchKind::Other;
  }
}

// The first row in [from, to) (stepping by step) whose field's text starts with the folded
// prefix, -1 when none.
int Scan(const Dataset& dataset, const Field& field, const QString& folded, int from, int to,
         int step) {
  for (int row = from; row != to; row += step)
    if (shape::Folded(dataset.DisplayText(row, field.Index())).startsWith(folded)) return row;
  return -1;
}

// Moves to the first row beyond from (nullptr: from the start) that meets the condition, asked
// of the database, with the rows around it read by key.
bool MoveToFound(DatasetCore& d, const shape::Condition& condition, const char* from,
                 bool forward) {
  std::vector<char> row;
  if (!d.FindBeyond(condition.sql, condition.params, from, forward, row)) return false;
  d.AnchorAt(row.data(), kRowsAround);
  d.position.Anchored(d.RowCount());
  d.Notify(DataEvent::DataSetChange);
  return true;
}

}  // namespace

void Dataset::SetFilter(const QString& fieldName, const QString& text) {
  const LongCallTopic topic(QStringLiteral("Filtrando los registros"));
  DatasetCore& d = *core_;
  d.CheckActive();
  Field& field = FieldByName(fieldName);
  const MatchKind kind = KindOf(field);
  if (kind == MatchKind::Other)
    throw DatabaseError(
        QStringLiteral("Solo se puede filtrar por columnas de texto o de números enteros (%1)")
            .arg(field.FieldName()));
  const shape::Condition condition =
      shape::StartsWith(field.FieldName(), kind == MatchKind::Text, text, field.Size());
  DatasetShape before = d.shape;
  d.shape.filter = condition.sql;
  d.shape.filterParams = condition.params;
  d.shape.filterField = field.FieldName();
  d.shape.filterText = text;
  d.shape.changed = true;
  try {
    Refresh();
  } catch (...) {
    d.shape = before;
    d.shape.changed = true;
    try {
      Refresh();
    } catch (...) {
    }
    throw;
  }
}

void Dataset::ClearFilter() {
  DatasetCore& d = *core_;
  if (d.shape.filter.isEmpty()) return;
  d.shape.filter.clear();
  d.shape.filterParams.clear();
  d.shape.filterField.clear();
  d.shape.filterText.clear();
  d.shape.changed = true;
  if (Active()) Refresh();
}

bool Dataset::Filtered() const {
  return !core_->shape.filter.isEmpty();
}

QString Dataset::FilterField() const {
  return core_->shape.filterField;
}

QString Dataset::FilterText() const {
  return core_->shape.filterText;
}

bool Dataset::FindFirst(const QString& fieldName, const QString& text) {
  const LongCallTopic topic(QStringLiteral("Buscando"));
  DatasetCore& d = *core_;
  d.CheckActive();
  Field& field = FieldByName(fieldName);
  if (field.IsBlob()) return false;
  d.Settle();
  const MatchKind kind = KindOf(field);
  if (d.position.AtStart()) {
    const int hit = Scan(*this, field, shape::Folded(text), 0, d.RowCount(), 1);
    if (hit >= 0) {
      MoveTo(hit);
      return true;
    }
    if (!d.cursor) return false;
  } else if (kind == MatchKind::Other) {
    // Compared here, from the first row on.
    d.ReopenAtStart();
    d.Notify(DataEvent::DataSetChange);
    if (Scan(*this, field, shape::Folded(text), 0, d.RowCount(), 1) == 0) {
      MoveTo(0);
      return true;
    }
  }
  if (kind == MatchKind::Other) {
    // No database comparison agrees with the shown text of these: read on and compare here.
    return FindNext(fieldName, text, true);
  }
  // The rows held do not hold it: the database says which row is the first.
  const shape::Condition condition =
      shape::StartsWith(field.FieldName(), kind == MatchKind::Text, text, field.Size());
  if (d.keyed) return MoveToFound(d, condition, nullptr, true);
  QStringList keys;
  for (const QString& k : d.keyColumns) keys << shape::Quoted(k);
  Firebird::ITransaction* handle = d.TransactionHandle();
  fb::Prepared first(
      d.Attachment(), handle,
      shape::Wrap(d.shape.base, d.shape, keys.join(QStringLiteral(", ")), condition.sql) +
          QStringLiteral(" rows 1"));
  d.BindSelectParams(first, condition.params);
  std::vector<char> row(first.Output().length);
  if (!first.Execute(handle, row.data())) return false;
  std::vector<QVariant> key;
  for (const fb::Column& c : first.Output().columns) key.push_back(fb::Decode(c, row.data()));
  if (key.size() == 1 && FindField(d.keyColumns.first()))
    return Locate(d.keyColumns.first(), key[0]);
  // A key the fields do not show (the row identifier): read on until that row.
  std::vector<int> columns;
  for (const QString& k : d.keyColumns) columns.push_back(d.ColumnIndex(k));
  int scanned = 0;
  for (;;) {
    for (; scanned < d.RowCount(); ++scanned) {
      bool same = true;
      for (size_t i = 0; i < columns.size() && same; ++i)
        same = d.ColumnValue(columns[i], scanned) == key[i];
      if (same) {
        MoveTo(scanned);
        return true;
      }
    }
    if (!d.cursor) return false;
    d.FetchRows(kSearchBatch, true);
  }
}

bool Dataset::FindNext(const QString& fieldName, const QString& text, bool forward) {
  const LongCallTopic topic(QStringLiteral("Buscando"));
  DatasetCore& d = *core_;
  d.CheckActive();
  Field& field = FieldByName(fieldName);
  if (field.IsBlob()) return false;
  d.Settle();
  const QString wanted = shape::Folded(text);
  const MatchKind kind = KindOf(field);
  // Past the rows held, in a keyed order, the database says which row is the next one.
  auto askDatabase = [&] {
    const shape::Condition condition =
        shape::StartsWith(field.FieldName(), kind == MatchKind::Text, text, field.Size());
    return MoveToFound(d, condition, d.RecordBuffer(), forward);
  };
  int hit = -1;
  if (!forward) {
    hit = Scan(*this, field, wanted, d.Current() - 1, -1, -1);
    while (hit < 0 && d.keyed && !d.position.AtStart() && d.RecordBuffer()) {
      if (kind != MatchKind::Other) return askDatabase();
      const int got = d.FetchBefore(kSearchBatch, true);
      if (got == 0) break;
      hit = Scan(*this, field, wanted, got - 1, -1, -1);
    }
  } else {
    // Onwards through the rows not fetched yet, a batch at a time.
    for (int from = d.Current() + 1;; from = d.RowCount()) {
      hit = Scan(*this, field, wanted, from, d.RowCount(), 1);
      if (hit >= 0 || !d.cursor) break;
      if (d.keyed && kind != MatchKind::Other && d.RecordBuffer()) return askDatabase();
      d.FetchRows(kSearchBatch, true);
    }
  }
  if (hit < 0) return false;
  MoveTo(hit);
  return true;
}
