#include "toolkit/db/Transaction.h"

#include "toolkit/db/DataLayerAccess_p.h"
#include "toolkit/db/Database.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/TransactionImpl_p.h"

namespace {

using Firebird::IXpbBuilder;

// The transaction options for the parameter strings; write access unless "read" is given.
void FillTpb(IXpbBuilder* tpb, const QStringList& params) {
  struct Option {
    const char* name;
    unsigned char tag;
  };
  static const Option options[] = {{"read_committed", isc_tpb_read_committed},
                                   {"rec_version", isc_tpb_rec_version},
                                   {"no_rec_version", isc_tpb_no_rec_version},
                                   {"nowait", isc_tpb_nowait},
                                   {"wait", isc_tpb_wait},
                                   {"concurrency", isc_tpb_concurrency},
                                   {"consistency", isc_tpb_consistency},
                                   {"read", isc_tpb_read},
                                   {"write", isc_tpb_write}};
  fb::Status status;
  bool accessGiven = false;
  for (const QString& param : params) {
    const QString name = param.trimmed().toLower();
    const Option* found = nullptr;
    for (const Option& o : options)
      if (name == QLatin1String(o.name)) found = &o;
    if (!found)
      throw DatabaseError(QStringLiteral("Parámetro de transacción desconocido: '%1'").arg(param));
    if (found->tag == isc_tpb_read || found->tag == isc_tpb_write) accessGiven = true;
    tpb->insertTag(&status, found->tag);
    status.Check();
  }
  if (!accessGiven) {
    tpb->insertTag(&status, isc_tpb_write);
    status.Check();
  }
}

}  // namespace

Firebird::ITransaction* DataLayerAccess::Handle(Transaction& transaction) {
  transaction.EnsureStarted();
  return transaction.impl_->handle.get();
}

void Transaction::Impl::CloseDatasets() {
  const auto open = datasets;
  datasets.clear();
  for (const QPointer<Dataset>& d : open)
    if (d) d->Close();
}

void Transaction::Abandon() {
  impl_->CloseDatasets();
  if (!impl_->handle) return;
  fb::Status status;
  impl_->handle->rollback(&status);
  if (!status.Failed())
    impl_->handle.release();
  else
    impl_->handle.reset();
}

void Transaction::AttachDataset(Dataset* dataset) {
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
  impl_->params = params;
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
  FillTpb(tpb.get(), impl_->params);
  const unsigned length = tpb->getBufferLength(&status);
  const unsigned char* buffer = tpb->getBuffer(&status);
  status.Check();
  Firebird::ITransaction* handle = attachment->startTransaction(&status, length, buffer);
  status.Check();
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
  impl_->handle.release();
}

void Transaction::CommitRetaining() {
  if (!InTransaction()) return;
  fb::Status status;
  RunEnding(impl_->database.data(), [&] {
    impl_->handle->commitRetaining(&status);
    status.Check();
  });
}

void Transaction::RollbackRetaining() {
  if (!InTransaction()) return;
  fb::Status status;
  RunEnding(impl_->database.data(), [&] {
    impl_->handle->rollbackRetaining(&status);
    status.Check();
  });
}
