/*
 * Gives transactions and datasets the same connection, options and conflict handlers. Setup needs
 * the connection module to be registered first, because Connection throws without it.
 */
#include "data/DataModuleSetup.h"

#include "data/Conexion.h"
#include "data/RowConflictQuestion.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Dataset.h"
#include "toolkit/db/Transaction.h"

namespace {

Database* Connection() {
  TdmConexion* module = dmConexion();
  if (!module) throw DatabaseError(QStringLiteral("No existe el módulo de conexión"));
  return module->ibConexion;
}

}  // namespace

QStringList TransactionParams() {
  // Derived from the constant that SetupTransaction applies, so the strings and the options cannot
  // drift apart.
  return TransactionOptionNames(kDataModuleTransactionOptions);
}

void SetupTransaction(Transaction& transaction) {
  transaction.SetDefaultDatabase(Connection());
  transaction.SetOptions(kDataModuleTransactionOptions);
}

void SetupDataset(Dataset& dataset, Transaction& transaction) {
  dataset.SetDatabase(Connection());
  dataset.SetTransaction(&transaction);
  dataset.OnRowConflict = &AskAboutRowConflict;
  dataset.OnOthersChangesKept = &TellOthersChangesKept;
}

void CommitDatasetRetaining(Dataset& dataset) {
  Transaction* transaction = dataset.GetTransaction();
  // Reported as an error, since returning quietly would let the caller believe the write was
  // committed.
  if (!transaction)
    throw DatabaseError(QStringLiteral("El conjunto de datos no tiene transacción"));
  transaction->CommitRetaining();
}
