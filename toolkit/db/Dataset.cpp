// A dataset's life: made and destroyed, given its database and transaction, opened and closed,
// its state and observers, and what its kinds reach of the connection.

#include "toolkit/db/Dataset.h"

#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/DatasetAction_p.h"
#include "toolkit/db/DatasetCore_p.h"
#include "toolkit/db/LongCall.h"
#include "toolkit/db/Transaction.h"

// Does nothing while no database is set; otherwise the connection's own check raises its error
// through here.
void Dataset::CheckFileWritable() const {
  if (core_->database) core_->database->CheckFileWritable();
}

Dataset::Dataset(QObject* parent) : QObject(parent), core_(std::make_unique<DatasetCore>(*this)) {}

// Observers are dropped before anything is torn down, and no ActiveChange is sent as Close would.
Dataset::~Dataset() {
  core_->events.RemoveAll();
  if (core_->transaction) core_->transaction->DetachDataset(this);
  core_->Clear();
}

Database* Dataset::GetDatabase() const {
  return core_->database.data();
}

// Refused while open, since the prepared select and its cursor belong to the connection they were
// made on.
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

DatasetState Dataset::State() const {
  return core_->record.State();
}

bool Dataset::Active() const {
  return core_->record.Active();
}

bool Dataset::Modified() const {
  return core_->record.Modified();
}

// The handler at the end belongs to the whole body, so action and topic are already destroyed when
// it runs.
void Dataset::Open() try {
  const DatasetAction action(*this);
  const LongCallTopic topic(QStringLiteral("Leyendo los registros"));
  DatasetCore& d = *core_;
  if (Active()) return;
  if (!d.database)
    throw DatabaseError(QStringLiteral("El conjunto de datos no tiene base de datos"));
  if (!d.transaction)
    throw DatabaseError(QStringLiteral("El conjunto de datos no tiene transacción"));
  // Must come before the transaction handle is asked for. A failure here skips the inner cleanup,
  // as nothing has been prepared yet.
  d.database->EnsureConnected();
  d.generations.Opened();
  try {
    Firebird::ITransaction* handle = d.TransactionHandle();
    d.settings.SetOrderedSelect([this](const QString& where, const QString& orderBy) {
      return OrderedSelect(where, orderBy);
    });
    // The order matters from here: the layout comes from the prepared select, the row store is
    // reset to that layout, and only then does the cursor open and fetch.
    d.PrepareSelect(handle, SelectStatement());
    d.prepared.TakeLayout();
    d.ResolveKeyedOrder();
    d.BuildFields();
    d.rows.Reset(d.Layout());
    d.OpenCursor();
    d.position.FromStart();
    // The first row only, so that there is a current record; the rest when asked for.
    d.FetchRows(1, false);
  } catch (...) {
    // Neither AttachDataset nor the change to Browse has happened yet, so clearing the core is
    // enough to undo a partial open.
    d.Clear();
    throw;
  }
  d.transaction->AttachDataset(this);
  d.position.ToFirst(d.RowCount());
  // Set before the notifications, so that an observer asking for the state already gets Browse.
  d.SetState(DatasetState::Browse);
  d.Notify(DataEvent::ActiveChange);
  d.Notify(DataEvent::DataSetChange);
} catch (const DatabaseError&) {
  // ServerNotAnswering derives from DatabaseError and arrives here too. An error thrown in this
  // handler goes to the caller, not back into it.
  const RetryAfterLoss retry(*this);
  return Open();
}

// Closing twice is harmless: the second call returns before any notification.
void Dataset::Close() {
  DatasetCore& d = *core_;
  if (!Active()) return;
  d.Clear();
  if (d.transaction) d.transaction->DetachDataset(this);
  d.SetState(DatasetState::Inactive);
  d.Notify(DataEvent::ActiveChange);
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

quint64 Dataset::ResultGeneration() const {
  return core_->generations.Result();
}

quint64 Dataset::ShapeGeneration() const {
  return core_->generations.Shape();
}

// The fallback answer is an empty string; Open hands this method to the settings as a callback.
QString Dataset::OrderedSelect(const QString&, const QString&) {
  return {};
}

Firebird::IAttachment* Dataset::AttachmentHandle() {
  return core_->Attachment();
}

Firebird::ITransaction* Dataset::TransactionHandle() {
  return core_->TransactionHandle();
}
