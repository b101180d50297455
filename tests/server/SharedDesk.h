#pragma once
// One desktop's view of the served EMPLOYEE table for the server tests: its own connection,
// its transaction with the program's parameters, a table dataset committing after each write.
// Owns all three.

#include <QString>

#include "toolkit/db/Database.h"
#include "toolkit/db/TableDataset.h"
#include "toolkit/db/Transaction.h"

struct SharedDesk {
  Database database;
  Transaction transaction;
  TableDataset employees;

  explicit SharedDesk(const QString& name) {
    database.SetDatabaseName(name);
    transaction.SetDefaultDatabase(&database);
    transaction.SetParams({"read_committed", "rec_version", "nowait"});
    employees.SetDatabase(&database);
    employees.SetTransaction(&transaction);
    employees.SetTableName("EMPLOYEE");
    employees.AfterPost = [this](Dataset&) { transaction.CommitRetaining(); };
    employees.AfterDelete = [this](Dataset&) { transaction.CommitRetaining(); };
    employees.Open();
  }

  // Makes the employee current; false when it is not there.
  bool Go(int empno) { return employees.Locate("EMPNO", empno); }
  QVariant Value(const QString& field) const { return employees.FieldByName(field).Value(); }
};
