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
  return {QStringLiteral("read_committed"), QStringLiteral("rec_version"),
          QStringLiteral("nowait")};
}

void SetupTransaction(Transaction& transaction) {
  transaction.SetDefaultDatabase(Connection());
  transaction.SetParams(TransactionParams());
}

void SetupDataset(Dataset& dataset, Transaction& transaction) {
  dataset.SetDatabase(Connection());
  dataset.SetTransaction(&transaction);
  dataset.OnRowConflict = &AskAboutRowConflict;
}

void CommitDatasetRetaining(Dataset& dataset) {
  Transaction* transaction = dataset.GetTransaction();
  if (!transaction)
    throw DatabaseError(QStringLiteral("El conjunto de datos no tiene transacción"));
  transaction->CommitRetaining();
}

QStringList BiolifeSelectSQL() {
  return {
      "select SPECIES_NO, CATEGORY, COMMON_NAME, SPECIES_NAME, LENGTH__CM_, LENGTH_IN, NOTES, "
      "GRAPHIC from BIOLIFE",
      "order by SPECIES_NO",
  };
}

QStringList BiolifeInsertSQL() {
  return {
      "insert into BIOLIFE",
      "  (CATEGORY, COMMON_NAME, GRAPHIC, LENGTH__CM_, LENGTH_IN, NOTES, SPECIES_NAME, ",
      "   SPECIES_NO)",
      "values",
      "  (:CATEGORY, :COMMON_NAME, :GRAPHIC, :LENGTH__CM_, :LENGTH_IN, :NOTES, ",
      "   :SPECIES_NAME, :SPECIES_NO)",
  };
}

QStringList BiolifeModifySQL() {
  return {
      "update BIOLIFE",
      "set",
      "  CATEGORY = :CATEGORY,",
      "  COMMON_NAME = :COMMON_NAME,",
      "  GRAPHIC = :GRAPHIC,",
      "  LENGTH__CM_ = :LENGTH__CM_,",
      "  LENGTH_IN = :LENGTH_IN,",
      "  NOTES = :NOTES,",
      "  SPECIES_NAME = :SPECIES_NAME,",
      "  SPECIES_NO = :SPECIES_NO",
      "where",
      "  SPECIES_NO = :OLD_SPECIES_NO",
  };
}

QStringList BiolifeDeleteSQL() {
  return {
      "delete from BIOLIFE",
      "where",
      "  SPECIES_NO = :OLD_SPECIES_NO",
  };
}

QStringList BiolifeRefreshSQL() {
  return {
      "Select ",         "  SPECIES_NO,",  "  CATEGORY,",  "  COMMON_NAME,",
      "  SPECIES_NAME,", "  LENGTH__CM_,", "  LENGTH_IN,", "  NOTES,",
      "  GRAPHIC",       "from BIOLIFE ",  "where",        "  SPECIES_NO = :SPECIES_NO",
  };
}

QStringList EmpleadoSelectSQL() {
  return {
      "select * from EMPLOYEE",
      "where EMPNO = :EMPNO",
  };
}

QStringList EmpleadoInsertSQL() {
  return {
      "insert into EMPLOYEE",
      "  (EMPNO, FIRSTNAME, HIREDATE, LASTNAME, PHONEEXT, SALARY)",
      "values",
      "  (:EMPNO, :FIRSTNAME, :HIREDATE, :LASTNAME, :PHONEEXT, :SALARY)",
  };
}

QStringList EmpleadoModifySQL() {
  return {
      "update EMPLOYEE",
      "set",
      "  EMPNO = :EMPNO,",
      "  FIRSTNAME = :FIRSTNAME,",
      "  HIREDATE = :HIREDATE,",
      "  LASTNAME = :LASTNAME,",
      "  PHONEEXT = :PHONEEXT,",
      "  SALARY = :SALARY",
      "where",
      "  EMPNO = :OLD_EMPNO",
  };
}

QStringList EmpleadoDeleteSQL() {
  return {
      "delete from EMPLOYEE",
      "where",
      "  EMPNO = :OLD_EMPNO",
  };
}

QStringList EmpleadoRefreshSQL() {
  return {
      "Select ",     "  EMPNO,", "  LASTNAME,",    "  FIRSTNAME,", "  PHONEEXT,",
      "  HIREDATE,", "  SALARY", "from EMPLOYEE ", "where",        "  EMPNO = :EMPNO",
  };
}
