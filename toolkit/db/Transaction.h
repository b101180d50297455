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
class Dataset;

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

 private:
  friend class Database;          // abandons the transaction when the connection closes
  friend class Dataset;           // joins and leaves the list of datasets reading through it
  friend struct DataLayerAccess;  // the data layer's own classes reach the handle
  struct Impl;
  // A hard commit or rollback ends every cursor: the datasets listed here close first.
  void AttachDataset(Dataset* dataset);
  void DetachDataset(Dataset* dataset);
  // The attachment is going away: closes the datasets and rolls back without raising.
  void Abandon();

  std::unique_ptr<Impl> impl_;
};
