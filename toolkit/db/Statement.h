#pragma once
// A prepared statement with positional "?" parameters, for schema set-up and bulk loading.
// Owns its Firebird statement.

#include <QString>
#include <QVariant>
#include <memory>

class Database;
class Transaction;

class Statement {
 public:
  Statement(Database& database, Transaction& transaction, const QString& sql);
  ~Statement();

  void SetParam(int index, const QVariant& value);  // QByteArray goes into a blob
  void Execute();

  // Runs one statement without parameters (DDL too).
  static void ExecuteImmediate(Database& database, Transaction& transaction, const QString& sql);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
