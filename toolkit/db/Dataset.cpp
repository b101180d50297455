#include "toolkit/db/Dataset.h"

#include <climits>
#include <cstring>

#include <QScopeGuard>

#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/DatasetCore_p.h"
#include "toolkit/db/FieldImpl_p.h"
#include "toolkit/db/LongCall.h"
#include "toolkit/db/RowCheck_p.h"
#include "toolkit/db/Transaction.h"
#include "toolkit/db/ValueConversion_p.h"
#include "toolkit/db/WriteStatements_p.h"

namespace {

constexpr int kLocateBatch = 256;
// Rows read before the first held one when a move goes past it, and kept before the current
// row when rows are re-read around it.
constexpr int kBatchBefore = 64;

}  // namespace

// ---------------------------------------------------------------------------------- Dataset

// A connection found lost by an earlier action comes back first, this dataset reopened as it
// stood.
void Dataset::ReviveConnection() {
  if (core_->database) core_->database->Revive();
}

void Dataset::CheckFileWritable() const {
  if (core_->database) core_->database->CheckFileWritable();
}

Dataset::Dataset(QObject* parent) : QObject(parent), core_(std::make_unique<DatasetCore>(*this)) {}

Dataset::~Dataset() {
  core_->events.RemoveAll();
  if (core_->transaction) core_->transaction->DetachDataset(this);
  core_->Clear();
}

Database* Dataset::GetDatabase() const {
  return core_->database.data();
}

void Dataset::SetDatabase(Database* database) {
  if (Active())
    throw DatabaseError(
        QStringLiteral("No se puede cambiar la base de datos de un conjunto abierto"));
  core_->database = database;
}

Transaction* Dataset::GetTransaction() const {
  return core_->transaction.data();
}

void Dataset::SetTransaction(Transaction* transaction) {
  if (Active())
    throw DatabaseError(
        QStringLiteral("No se puede cambiar la transacción de un conjunto abierto"));
  core_->transaction = transaction;
}

void Dataset::SetFieldNames(const QStringList& names) {
  if (Active())
    throw DatabaseError(QStringLiteral("No se pueden cambiar los campos de un conjunto abierto"));
  core_->fieldNames = names;
}

void Dataset::SetHiddenFields(const QStringList& names) {
  core_->hiddenFields = names;
  for (auto& f : core_->fields) f->SetVisible(!names.contains(f->FieldName(), Qt::CaseInsensitive));
}

DatasetState Dataset::State() const {
  return core_->state;
}

bool Dataset::Active() const {
  return core_->state != DatasetState::Inactive;
}

bool Dataset::Modified() const {
  return core_->modified;
}

void Dataset::Open() {
  const LongCallTopic topic(QStringLiteral("Leyendo los registros"));
  DatasetCore& d = *core_;
  if (Active()) return;
  if (!d.database)
    throw DatabaseError(QStringLiteral("El conjunto de datos no tiene base de datos"));
  if (!d.transaction)
    throw DatabaseError(QStringLiteral("El conjunto de datos no tiene transacción"));
  d.database->EnsureConnected();
  ++d.generation;
  ++d.shapeGeneration;
  try {
    Firebird::ITransaction* handle = d.TransactionHandle();
    d.orderedSelect = [this](const QString& where, const QString& orderBy) {
      return OrderedSelect(where, orderBy);
    };
    d.PrepareSelect(handle, SelectStatement());
    d.layout = d.select->Output();
    d.ResolveKeyedOrder();
    d.BuildFields();
    d.rows.Reset(d.layout);
    d.OpenCursor();
    d.position.FromStart();
    // The first row only, so that there is a current record; the rest when asked for.
    d.FetchRows(1, false);
  } catch (...) {
    d.Clear();
    throw;
  }
  d.transaction->AttachDataset(this);
  d.position.ToFirst(d.RowCount());
  d.SetState(DatasetState::Browse);
  d.Notify(DataEvent::ActiveChange);
  d.Notify(DataEvent::DataSetChange);
}

void Dataset::Close() {
  DatasetCore& d = *core_;
  if (!Active()) return;
  d.Clear();
  if (d.transaction) d.transaction->DetachDataset(this);
  d.SetState(DatasetState::Inactive);
  d.Notify(DataEvent::ActiveChange);
}

void Dataset::First() {
  DatasetCore& d = *core_;
  d.CheckActive();
  d.Settle();
  // Rows held from far away are let go: the first rows are read again (by the index).
  if (!d.position.AtStart() || (d.keyed && d.RowCount() > d.sequentialReach)) {
    d.ReopenAtStart();
    d.position.ToFirst(d.RowCount());
    d.Notify(DataEvent::DataSetChange);
    return;
  }
  if (d.RowCount() == 0) d.FetchRows(1, true);
  d.AnnounceMove(d.position.ToFirst(d.RowCount()));
}

void Dataset::Prior() {
  DatasetCore& d = *core_;
  d.CheckActive();
  d.Settle();
  if (d.Current() == 0) d.FetchBefore(kBatchBefore, true);
  d.AnnounceMove(d.position.Back(d.RowCount()));
}

void Dataset::Next() {
  DatasetCore& d = *core_;
  d.CheckActive();
  d.Settle();
  if (d.Current() + 1 >= d.RowCount()) d.FetchRows(1, true);
  d.AnnounceMove(d.position.Forward(d.RowCount()));
}

void Dataset::Last() {
  const LongCallTopic topic(QStringLiteral("Leyendo los últimos registros"));
  DatasetCore& d = *core_;
  d.CheckActive();
  d.Settle();
  if (!d.keyed) {
    d.FetchAll(true);
  } else {
    // A short way to the end is read; a long one is skipped: the last rows are asked for
    // (so are they when many rows are held: others may have added rows since).
    if (d.RowCount() <= d.sequentialReach) d.FetchWithinReach(true);
    if (d.cursor || !d.position.AtStart() || d.RowCount() > d.sequentialReach) {
      d.JumpToEnd();
      d.position.ToLast(d.RowCount());
      d.Notify(DataEvent::DataSetChange);
      return;
    }
  }
  d.AnnounceMove(d.position.ToLast(d.RowCount()));
}

void Dataset::MoveTo(int row) {
  DatasetCore& d = *core_;
  d.CheckActive();
  d.Settle();
  while (row >= d.RowCount() && d.cursor) d.FetchRows(row + 1 - d.RowCount(), true);
  if (row < 0 || row >= d.RowCount()) return;
  d.AnnounceMove(d.position.To(row));
}

void Dataset::Insert() {
  DatasetCore& d = *core_;
  d.CheckActive();
  d.Settle();
  d.edit.StartEmpty(d.layout);
  d.blobs.ClearPending();
  d.SetModified(false);
  const int at = d.position.BeginInsert();
  d.rows.SetPendingInsert(at);
  d.state = DatasetState::Insert;  // announced below, once the row exists for the observers
  d.Notify(DataEvent::RowInserted, nullptr, at);
  d.Notify(DataEvent::StateChange);
  d.Notify(DataEvent::RecordChange);
}

void Dataset::Edit() {
  DatasetCore& d = *core_;
  d.CheckActive();
  if (d.Editing()) return;
  if (d.Current() < 0 || d.RowCount() == 0) {
    Insert();
    return;
  }
  d.edit.StartFrom(d.RowBuffer(d.Current()), d.layout.length);
  d.blobs.ClearPending();
  d.SetModified(false);
  d.SetState(DatasetState::Edit);
}

void Dataset::Post() {
  const LongCallTopic topic(QStringLiteral("Guardando el registro"));
  DatasetCore& d = *core_;
  d.CheckActive();
  ReviveConnection();
  if (!d.Editing() || d.events.UpdatingRecord()) return;
  {
    d.events.SetUpdatingRecord(true);
    const auto done = qScopeGuard([&] { d.events.SetUpdatingRecord(false); });
    d.Notify(DataEvent::UpdateRecord);
  }
  if (!d.Editing()) return;  // a control cancelled while writing back
  CheckFileWritable();       // refused here, the typed values stay in the edit
  const bool inserting = d.state == DatasetState::Insert;
  PrepareWriting();
  if (inserting) {
    WriteInsert();
  } else {
    CheckRowBeforeWrite(*this, d, RowCheckStatement(), false);
    WriteModify();
  }

  // Written: the edit buffer becomes the stored row, with the blobs it set.
  for (const auto& [column, content] : d.blobs.AllPending())
    d.layout.columns[static_cast<size_t>(column)].SetNull(d.edit.Data(), !content.isValid());
  uint32_t slot = 0;
  if (inserting) {
    slot = d.rows.InsertAt(d.rows.PendingInsert(), d.edit.Data());
    d.rows.SetPendingInsert(-1);
  } else {
    slot = *d.rows.SlotOf(d.Current());
    d.rows.Write(slot, d.edit.Data());
  }
  d.blobs.PendingPosted(slot);
  d.edit.Clear();
  d.SetModified(false);
  d.SetState(DatasetState::Browse);  // before the controls show the stored row

  std::exception_ptr refreshError;
  try {
    RefreshCurrentRow();
  } catch (...) {
    refreshError = std::current_exception();
  }
  d.Notify(DataEvent::RecordChange);
  if (AfterPost) AfterPost(*this);
  if (refreshError) std::rethrow_exception(refreshError);
}

void Dataset::Cancel() {
  DatasetCore& d = *core_;
  if (!d.Editing()) return;
  const bool inserting = d.state == DatasetState::Insert;
  d.edit.Clear();
  d.blobs.ClearPending();
  d.SetModified(false);
  if (inserting) {
    const int removed = d.rows.PendingInsert();
    d.rows.SetPendingInsert(-1);
    d.position.StayNear(removed, d.RowCount());  // back on the row the insertion began at
    d.state = DatasetState::Browse;
    d.Notify(DataEvent::RowRemoved, nullptr, removed);
    d.Notify(DataEvent::StateChange);
    d.Notify(DataEvent::Scroll, nullptr, d.Current());
    return;
  }
  d.SetState(DatasetState::Browse);
  d.Notify(DataEvent::RecordChange);
}

void Dataset::Delete() {
  const LongCallTopic topic(QStringLiteral("Borrando el registro"));
  DatasetCore& d = *core_;
  d.CheckActive();
  ReviveConnection();
  if (d.state == DatasetState::Insert) {
    Cancel();
    return;
  }
  CheckFileWritable();
  if (d.state == DatasetState::Edit) Cancel();
  if (d.Current() < 0 || d.RowCount() == 0)
    throw DatabaseError(QStringLiteral("No hay ningún registro que borrar"));
  PrepareWriting();
  CheckRowBeforeWrite(*this, d, RowCheckStatement(), true);
  WriteDelete();

  const int removed = d.Current();
  std::vector<char> gone;
  if (d.keyed && !d.cursor && removed + 1 >= d.RowCount()) {
    const char* row = d.RowBuffer(removed);
    gone.assign(row, row + d.layout.length);
  }
  d.blobs.DropRow(d.rows.RemoveAt(removed));
  d.position.TakenOut();
  d.Notify(DataEvent::RowRemoved, nullptr, removed);
  // Stay on a row: the next one, reading it when it was not fetched yet (by key, when the held
  // rows ended there: others may have added rows after it since).
  if (!gone.empty()) d.ContinueAfter(gone.data());
  if (removed >= d.RowCount()) d.FetchRows(1, true);
  d.AnnounceMove(d.position.StayNear(removed, d.RowCount()));
  if (AfterDelete) AfterDelete(*this);
}

void Dataset::Refresh() {
  const LongCallTopic topic(QStringLiteral("Leyendo los registros"));
  DatasetCore& d = *core_;
  d.CheckActive();
  ReviveConnection();
  d.Settle();
  ++d.generation;
  d.CloseBeforeCursor();  // its rows are read again too
  // What identifies the current row once the rows are read again.
  std::vector<int> keys;
  for (const QString& k : d.keyColumns)
    if (d.ColumnIndex(k) >= 0) keys.push_back(d.ColumnIndex(k));
  std::vector<char> probe;
  const int oldIndex = d.Current();
  if (!keys.empty() && oldIndex >= 0) {
    const char* row = d.RowBuffer(oldIndex);
    probe.assign(row, row + d.layout.length);
  }
  // A new order or filter: the same columns, other rows.
  const bool reshaped = d.shape.changed;
  if (reshaped) {
    ++d.shapeGeneration;
    d.CloseCursor();  // it belongs to the select about to be replaced
    d.PrepareSelect(d.TransactionHandle(), SelectStatement());
    d.ResolveKeyedOrder();
  }
  // Far from the start the rows are read again around the current one, by its key. In a new
  // order the row is looked for on the first screen, and read around by key when not there.
  const bool far = !reshaped && (!d.position.AtStart() || oldIndex >= d.sequentialReach);
  if (d.keyed && !probe.empty() && far) {
    d.AnchorAt(probe.data(), qMin(oldIndex, kBatchBefore));
    d.position.Anchored(d.RowCount());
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
    const int limit = !d.keyed ? INT_MAX : reshaped ? kBatchBefore : oldIndex + d.sequentialReach;
    while (found < 0) {
      for (; scanned < d.RowCount() && found < 0; ++scanned) {
        const char* row = d.RowBuffer(scanned);
        bool same = true;
        for (int k : keys)
          same = same && fb::SameValue(d.layout.columns[static_cast<size_t>(k)], row, probe.data());
        if (same) found = scanned;
      }
      if (found >= 0 || !d.cursor) break;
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
}

bool Dataset::Locate(const QString& fieldName, const QVariant& value) {
  const LongCallTopic topic(QStringLiteral("Buscando el registro"));
  DatasetCore& d = *core_;
  d.CheckActive();
  ReviveConnection();
  Field& field = FieldByName(fieldName);
  d.Settle();
  auto* f = static_cast<FieldImpl*>(&field);
  const fb::Column& c = d.layout.columns[static_cast<size_t>(f->Column())];
  if (c.IsBlob()) return false;
  std::vector<char> probe(d.layout.length, 0);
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
    if (const char* row = d.RecordBuffer()) back.assign(row, row + d.layout.length);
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
    if (!d.cursor || (byKey && read >= d.sequentialReach)) break;
    read += d.FetchRows(kLocateBatch, true);
  }
  if (!back.empty()) {
    // Not found: back on the row the search started from.
    d.AnchorAt(back.data(), 0);
    d.Notify(DataEvent::DataSetChange);
    return false;
  }
  if (!byKey || (!d.cursor && d.position.AtStart())) return false;
  std::vector<char> row;
  if (!d.ReadByKey(f->Column(), probe.data(), row)) return false;
  d.AnchorAt(row.data(), 0);
  d.position.To(d.Current());
  d.Notify(DataEvent::DataSetChange);
  return true;
}

bool Dataset::Bof() const {
  return core_->position.Bof();
}

bool Dataset::Eof() const {
  return core_->position.Eof();
}

bool Dataset::IsEmpty() const {
  return core_->RowCount() == 0;
}

int Dataset::FieldCount() const {
  return static_cast<int>(core_->fields.size());
}

Field* Dataset::Fields(int index) const {
  if (index < 0 || index >= FieldCount()) return nullptr;
  return core_->fields[static_cast<size_t>(index)].get();
}

Field* Dataset::FindField(const QString& name) const {
  for (const auto& f : core_->fields)
    if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0) return f.get();
  return nullptr;
}

Field& Dataset::FieldByName(const QString& name) const {
  Field* f = FindField(name);
  if (!f) throw DatabaseError(QStringLiteral("No se encuentra el campo '%1'").arg(name));
  return *f;
}

void Dataset::AddObserver(DatasetObserver* observer) {
  core_->events.Add(observer);
}

void Dataset::RemoveObserver(DatasetObserver* observer) {
  core_->events.Remove(observer);
}

void Dataset::DisableControls() {
  core_->events.Disable();
}

void Dataset::EnableControls() {
  core_->events.Enable();
}

int Dataset::RowCount() const {
  return Active() ? core_->RowCount() : 0;
}

bool Dataset::CanFetchMore() const {
  return Active() && static_cast<bool>(core_->cursor);
}

int Dataset::FetchMore(int maxRows) {
  if (!Active()) return 0;
  return core_->FetchRows(maxRows, true);
}

int Dataset::RecNo() const {
  return Active() ? core_->Current() : -1;
}

QString Dataset::DisplayText(int row, int fieldIndex) const {
  const auto* f = static_cast<const FieldImpl*>(Fields(fieldIndex));
  return f ? f->TextAt(row) : QString();
}

QVariant Dataset::RowValue(int row, int fieldIndex) const {
  const auto* f = static_cast<const FieldImpl*>(Fields(fieldIndex));
  return f ? core_->ColumnValue(f->Column(), row) : QVariant();
}

bool Dataset::KeyedPositioning() const {
  return Active() && core_->keyed;
}

void Dataset::SetSequentialReach(int rows) {
  core_->sequentialReach = qMax(1, rows);
}

bool Dataset::CanFetchBefore() const {
  return Active() && core_->keyed && !core_->position.AtStart();
}

int Dataset::FetchBefore(int maxRows) {
  if (!Active()) return 0;
  return core_->FetchBefore(maxRows, true);
}

int Dataset::FirstRowIndex() const {
  return Active() && core_->position.AtStart() ? 0 : -1;
}

quint64 Dataset::ResultGeneration() const {
  return core_->generation;
}

quint64 Dataset::ShapeGeneration() const {
  return core_->shapeGeneration;
}

qint64 Dataset::RowsBeforeWindow(bool count) {
  DatasetCore& d = *core_;
  if (!Active()) return -1;
  if (d.position.RowsBeforeWindow() < 0 && count)
    d.position.BeforeWindowCounted(d.CountBeforeWindow());
  return d.position.RowsBeforeWindow();
}

QString Dataset::OrderedSelect(const QString&, const QString&) {
  return {};
}

// ---------------------------------------------------------------------------------- for kinds

QStringList Dataset::FieldNames() const {
  return core_->fieldNames;
}

void Dataset::SetInternalColumns(const QStringList& columns) {
  core_->internalColumns = columns;
}

void Dataset::SetKeyColumns(const QStringList& columns) {
  core_->keyColumns = columns;
}

void Dataset::SetSelectParam(int index, const QVariant& value) {
  auto& params = core_->selectParams;
  if (static_cast<size_t>(index) >= params.size()) params.resize(static_cast<size_t>(index) + 1);
  params[static_cast<size_t>(index)] = value;
}

int Dataset::ColumnIndex(const QString& name) const {
  return core_->ColumnIndex(name);
}

Firebird::IAttachment* Dataset::AttachmentHandle() {
  return core_->Attachment();
}

Firebird::ITransaction* Dataset::TransactionHandle() {
  return core_->TransactionHandle();
}

unsigned Dataset::RunWrite(WriteStatement& statement, char* output) {
  Firebird::ITransaction* handle = core_->TransactionHandle();
  fb::Prepared& prepared = *statement.prepared;
  prepared.SetTransaction(handle);
  for (size_t i = 0; i < statement.params.size(); ++i)
    core_->BindColumn(prepared, static_cast<int>(i), statement.params[i].column,
                      statement.params[i].old);
  if (!prepared.Execute(handle, output)) return 0;
  if (prepared.IsSelect()) return 1;
  return prepared.AffectedRows();
}

void Dataset::TakeReturned(const fb::Layout& from, const char* message) {
  core_->TakeReturned(from, message);
}

void Dataset::StoreRefreshedRow(const fb::Layout& from, const char* message) {
  core_->StoreRefreshedRow(from, message);
}
