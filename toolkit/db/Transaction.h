#pragma once
// A Firebird transaction on one database. Owns its Firebird transaction handle; a transaction
// still active when destroyed is rolled back (never throws from the destructor).
//
// The options are typed (TransactionOptions); they can also be given as parameter strings,
// "read_committed", "rec_version", "nowait" (also "concurrency", "consistency", "wait", "read",
// "write", "no_rec_version"), case and surrounding blanks aside. An unknown string raises a
// clear error when the transaction starts. Write access unless Read is given.

#include <QFlags>
#include <QObject>
#include <QStringList>
#include <memory>

class Database;
class Dataset;

enum class TransactionOption : unsigned {
  ReadCommitted = 1u << 0,
  RecVersion = 1u << 1,
  NoRecVersion = 1u << 2,
  NoWait = 1u << 3,
  Wait = 1u << 4,
  Concurrency = 1u << 5,
  Consistency = 1u << 6,
  Read = 1u << 7,
  Write = 1u << 8,
};
Q_DECLARE_FLAGS(TransactionOptions, TransactionOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TransactionOptions)

// The parameter strings of the options, in the order of the enumeration.
QStringList TransactionOptionNames(TransactionOptions options);

class Transaction : public QObject {
  Q_OBJECT
 public:
  explicit Transaction(QObject* parent = nullptr);
  ~Transaction() override;

  Database* DefaultDatabase() const;
  void SetDefaultDatabase(Database* database);

  QStringList Params() const;
  void SetParams(const QStringList& params);
  // The same as SetParams(TransactionOptionNames(options)).
  void SetOptions(TransactionOptions options);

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
