#pragma once
// A Firebird transaction on one database. Owns its Firebird transaction handle; a transaction
// still active when destroyed is rolled back (never throws from the destructor).
//
// Parameter strings map to transaction options: "read_committed", "rec_version", "nowait"
// (also "concurrency", "consistency", "wait", "read", "write", "no_rec_version"); an unknown
// string raises a clear error when the transaction starts.

#include <QObject>
#include <QStringList>
#include <memory>

class Database;

class Transaction : public QObject {
  Q_OBJECT
 public:
  explicit Transaction(QObject* parent = nullptr);
  ~Transaction() override;

  Database* DefaultDatabase() const;
  void SetDefaultDatabase(Database* database);

  QStringList Params() const;
  void SetParams(const QStringList& params);

  bool InTransaction() const;
  void StartTransaction();  // also connects the database on demand
  void EnsureStarted();     // starts when not yet active
  void Commit();
  void Rollback();
  void CommitRetaining();
  void RollbackRetaining();

  struct Impl;
  Impl& impl() const;

 private:
  std::unique_ptr<Impl> impl_;
};
