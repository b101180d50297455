// Changing a dataset's rows: an insertion or an edit begun, posted or cancelled, a row deleted,
// and the writing statements its kinds run.

#include "toolkit/db/Dataset.h"

#include <QScopeGuard>

#include "toolkit/db/DataLayerAccess_p.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/DatasetAction_p.h"
#include "toolkit/db/DatasetCore_p.h"
#include "toolkit/db/KeyTaken_p.h"
#include "toolkit/db/LongCall.h"
#include "toolkit/db/RowCheck_p.h"
#include "toolkit/db/WriteStatements_p.h"

namespace {

// Through a server the row's blobs are read as its edit begins: should the connection be lost
// and made again before the save, the old connection's blob ids cannot be read through the new
// one, and the save still compares the contents as read with what another user wrote.
void KeepBlobsAsRead(const DatasetCore& d) {
  if (DataLayerAccess::ServerLimit(*d.database).count() == 0) return;
  for (size_t i = 0; i < d.Layout().columns.size(); ++i)
    if (d.Layout().columns[i].IsBlob()) d.BlobContent(static_cast<int>(i), d.Current());
}

}  // namespace

void Dataset::Insert() try {
  const DatasetAction action(*this);
  DatasetCore& d = *core_;
  d.CheckActive();
  d.Settle();
  d.BringBackCurrent();  // the new row goes in by the current one
  d.edit.StartEmpty(d.Layout());
  d.blobs.ClearPending();
  d.SetModified(false);
  const int at = d.position.BeginInsert();
  d.rows.SetPendingInsert(at);
  d.record.Set(DatasetState::Insert);  // announced below, once the row exists for the observers
  d.Notify(DataEvent::RowInserted, nullptr, at);
  d.Notify(DataEvent::StateChange);
  d.Notify(DataEvent::RecordChange);
} catch (const DatabaseError&) {
  const RetryAfterLoss retry(*this);
  return Insert();
}

void Dataset::Edit() try {
  const DatasetAction action(*this);
  DatasetCore& d = *core_;
  d.CheckActive();
  if (d.Editing()) return;
  d.BringBackCurrent();
  if (d.Current() < 0 || d.RowCount() == 0) {
    Insert();
    return;
  }
  KeepBlobsAsRead(d);
  d.edit.StartFrom(d.RowBuffer(d.Current()), d.Layout().length);
  d.blobs.ClearPending();
  d.SetModified(false);
  d.SetState(DatasetState::Edit);
} catch (const DatabaseError&) {
  const RetryAfterLoss retry(*this);
  Edit();
}

void Dataset::Post() try {
  const DatasetAction action(*this);
  const LongCallTopic topic(QStringLiteral("Guardando el registro"));
  DatasetCore& d = *core_;
  d.CheckActive();
  if (!d.Editing() || d.events.UpdatingRecord()) return;
  {
    d.events.SetUpdatingRecord(true);
    const auto done = qScopeGuard([&] { d.events.SetUpdatingRecord(false); });
    d.Notify(DataEvent::UpdateRecord);
  }
  if (!d.Editing()) return;  // a control cancelled while writing back
  CheckFileWritable();       // refused here, the typed values stay in the edit
  const bool inserting = d.record.Inserting();
  PrepareWriting();
  QList<RowConflictField> othersKept;
  if (inserting) {
    WriteInsert();
    if (GetDatabase()) GetDatabase()->NoteRowsAddedOrRemoved();
  } else {
    othersKept = CheckRowBeforeWrite(*this, d, RowCheckStatement(), false);
    WriteModify();
  }

  // Written: the edit buffer becomes the stored row, with the blobs it set.
  for (const auto& [column, content] : d.blobs.AllPending())
    d.Layout().columns[static_cast<size_t>(column)].SetNull(d.edit.Data(), !content.isValid());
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
  if (!othersKept.isEmpty() && OnOthersChangesKept) OnOthersChangesKept(*this, othersKept);
  if (refreshError) std::rethrow_exception(refreshError);
} catch (const DatabaseError&) {
  const RetryAfterLoss retry(*this);
  return Post();
}

void Dataset::Cancel() {
  DatasetCore& d = *core_;
  if (!d.Editing()) return;
  const bool inserting = d.record.Inserting();
  d.edit.Clear();
  d.blobs.ClearPending();
  d.SetModified(false);
  if (inserting) {
    const int removed = d.rows.PendingInsert();
    d.rows.SetPendingInsert(-1);
    d.position.StayNear(removed, d.RowCount());  // back on the row the insertion began at
    d.record.Set(DatasetState::Browse);          // announced below, once the row is gone
    d.Notify(DataEvent::RowRemoved, nullptr, removed);
    d.Notify(DataEvent::StateChange);
    d.Notify(DataEvent::Scroll, nullptr, d.Current());
    return;
  }
  d.SetState(DatasetState::Browse);
  d.Notify(DataEvent::RecordChange);
}

void Dataset::Delete() try {
  const DatasetAction action(*this);
  const LongCallTopic topic(QStringLiteral("Borrando el registro"));
  DatasetCore& d = *core_;
  d.CheckActive();
  if (d.record.Inserting()) {
    Cancel();
    return;
  }
  CheckFileWritable();
  if (d.record.State() == DatasetState::Edit) Cancel();
  d.BringBackCurrent();
  if (d.Current() < 0 || d.RowCount() == 0)
    throw DatabaseError(QStringLiteral("No hay ningún registro que borrar"));
  PrepareWriting();
  CheckRowBeforeWrite(*this, d, RowCheckStatement(), true);
  WriteDelete();
  if (GetDatabase()) GetDatabase()->NoteRowsAddedOrRemoved();

  const int removed = d.Current();
  std::vector<char> gone;
  if (d.Keyed() && !d.ahead.IsOpen() && removed + 1 >= d.RowCount()) {
    const char* row = d.RowBuffer(removed);
    gone.assign(row, row + d.Layout().length);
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
} catch (const DatabaseError&) {
  const RetryAfterLoss retry(*this);
  return Delete();
}

unsigned Dataset::RunWrite(WriteStatement& statement, char* output) {
  Firebird::ITransaction* handle = core_->TransactionHandle();
  fb::Prepared& prepared = *statement.prepared;
  prepared.SetTransaction(handle);
  for (size_t i = 0; i < statement.params.size(); ++i)
    core_->BindColumn(prepared, static_cast<int>(i), statement.params[i].column,
                      statement.params[i].old);
  try {
    if (!prepared.Execute(handle, output)) return 0;
  } catch (const KeyTakenError& refused) {
    ExplainKeyTaken(*core_, refused);  // whose row holds the key: committed or not yet
  }
  if (prepared.IsSelect()) return 1;
  return prepared.AffectedRows();
}

void Dataset::TakeReturned(const fb::Layout& from, const char* message) {
  core_->TakeReturned(from, message);
}

void Dataset::StoreRefreshedRow(const fb::Layout& from, const char* message) {
  core_->StoreRefreshedRow(from, message);
}
