/*
 * Prepares a statement once and then runs it as often as asked, connecting the database and
 * starting the transaction whenever a call needs them. Selects read through a cursor; other
 * statements run directly and may leave a single returned row. Both paths put their row in the
 * same buffer, which the column readers decode by the layout of the prepared output. Parameters
 * have to be set before the call that runs the statement.
 */
#include "toolkit/db/Statement.h"

#include <vector>

#include "toolkit/db/DataLayerAccess_p.h"
#include "toolkit/db/Database.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Prepared_p.h"
#include "toolkit/db/Transaction.h"

struct Statement::Impl {
  Database& database;
  Transaction& transaction;
  std::unique_ptr<fb::Prepared> prepared;
  fb::Ref<Firebird::IResultSet> cursor;
  std::vector<char> row;
  // For a statement that is not a select, true only from an Execute that returned a row until the
  // Fetch that reports it.
  bool onRow = false;
};

namespace {

// A transaction with no database takes this one; one that has a database keeps it. Asking for the
// handle also starts the transaction.
Firebird::ITransaction* StartedHandle(Database& database, Transaction& transaction) {
  if (!transaction.DefaultDatabase()) transaction.SetDefaultDatabase(&database);
  database.EnsureConnected();
  return DataLayerAccess::Handle(transaction);
}

}  // namespace

Statement::Statement(Database& database, Transaction& transaction, const QString& sql)
    : impl_(new Impl{database, transaction, nullptr, {}, {}, false}) {
  Firebird::ITransaction* handle = StartedHandle(database, transaction);
  impl_->prepared =
      std::make_unique<fb::Prepared>(DataLayerAccess::Attachment(database), handle, sql);
}

// The close status is not checked, so a failed close raises nothing from the destructor.
Statement::~Statement() {
  if (!impl_->cursor) return;
  fb::Status status;
  fb::CloseResultSet(impl_->cursor, status);
}

void Statement::SetParam(int index, const QVariant& value) {
  // The transaction may have ended and started again since the statement was prepared, so the
  // current handle is passed on before a value that may need it, such as a blob.
  impl_->prepared->SetTransaction(StartedHandle(impl_->database, impl_->transaction));
  impl_->prepared->SetParam(index, value);
}

void Statement::Execute() {
  Firebird::ITransaction* handle = StartedHandle(impl_->database, impl_->transaction);
  if (impl_->prepared->IsSelect()) {
    // The old cursor goes first: if opening fails, no cursor is left and the next Fetch tries
    // again.
    impl_->cursor.reset();
    impl_->onRow = false;
    impl_->cursor.reset(impl_->prepared->OpenCursor(handle));
    return;
  }
  // Anything but a select may change the schema (DDL, a procedure): tables are described anew.
  DataLayerAccess::ForgetDescriptions(impl_->database);
  // Without output columns the length is 0, a null buffer is passed and no row is reported.
  impl_->row.assign(impl_->prepared->Output().length, 0);
  impl_->onRow = impl_->prepared->Execute(handle, impl_->row.empty() ? nullptr : impl_->row.data());
  impl_->onRow = impl_->onRow && !impl_->row.empty();
}

bool Statement::Fetch() {
  if (!impl_->prepared->IsSelect()) {
    // A RETURNING row is read once after Execute.
    const bool had = impl_->onRow;
    // Only the flag is cleared; the buffer stays, so ColumnValue can still read the returned row.
    impl_->onRow = false;
    return had;
  }
  if (!impl_->cursor) Execute();
  impl_->row.resize(impl_->prepared->Output().length);
  fb::Status status;
  DataLayerAccess::RunLong(impl_->database, [&] {
    const int result = impl_->cursor->fetchNext(&status, impl_->row.data());
    status.Check();
    impl_->onRow = result == Firebird::IStatus::RESULT_OK;
    if (!impl_->onRow) {
      impl_->cursor->close(&status);
      // A successful close has already released the cursor, so the pointer only lets go of it.
      // With no cursor held, a further Fetch runs the select anew.
      if (!status.Failed()) impl_->cursor.release();
      status.Check();
    }
  });
  return impl_->onRow;
}

int Statement::ColumnCount() const {
  return static_cast<int>(impl_->prepared->Output().columns.size());
}

QString Statement::ColumnName(int index) const {
  return impl_->prepared->Output().columns.at(static_cast<size_t>(index)).name;
}

QVariant Statement::ColumnValue(int index) const {
  // The buffer is empty until a row has been asked for, and stays so for statements without
  // output.
  if (impl_->row.empty()) throw DatabaseError(QStringLiteral("La sentencia no tiene ninguna fila"));
  const fb::Column& c = impl_->prepared->Output().columns.at(static_cast<size_t>(index));
  if (c.IsNull(impl_->row.data())) return {};
  if (c.IsBlob()) {
    const QByteArray content =
        fb::ReadBlob(DataLayerAccess::Attachment(impl_->database),
                     DataLayerAccess::Handle(impl_->transaction), fb::BlobId(c, impl_->row.data()));
    if (c.fieldType == FieldType::TextBlob) return QString::fromUtf8(content);
    return content;
  }
  return fb::Decode(c, impl_->row.data());
}

void Statement::ExecuteImmediate(Database& database, Transaction& transaction, const QString& sql) {
  Firebird::ITransaction* handle = StartedHandle(database, transaction);
  DataLayerAccess::ForgetDescriptions(database);
  fb::Status status;
  const QByteArray text = sql.toUtf8();
  Firebird::IAttachment* attachment = DataLayerAccess::Attachment(database);
  DataLayerAccess::RunLong(database, [&] {
    // Length 0 makes Firebird read the text up to its terminating zero, which QByteArray supplies.
    attachment->execute(&status, handle, 0, text.constData(), SQL_DIALECT_V6, nullptr, nullptr,
                        nullptr, nullptr);
    status.Check();
  });
}
