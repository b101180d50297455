/*
 * Holds the working state of an open dataset and moves values between the database messages, the
 * held rows and the record being edited. Rows arrive through FetchRows, from kept places or the
 * open cursor, and are stored as raw messages. Reads then go through RowBuffer, which picks the
 * edit buffer, the let-go copy or the stored row, so ColumnValue, BlobContent and BindColumn see
 * pending changes without knowing where they lie. The stored row stays as read during an edit,
 * which is what OldValue and the old parameters depend on. BuildFields needs the prepared layout,
 * and Clear drops everything tied to one opening.
 */
#include "toolkit/db/DatasetCore_p.h"

#include <cstring>

#include "toolkit/db/DataLayerAccess_p.h"
#include "toolkit/db/Database.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Dataset.h"
#include "toolkit/db/FieldImpl_p.h"
#include "toolkit/db/Transaction.h"

DatasetCore::DatasetCore(Dataset& owner) : self(owner) {}

DatasetCore::~DatasetCore() = default;

// ---------------------------------------------------------------------------------- rows

const char* DatasetCore::RowBuffer(int row) const {
  // The let-go number is tested before the range check, since -2 would otherwise be refused as a
  // negative row. It answers only while the current row really is let go.
  if (row == kLetGoRow && position.CurrentLetGo()) return letGoRow.data();
  if (row < 0 || row >= RowCount()) return nullptr;
  // The row being edited is read from the edit buffer, so grids and fields show unposted values
  // while the stored row keeps the old ones.
  if (Editing() && row == Current()) return edit.Data();
  const auto slot = rows.SlotOf(row);
  return slot ? rows.Row(*slot) : nullptr;
}

bool DatasetCore::SamePlace(const char* a, const char* b) const {
  for (const OrderColumn& c : Order())
    if (!fb::SameValue(Layout().columns[static_cast<size_t>(c.column)], a, b)) return false;
  // With no order columns nothing can tell two rows apart by place, so the answer is false rather
  // than a match of everything.
  return !Order().empty();
}

const char* DatasetCore::FirstHeldRow() const {
  // A pending insertion at row 0 was never read from the result, so row 1 is then the first real
  // one; an insertion further down leaves row 0 as the answer.
  const auto slot = rows.SlotOf(rows.PendingInsert() == 0 ? 1 : 0);
  return slot ? rows.Row(*slot) : nullptr;
}

const char* DatasetCore::RecordBuffer() const {
  if (!record.Active()) return nullptr;
  return RowBuffer(RecordRow());
}

int DatasetCore::FetchRows(int maxRows, bool notify) {
  // A read left deferred by a let-go is opened here, on the first request that needs it; when none
  // of its parts has a row, nothing is fetched.
  if (maxRows <= 0 || (ahead.Deferred() && !OpenDeferredRead())) return 0;
  if (!ahead.IsOpen()) return 0;
  const int before = RowCount();
  int fetched = 0;
  // Rows let go after the held ones come first, read again by their places.
  if (!ahead.Kept().Empty())
    for (const std::vector<char>& row : ReadPlaces(ahead.Kept(), maxRows)) {
      rows.Append(row.data());
      ++fetched;
    }
  const size_t length = Layout().length;
  while (fetched < maxRows && ahead.CursorOpen()) {
    // A batch read as one call through the connection's runner (the engine may scan or sort
    // long for it); the rows join the dataset once the call is back.
    const int want = qMin(maxRows - fetched, 4096);
    // The buffer takes whole messages end to end, message i at length * i. With maxRows 10000 and
    // 3 rows already taken from places, the batches ask for 4096, 4096 and then 1805 rows.
    fetchBuffer_.resize(length * static_cast<size_t>(want));
    int got = 0;
    bool ended = false;
    DataLayerAccess::RunLong(*database, [&] {
      fb::Status status;
      while (got < want) {
        const int result = ahead.Cursor()->fetchNext(
            &status, fetchBuffer_.data() + length * static_cast<size_t>(got));
        status.Check();
        if (result != Firebird::IStatus::RESULT_OK) {
          ended = true;
          return;
        }
        ++got;
      }
    });
    for (int i = 0; i < got; ++i)
      rows.Append(fetchBuffer_.data() + length * static_cast<size_t>(i));
    // The last row handed over is noted before the cursor may be closed below, while its message
    // is still in the buffer.
    if (got > 0) ahead.Gave(fetchBuffer_.data() + length * static_cast<size_t>(got - 1), length);
    fetched += got;
    if (ended) {
      CloseCursor();
      // The rows that follow in the order under a keyed read's next condition.
      if (!OpenNextCursorPart()) break;
    }
  }
  // A let-go current row found among the new rows is held again before observers hear of them, so
  // that they already see the right current row.
  RetakeCurrent(before, fetched);
  if (fetched > 0 && notify) Notify(DataEvent::RowsFetched, nullptr, before, fetched);
  return fetched;
}

void DatasetCore::FetchAll(bool notify) {
  while (ahead.IsOpen()) FetchRows(4096, notify);
}

void DatasetCore::OpenCursor() {
  // Places kept from an earlier read would otherwise be taken for rows before the new row 0.
  placesBefore.Clear();  // the read starts at the first row
  if (CutsReads()) {
    OpenCutFromStart();
    return;
  }
  Firebird::ITransaction* handle = TransactionHandle();
  BindSelectParams(prepared.Statement());
  ahead.OpenWhole(prepared.Statement().OpenCursor(handle));
}

// ---------------------------------------------------------------------------------- values

Firebird::IAttachment* DatasetCore::Attachment() {
  if (!database) throw DatabaseError(QStringLiteral("El conjunto de datos no tiene base de datos"));
  return DataLayerAccess::Attachment(*database);
}

Firebird::ITransaction* DatasetCore::TransactionHandle() {
  if (!transaction)
    throw DatabaseError(QStringLiteral("El conjunto de datos no tiene transacción"));
  // A transaction without a database adopts this dataset's; one that already has its own is left
  // as it is.
  if (!transaction->DefaultDatabase()) transaction->SetDefaultDatabase(database.data());
  return DataLayerAccess::Handle(*transaction);
}

// Looks for the content from newest to oldest: the unposted value, the value posted from here, the
// cached content, and last the database by blob id.
QByteArray DatasetCore::BlobContent(int column, int row) const {
  auto* me = const_cast<DatasetCore*>(this);
  const bool editing = Editing() && row == Current();
  if (editing) {
    if (const QVariant* pending = blobs.Pending(column)) return pending->toByteArray();
  }
  const char* buffer = RowBuffer(row);
  if (!buffer) return {};
  const fb::Column& c = Layout().columns[static_cast<size_t>(column)];
  // A row being inserted has no stored blob yet.
  if (editing && record.Inserting()) return {};
  const auto slot = rows.SlotOf(row);
  if (slot) {
    if (const QByteArray* posted = blobs.Posted(*slot, column)) return *posted;
  }
  if (c.IsNull(buffer)) return {};
  // Only the current held row's content is cached; other rows, such as those a grid paints, read
  // the blob each time.
  const bool cacheable = slot && row == Current();
  if (cacheable) {
    if (const QByteArray* cached = blobs.Cached(*slot, column)) return *cached;
  }
  QByteArray content =
      fb::ReadBlob(me->Attachment(), me->TransactionHandle(), fb::BlobId(c, buffer));
  if (cacheable) me->blobs.Cache(*slot, column, content);
  return content;
}

QVariant DatasetCore::ColumnValue(int column, int row) const {
  if (column < 0 || !record.Active()) return {};
  const char* buffer = RowBuffer(row);
  if (!buffer) return {};
  const fb::Column& c = Layout().columns[static_cast<size_t>(column)];
  if (c.IsBlob()) {
    if (Editing() && row == Current()) {
      if (const QVariant* pending = blobs.Pending(column)) return *pending;
    }
    const bool null = c.IsNull(buffer);
    const QByteArray content = BlobContent(column, row);
    if (content.isNull() && null) return {};
    // A blob that is empty but not null gives an empty, non-null array, so callers can tell it
    // from a null column, which gives an invalid value.
    return content.isNull() ? QByteArray("") : content;
  }
  return fb::Decode(c, buffer);
}

QVariant DatasetCore::OldValue(int column) const {
  if (record.Inserting() || Current() < 0) return {};
  // Reads the stored row directly, not through RowBuffer, which would return the edited values.
  // Blobs give no old value.
  const auto slot = rows.SlotOf(Current());
  if (!slot) return {};
  const fb::Column& c = Layout().columns[static_cast<size_t>(column)];
  if (c.IsBlob()) return {};
  return fb::Decode(c, rows.Row(*slot));
}

void DatasetCore::BindColumn(fb::Prepared& statement, int param, int column, bool old) {
  const fb::Column& c = Layout().columns[static_cast<size_t>(column)];
  const auto slot = Current() >= 0 ? rows.SlotOf(Current()) : std::nullopt;
  // An inserted row has no earlier version, so its old parameters are bound as null.
  const char* oldRow = (slot && !record.Inserting()) ? rows.Row(*slot) : nullptr;
  const char* source = old ? oldRow : RecordBuffer();
  if (!source) {
    statement.SetParamNull(param);
    return;
  }
  if (c.IsBlob()) {
    if (!old && Editing()) {
      if (const QVariant* pending = blobs.Pending(column)) {
        statement.SetParam(param, *pending, c.name);
        return;
      }
    }
    // Content posted from here comes before the blob id in the stored message.
    if (slot) {
      if (const QByteArray* posted = blobs.Posted(*slot, column)) {
        statement.SetParam(param, *posted, c.name);
        return;
      }
    }
    if (c.IsNull(source) || record.Inserting()) {
      statement.SetParamNull(param);
      return;
    }
    const fb::Column& target = statement.Input().columns.at(static_cast<size_t>(param));
    if (target.IsBlob()) {
      // An unchanged blob is passed on by its id; the engine copies it.
      statement.SetParamBlobId(param, fb::BlobId(c, source));
      return;
    }
    statement.SetParam(param, BlobContent(column, Current()), c.name);
    return;
  }
  statement.SetParamFrom(param, c, source, c.name);
}

namespace {

// Copies the columns of one message into another of a different layout, by column name.
// Returns the target columns it wrote.
std::vector<int> CopyByName(const fb::Layout& from, const char* message, const fb::Layout& to,
                            char* row) {
  std::vector<int> written;
  for (const fb::Column& src : from.columns) {
    const int target = to.IndexOf(src.name);
    if (target < 0) continue;
    const fb::Column& dst = to.columns[static_cast<size_t>(target)];
    // Raw bytes are copied only when type, length and scale all agree. A scaled integer 1250 means
    // 12.50 at scale -2 but 125.0 at scale -1, so a differing column is decoded and encoded again.
    if (src.sqlType == dst.sqlType && src.length == dst.length && src.scale == dst.scale) {
      std::memcpy(row + dst.offset, message + src.offset, dst.length);
      dst.SetNull(row, src.IsNull(message));
    } else if (src.IsBlob() || dst.IsBlob()) {
      // A blob against a column of another type is skipped and left out of the returned list, so
      // the target keeps what it had.
      continue;
    } else {
      fb::Encode(dst, row, fb::Decode(src, message), dst.name);
    }
    written.push_back(target);
  }
  return written;
}

}  // namespace

void DatasetCore::StoreRefreshedRow(const fb::Layout& from, const char* message) {
  const auto slot = Current() >= 0 ? rows.SlotOf(Current()) : std::nullopt;
  if (!slot) return;
  const char* stored = rows.Row(*slot);
  // Works on a copy of the stored row, so columns missing from the message keep their values. The
  // edit buffer is not touched: during an edit the user's values stay, while OldValue now gives
  // the refreshed ones.
  std::vector<char> row(stored, stored + Layout().length);
  // The row now carries the blob id just read, so content remembered from an earlier post must no
  // longer hide it.
  for (int target : CopyByName(from, message, Layout(), row.data()))
    if (Layout().columns[static_cast<size_t>(target)].IsBlob()) blobs.ForgetPosted(*slot, target);
  rows.Write(*slot, row.data());
  blobs.ForgetCache();
}

void DatasetCore::TakeReturned(const fb::Layout& from, const char* message) {
  if (Editing()) CopyByName(from, message, Layout(), edit.Data());
}

// ---------------------------------------------------------------------------------- protocol

void DatasetCore::SetState(DatasetState next) {
  // Observers are told only when the state really changed, so setting the same state twice raises
  // one event.
  if (record.Set(next)) Notify(DataEvent::StateChange);
}

void DatasetCore::Settle() {
  if (!Editing()) return;
  if (record.Modified())
    self.Post();
  else
    self.Cancel();
}

void DatasetCore::CheckActive() const {
  if (!record.Active()) throw DatabaseError(QStringLiteral("El conjunto de datos está cerrado"));
}

void DatasetCore::CheckEditing(const QString& fieldName) const {
  if (!Editing())
    throw DatabaseError(QStringLiteral("El conjunto de datos no está en modo de edición (campo %1)")
                            .arg(fieldName));
}

void DatasetCore::BuildFields() {
  QStringList names;
  if (!settings.FieldNames().isEmpty()) {
    for (const QString& n : settings.FieldNames()) {
      // Names are checked before the fields are rebuilt, so a missing column throws with the
      // existing fields untouched.
      if (Layout().IndexOf(n) < 0)
        throw DatabaseError(QStringLiteral("No se encuentra la columna '%1'").arg(n));
      names << n;
    }
  } else {
    for (const fb::Column& c : Layout().columns)
      if (!settings.InternalColumns().contains(c.name, Qt::CaseInsensitive)) names << c.name;
  }
  fields.Rebuild(names, [this](const QString& n) {
    // The field takes the column name as the layout spells it, not as it was asked for.
    return std::make_unique<FieldImpl>(
        *this, Layout().columns[static_cast<size_t>(Layout().IndexOf(n))].name);
  });
  for (int i = 0; i < fields.Count(); ++i) {
    const QString& n = names[i];
    const int column = Layout().IndexOf(n);
    const fb::Column& c = Layout().columns[static_cast<size_t>(column)];
    FieldImpl* field = fields.At(i);
    field->Bind(i, column, c.fieldType, c.chars, c.IsOctets());
    field->SetVisible(!settings.HiddenFields().contains(n, Qt::CaseInsensitive));
  }
}

void DatasetCore::Clear() noexcept {
  // Both reads are closed before the prepared select they may come from is dropped. The record's
  // state itself is not changed here, only its modified mark, so no StateChange is raised.
  ahead.Close();
  behind.Close();
  placesBefore.Clear();
  prepared.Drop();
  resolved.Unkeyed();
  rows.Clear();
  position.Reset();
  edit.Clear();
  blobs.Clear();
  SetModified(false);
}
