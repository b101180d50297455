#pragma once
// What every data module is: one dataset and its own transaction on the shared connection,
// set up with the shared transaction settings, and every post and delete committed at once
// with the transaction kept open. Owns both (Qt children); a data module only names them and
// configures its dataset.

#include <QObject>

#include "toolkit/db/Dataset.h"
#include "toolkit/db/Transaction.h"

// The object names of a data module and its two members.
struct TDataModuleNames {
  const char* FormName;
  const char* DataSetName;
  const char* TransactionName;
};

class TTableDataModule : public QObject {
  Q_OBJECT
 public:
  // Takes dataset over (it must have no parent yet).
  TTableDataModule(const TDataModuleNames& names, Dataset* dataset, QObject* parent = nullptr);
  ~TTableDataModule() override;

  void OpenDataSet();
  Dataset* GetDataSet() const { return dataSet_; }
  Transaction* GetTransaction() const { return transaction_; }

 protected:
  // Run after every successful post and delete; by default each commits retaining.
  virtual void DataSetAfterPost(Dataset& dataSet);
  virtual void DataSetAfterDelete(Dataset& dataSet);

 private:
  Dataset* const dataSet_;
  Transaction* const transaction_;
};

// A data module over a dataset of the given type, made and owned by the base.
template <class DataSetType>
class TDataModuleOf : public TTableDataModule {
 public:
  TDataModuleOf(const TDataModuleNames& names, QObject* parent)
      : TTableDataModule(names, new DataSetType, parent) {}

  DataSetType* DataSet() const { return static_cast<DataSetType*>(GetDataSet()); }
};
