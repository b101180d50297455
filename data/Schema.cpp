#include "data/Schema.h"

#include "data/ChangeEvents.h"

#include "toolkit/db/Statement.h"
#include "toolkit/db/Transaction.h"

QStringList SchemaStatements() {
  return {
      // The primary key lives in the unique index EMPLOYEE0, so table datasets list employees
      // by number rather than in storage order.
      QStringLiteral("create table EMPLOYEE (\n"
                     "  EMPNO integer not null,\n"
                     "  LASTNAME varchar(20),\n"
                     "  FIRSTNAME varchar(15),\n"
                     "  PHONEEXT varchar(4),\n"
                     "  HIREDATE timestamp,\n"
                     "  SALARY double precision,\n"
                     "  constraint PK_EMPLOYEE primary key (EMPNO) using index EMPLOYEE0)"),
      QStringLiteral("create index BYNAME on EMPLOYEE (LASTNAME, FIRSTNAME)"),
      // The same order made total by the number, both ways: a grid sorted by name walks one
      // of these, and a row far down is reached by its name and number instead of reading
      // every row before it.
      QStringLiteral("create index BYNAME_EMPNO on EMPLOYEE (LASTNAME, FIRSTNAME, EMPNO)"),
      QStringLiteral(
          "create descending index BYNAME_EMPNO_DESC on EMPLOYEE (LASTNAME, FIRSTNAME, EMPNO)"),
      // The last employees by number, read backwards from the end without sorting the table
      // (the browser's Ultimo and its scrolling back from there).
      QStringLiteral("create descending index EMPLOYEE0_DESC on EMPLOYEE (EMPNO)"),
      // The species number identifies the row in every statement of the species dataset,
      // so it must be unique: a duplicate would make one update or delete hit two rows.
      QStringLiteral("create table BIOLIFE (\n"
                     "  SPECIES_NO double precision not null,\n"
                     "  CATEGORY varchar(15),\n"
                     "  COMMON_NAME varchar(30),\n"
                     "  SPECIES_NAME varchar(40),\n"
                     "  LENGTH__CM_ double precision,\n"
                     "  LENGTH_IN double precision,\n"
                     "  NOTES blob sub_type text,\n"
                     "  GRAPHIC blob sub_type 0,\n"
                     "  constraint PK_BIOLIFE primary key (SPECIES_NO))"),
      // No key column: rows are told apart by RDB$DB_KEY only.
      QStringLiteral("create table ANIMALS (\n"
                     "  NAME varchar(10),\n"
                     "  SIZ_ smallint,\n"
                     "  WEIGHT smallint,\n"
                     "  AREA varchar(20),\n"
                     "  BMP blob sub_type 0)"),
      // Every committed change of a table is announced to the programs on the database, so
      // their browsers show another user's work without being asked.
      ChangeTriggerStatement(QStringLiteral("EMPLOYEE")),
      ChangeTriggerStatement(QStringLiteral("BIOLIFE")),
      ChangeTriggerStatement(QStringLiteral("ANIMALS")),
  };
}

void CreateSchema(Database& database, Transaction& transaction) {
  if (transaction.DefaultDatabase() == nullptr) transaction.SetDefaultDatabase(&database);
  transaction.EnsureStarted();
  for (const QString& sql : SchemaStatements()) {
    Statement::ExecuteImmediate(database, transaction, sql);
  }
  transaction.Commit();
}
