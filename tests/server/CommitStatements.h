#pragma once
// Statements run and committed in one transaction of a connection of their own, as the server
// tests set up or change rows behind the program's back.

#include <QString>
#include <QStringList>

#include "toolkit/db/Database.h"
#include "toolkit/db/Statement.h"
#include "toolkit/db/Transaction.h"

inline void CommitStatements(const QString& databaseName, const QStringList& statements) {
  Database db;
  db.SetDatabaseName(databaseName);
  Transaction t;
  t.SetDefaultDatabase(&db);
  for (const QString& sql : statements) Statement::ExecuteImmediate(db, t, sql);
  t.Commit();
}
