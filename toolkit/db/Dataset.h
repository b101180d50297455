#pragma once
// A dataset: rows read from the database on demand, a current record, and the edit cycle.
// Owns its fields and fetched rows; does not own its database, transaction or observers.
//
// Rows are fetched on demand: Open reads the first row only, so that there is a current record
// (a grid asks for its first screen through FetchMore); Last and Locate fetch what they must. Each
// fetched row keeps the raw fetched message; blob columns keep their id and are read when shown.

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

#include "toolkit/db/DataEvents.h"
#include "toolkit/db/Field.h"

class Database;
class Transaction;

class Dataset : public QObject {
  Q_OBJECT
 public:
  explicit Dataset(QObject* parent = nullptr);
  ~Dataset() override;

  Database* GetDatabase() const;
  void SetDatabase(Database* database);
  Transaction* GetTransaction() const;
  void SetTransaction(Transaction* transaction);

  // Persistent fields: when set, the dataset exposes exactly these columns, in this order.
  void SetFieldNames(const QStringList& names);
  // Fields left out of grids (still readable and writable).
  void SetHiddenFields(const QStringList& names);

  DatasetState State() const;
  bool Active() const;
  bool Modified() const;  // a value reached the record since Edit or Insert

  void Open();   // connects the database and starts the transaction on demand
  void Close();  // discards unposted changes
  void First();
  void Prior();
  void Next();
  void Last();
  void Insert();
  void Edit();  // with no current row it becomes an Insert
  void Delete();
  void Post();
  void Cancel();
  void Refresh();  // settles a pending edit (posts when modified, cancels otherwise), re-reads,
                   // keeps the position when the row still exists
  bool Locate(const QString& fieldName, const QVariant& value);

  bool Bof() const;
  bool Eof() const;
  bool IsEmpty() const;

  int FieldCount() const;
  Field* Fields(int index) const;
  Field* FindField(const QString& name) const;    // nullptr when missing
  Field& FieldByName(const QString& name) const;  // Spanish DatabaseError when missing

  std::function<void(Dataset&)> AfterPost;
  std::function<void(Dataset&)> AfterDelete;

  void AddObserver(DatasetObserver* observer);
  void RemoveObserver(DatasetObserver* observer);
  void DisableControls();  // counts; events are held back until the matching EnableControls
  void EnableControls();   // raises one DataSetChange when the count returns to zero

  // Row access for grids; never moves the current row.
  int RowCount() const;  // rows fetched so far, a pending inserted row included
  bool CanFetchMore() const;
  int FetchMore(int maxRows);  // returns how many rows were fetched
  int RecNo() const;           // index of the current row, -1 when there is none
  void MoveTo(int row);        // settles a pending edit first, like any move
  QString DisplayText(int row, int fieldIndex) const;
  QVariant RowValue(int row, int fieldIndex) const;

  struct Impl;
  Impl& impl() const;

 protected:
  // What a kind of dataset supplies: the statements it reads and writes with.
  virtual QString SelectStatement() = 0;
  virtual void PrepareWriting() = 0;  // builds or checks the insert/modify/delete statements
  virtual void WriteInsert() = 0;
  virtual void WriteModify() = 0;
  virtual void WriteDelete() = 0;
  virtual void RefreshCurrentRow() = 0;

 private:
  std::unique_ptr<Impl> impl_;
};
