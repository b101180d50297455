#include "toolkit/db/WriteStatements.h"

#include "toolkit/db/DatabaseError.h"

unsigned WriteStatement::Run(Dataset::Impl& dataset, char* output) {
  Firebird::ITransaction* handle = dataset.TransactionHandle();
  prepared->SetTransaction(handle);
  for (size_t i = 0; i < params.size(); ++i)
    dataset.BindColumn(*prepared, static_cast<int>(i), params[i].column, params[i].old);
  if (!prepared->Execute(handle, output)) return 0;
  if (prepared->IsSelect()) return 1;
  return prepared->AffectedRows();
}

void CheckRowWritten(unsigned affected) {
  if (affected == 0)
    throw DatabaseError(QStringLiteral(
        "No se encuentra el registro en la base de datos: otro usuario lo ha borrado o "
        "cambiado"));
}
