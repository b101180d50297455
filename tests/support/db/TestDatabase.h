#pragma once
// A fresh, empty database file in a temporary folder of its own, connected through the
// embedded engine. Owns the folder, the connection and its transaction.
//
// scalar() and rows() read through a separate, fresh attachment, so they see only committed
// data, the way another user would.

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include "toolkit/db/Database.h"
#include "toolkit/db/Transaction.h"

class TestDatabase {
 public:
  TestDatabase();
  ~TestDatabase();
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  QString path() const { return path_; }
  Database& database() { return database_; }
  // Transaction on database() with "read_committed", "rec_version", "nowait".
  Transaction& transaction() { return transaction_; }

  // Runs one statement (DDL too) in a transaction of its own and commits it.
  void exec(const QString& sql);
  // First column of the first row (invalid when there is no row). Blobs: QByteArray, text
  // blobs: QString.
  QVariant scalar(const QString& sql);
  QList<QVariantList> rows(const QString& sql);

 private:
  QTemporaryDir dir_;
  QString path_;
  Database database_;
  Transaction transaction_;
};
