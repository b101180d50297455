#pragma once
// One desktop's view of a served table for the server tests: its own connection, its
// transaction with the program's parameters, and a dataset committing after each write, either
// the table dataset or the record module's SQL statements over one employee. Owns all three.

#include <QProcess>
#include <QString>
#include <functional>
#include <memory>

#include "data/DataModuleSetup.h"
#include "modules/EmpleadoSql.h"
#include "toolkit/db/Database.h"
#include "toolkit/db/SqlDataset.h"
#include "toolkit/db/Statement.h"
#include "toolkit/db/TableDataset.h"
#include "toolkit/db/Transaction.h"

struct SharedDesk {
  Database database;
  Transaction transaction;
  std::unique_ptr<Dataset> rows;
  QList<RowConflict> conflicts;  // every question asked
  ConflictChoice answer = ConflictChoice::KeepEditing;
  std::function<void()> whileAsked;           // runs while the question is open
  QList<QList<RowConflictField>> othersKept;  // every save that kept others' changes

  // A table dataset over table, or (empno > 0) the record module's dataset of that employee.
  SharedDesk(const QString& name, const QString& table, int empno = 0) {
    database.SetDatabaseName(name);
    transaction.SetDefaultDatabase(&database);
    transaction.SetParams(TransactionParams());
    if (empno > 0) {
      auto sql = std::make_unique<SqlDataset>();
      sql->SetSelectSQL(EmpleadoSelectSQL());
      sql->SetInsertSQL(EmpleadoInsertSQL());
      sql->SetModifySQL(EmpleadoModifySQL());
      sql->SetDeleteSQL(EmpleadoDeleteSQL());
      sql->SetRefreshSQL(EmpleadoRefreshSQL());
      sql->SetParam(0, empno);
      rows = std::move(sql);
    } else {
      auto t = std::make_unique<TableDataset>();
      t->SetTableName(table);
      rows = std::move(t);
    }
    rows->SetDatabase(&database);
    rows->SetTransaction(&transaction);
    rows->AfterPost = [this](Dataset&) { transaction.CommitRetaining(); };
    rows->AfterDelete = [this](Dataset&) { transaction.CommitRetaining(); };
    rows->OnRowConflict = [this](Dataset&, const RowConflict& c) {
      conflicts << c;
      if (whileAsked) whileAsked();
      return answer;
    };
    rows->OnOthersChangesKept = [this](Dataset&, const QList<RowConflictField>& kept) {
      othersKept << kept;
    };
    rows->Open();
  }

  bool Go(const QString& key, const QVariant& value) { return rows->Locate(key, value); }
  QVariant Value(const QString& field) const { return rows->FieldByName(field).Value(); }
  void Set(const QString& field, const QVariant& value) {
    rows->Edit();
    rows->FieldByName(field).SetValue(value);
  }
};

// Another program's connection with a transaction of the program's parameters, whose work stays
// uncommitted until the test commits it (as an isql-fb session would hold it).
struct OtherProgram {
  Database database;
  Transaction held;

  explicit OtherProgram(const QString& name) {
    database.SetDatabaseName(name);
    held.SetDefaultDatabase(&database);
    held.SetParams(TransactionParams());
  }
  // Runs sql with its one parameter in the held transaction.
  void Run(const QString& sql, const QVariant& param) {
    Statement statement(database, held, sql);
    statement.SetParam(0, param);
    statement.Execute();
  }
};

// Runs statements in isql-fb, as another program on the database would; false when it failed.
inline bool RunIsql(const QString& database, const QString& sql) {
  QProcess isql;
  isql.start(QStringLiteral("isql-fb"), {"-q", "-bail", "-user", "SYSDBA", database});
  isql.write(sql.toUtf8());
  isql.closeWriteChannel();
  return isql.waitForFinished(60000) && isql.exitCode() == 0;
}
