/*
 * Creates a database file, ties a connection and its default transaction to each other and opens
 * the connection. exec() uses that connection with a transaction of its own, while rows() attaches
 * anew and scalar() takes the first cell of what rows() returns. Work done in transaction()
 * therefore shows up in the results only after its commit.
 */
#include "tests/support/db/TestDatabase.h"

#include <QDir>

#include "tests/support/db/EngineShutdown.h"
#include "toolkit/db/Statement.h"

namespace {

const QStringList kTransactionParams{"read_committed", "rec_version", "nowait"};

}  // namespace

TestDatabase::TestDatabase() : path_(QDir(dir_.path()).filePath("test.fdb")) {
  ShutdownEngineAtTestEnd();
  // Throwaway file: no synchronous writes, or every commit of a test waits for the disk.
  Database::CreateDatabaseFile(path_, QStringLiteral("SYSDBA"), Database::WriteMode::Asynchronous);
  database_.SetDatabaseName(path_);
  database_.SetLoginPrompt(false);
  transaction_.SetDefaultDatabase(&database_);
  transaction_.SetParams(kTransactionParams);
  database_.SetDefaultTransaction(&transaction_);
  database_.Open();
}

TestDatabase::~TestDatabase() = default;

void TestDatabase::exec(const QString& sql) {
  // Separate from transaction_, so the commit below does not end work a test has pending there.
  Transaction own;
  own.SetDefaultDatabase(&database_);
  own.SetParams(kTransactionParams);
  Statement::ExecuteImmediate(database_, own, sql);
  own.Commit();
}

QVariant TestDatabase::scalar(const QString& sql) {
  const QList<QVariantList> all = rows(sql);
  if (all.isEmpty() || all.first().isEmpty()) return {};
  return all.first().first();
}

QList<QVariantList> TestDatabase::rows(const QString& sql) {
  // A separate attachment: it sees what is committed, nothing of this attachment's pending work.
  Database other;
  other.SetDatabaseName(path_);
  Transaction reader;
  reader.SetDefaultDatabase(&other);
  reader.SetParams(kTransactionParams);
  QList<QVariantList> result;
  {
    // The inner block destroys the statement before the transaction it reads in is committed.
    Statement statement(other, reader, sql);
    while (statement.Fetch()) {
      QVariantList row;
      for (int i = 0; i < statement.ColumnCount(); ++i) row << statement.ColumnValue(i);
      result << row;
    }
  }
  reader.Commit();
  return result;
}
