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

  // For a select: moves to the next row (opening the cursor on the first call); false at the
  // end. ColumnValue reads a blob's whole content (text blobs as QString).
  bool Fetch();
  int ColumnCount() const;
  QString ColumnName(int index) const;
  QVariant ColumnValue(int index) const;

  // Runs one statement without parameters (DDL too).
  static void ExecuteImmediate(Database& database, Transaction& transaction, const QString& sql);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
