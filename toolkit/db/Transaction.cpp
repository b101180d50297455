/*
 * Starts and ends a Firebird transaction, whose handle is held exactly while it is active. Options
 * are kept as strings and only become a parameter block at the start. Commit and Rollback close
 * the listed datasets before ending the transaction, while the retaining variants leave both
 * datasets and handle in place. When the connection or the object goes away, a rollback that
 * ignores engine errors takes their place.
 */
#include "toolkit/db/Transaction.h"

#include "toolkit/db/DataLayerAccess_p.h"
#include "toolkit/db/Database.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/TransactionImpl_p.h"

namespace {

using Firebird::IXpbBuilder;

// Ties a flag to its string and its Firebird tag; parsing, naming and block building all go
// through this table, so a new option needs a row here.
struct OptionInfo {
  TransactionOption option;
  const char* name;
  unsigned char tag;
};

// In the order of the enumeration.
constexpr OptionInfo kOptions[] = {
    {TransactionOption::ReadCommitted, "read_committed", isc_tpb_read_committed},
    {TransactionOption::RecVersion, "rec_version", isc_tpb_rec_version},
    {TransactionOption::NoRecVersion, "no_rec_version", isc_tpb_no_rec_version},
    {TransactionOption::NoWait, "nowait", isc_tpb_nowait},
    {TransactionOption::Wait, "wait", isc_tpb_wait},
    {TransactionOption::Concurrency, "concurrency", isc_tpb_concurrency},
    {TransactionOption::Consistency, "consistency", isc_tpb_consistency},
    {TransactionOption::Read, "read", isc_tpb_read},
    {TransactionOption::Write, "write", isc_tpb_write},
};

// The options the parameter strings name; an unknown one raises.
TransactionOptions ParseOptions(const QStringList& params) {
  TransactionOptions options;
  for (const QString& param : params) {
    // For example " NoWait " becomes "nowait" and yields the flag 1 << 3. A repeated name changes
    // nothing, and an empty list gives no flags.
    const QString name = param.trimmed().toLower();
    const OptionInfo* found = nullptr;
    for (const OptionInfo& o : kOptions)
      if (name == QLatin1String(o.name)) found = &o;
    if (!found)
      throw DatabaseError(QStringLiteral("Parámetro de transacción desconocido: '%1'").arg(param));
    options |= found->option;
  }
  return options;
}

// The transaction parameter block for the options; write access unless Read is given.
void FillTpb(IXpbBuilder* tpb, TransactionOptions options) {
  // With read_committed and nowait the flags are 1 + 8 = 9; Write adds 256, and the tags go out in
  // table order: read_committed, nowait, write.
  if (!options.testAnyFlags(TransactionOption::Read | TransactionOption::Write))
    options |= TransactionOption::Write;
  fb::Status status;
  for (const OptionInfo& o : kOptions) {
    if (!options.testFlag(o.option)) continue;
    tpb->insertTag(&status, o.tag);
    status.Check();
  }
}

}  // namespace

QStringList TransactionOptionNames(TransactionOptions options) {
  QStringList names;
  for (const OptionInfo& o : kOptions)
    if (options.testFlag(o.option)) names << QLatin1String(o.name);
  return names;
}

// The pointer is borrowed: the transaction keeps ownership, and a hard commit or rollback makes it
// invalid, so callers ask again for each use.
Firebird::ITransaction* DataLayerAccess::Handle(Transaction& transaction) {
  transaction.EnsureStarted();
  return transaction.impl_->handle.get();
}

void Transaction::Impl::CloseDatasets() {
  // Works on a copy with the list already emptied, so a dataset that detaches itself while closing
  // cannot disturb the loop. Datasets destroyed meanwhile read as null and are skipped.
  const auto open = datasets;
  datasets.clear();
  for (const QPointer<Dataset>& d : open)
    if (d) d->Close();
}

// The rollback status decides only how the handle is dropped and is not raised. Either way the
// transaction is inactive afterwards.
void Transaction::Abandon() {
  impl_->CloseDatasets();
  if (!impl_->handle) return;
  fb::Status status;
  Database* database = impl_->database.data();
  // The bounded run needs a connected database; without one the rollback is called directly.
  if (database && database->Connected())
    DataLayerAccess::RunBounded(*database, [&] { impl_->handle->rollback(&status); });
  else
    impl_->handle->rollback(&status);
  // A successful rollback has released the interface itself, so the pointer must not release it
  // again; after a failure that reference is still held and reset drops it.
  if (!status.Failed())
    impl_->handle.release();
  else
    impl_->handle.reset();
}

void Transaction::AttachDataset(Dataset* dataset) {
  // A dataset is listed once however often it joins, so one detach is enough.
  if (!impl_->datasets.contains(dataset)) impl_->datasets.append(dataset);
}

void Transaction::DetachDataset(Dataset* dataset) {
  impl_->datasets.removeAll(dataset);
}

Transaction::Transaction(QObject* parent) : QObject(parent), impl_(std::make_unique<Impl>()) {}

Transaction::~Transaction() {
  try {
    if (impl_->database) impl_->database->DetachTransaction(this);
    Abandon();
  } catch (...) {
    // A destructor never raises; the engine rolls back what it cannot finish.
  }
}

Database* Transaction::DefaultDatabase() const {
  return impl_->database.data();
}

void Transaction::SetDefaultDatabase(Database* database) {
  // Setting the same database again is accepted even while active; only a real change is refused.
  if (impl_->database == database) return;
  if (InTransaction())
    throw DatabaseError(
        QStringLiteral("No se puede cambiar la base de datos de una transacción activa"));
  impl_->database = database;
}

QStringList Transaction::Params() const {
  return impl_->params;
}

void Transaction::SetParams(const QStringList& params) {
  // Nothing is checked here and a running transaction is unaffected: the strings are read at the
  // next start.
  impl_->params = params;
}

void Transaction::SetOptions(TransactionOptions options) {
  impl_->params = TransactionOptionNames(options);
}

bool Transaction::InTransaction() const {
  return static_cast<bool>(impl_->handle);
}

void Transaction::StartTransaction() {
  if (InTransaction()) throw DatabaseError(QStringLiteral("La transacción ya está activa"));
  Database* database = impl_->database.data();
  if (!database) throw DatabaseError(QStringLiteral("La transacción no tiene base de datos"));
  Firebird::IAttachment* attachment = DataLayerAccess::Attachment(*database);

  fb::Status status;
  fb::Disposable<IXpbBuilder> tpb(fb::Util()->getXpbBuilder(&status, IXpbBuilder::TPB, nullptr, 0));
  status.Check();
  FillTpb(tpb.get(), ParseOptions(impl_->params));
  // The buffer belongs to the builder, which therefore has to live until startTransaction has
  // returned.
  const unsigned length = tpb->getBufferLength(&status);
  const unsigned char* buffer = tpb->getBuffer(&status);
  status.Check();
  Firebird::ITransaction* handle = nullptr;
  DataLayerAccess::RunLong(*database, [&] {
    handle = attachment->startTransaction(&status, length, buffer);
    status.Check();
  });
  // Stored only once the start has succeeded, so a failure leaves the transaction inactive and
  // unknown to the database.
  impl_->handle.reset(handle);
  database->AttachTransaction(this);
}

namespace {

// Ending a transaction waits for the disk (forced writes) or for a server.
void RunEnding(Database* database, const std::function<void()>& call) {
  if (database && database->Connected())
    DataLayerAccess::RunLong(*database, call);
  else
    call();
}

}  // namespace

void Transaction::EnsureStarted() {
  if (!InTransaction()) StartTransaction();
}

void Transaction::Commit() {
  if (!InTransaction()) return;
  // Datasets close before the engine is called, so they stay closed even if the commit fails. In
  // that case the check raises before the handle is let go, and the transaction remains active for
  // a rollback or another attempt.
  impl_->CloseDatasets();
  fb::Status status;
  RunEnding(impl_->database.data(), [&] {
    impl_->handle->commit(&status);
    status.Check();
  });
  impl_->handle.release();  // commit released it
}

void Transaction::Rollback() {
  if (!InTransaction()) return;
  impl_->CloseDatasets();
  fb::Status status;
  RunEnding(impl_->database.data(), [&] {
    impl_->handle->rollback(&status);
    status.Check();
  });
  // As with commit, a successful rollback has released the interface, so only the pointer is
  // cleared.
  impl_->handle.release();
}

// Makes the changes permanent but keeps the same handle, so InTransaction stays true and datasets
// can go on reading.
void Transaction::CommitRetaining() {
  if (!InTransaction()) return;
  fb::Status status;
  RunEnding(impl_->database.data(), [&] {
    impl_->handle->commitRetaining(&status);
    status.Check();
  });
}

// Undoes the changes and keeps the handle. Open datasets are neither closed nor reread here, so
// rows they already hold are not updated by this call.
void Transaction::RollbackRetaining() {
  if (!InTransaction()) return;
  fb::Status status;
  RunEnding(impl_->database.data(), [&] {
    impl_->handle->rollbackRetaining(&status);
    status.Check();
  });
}
