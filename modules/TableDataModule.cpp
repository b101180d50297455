#include "modules/TableDataModule.h"

#include "data/ChangeEvents.h"
#include "data/DataModuleSetup.h"

TTableDataModule::TTableDataModule(const TDataModuleNames& names, Dataset* dataset, QObject* parent)
    : QObject(parent), dataSet_(dataset), transaction_(new Transaction) {
  setObjectName(QLatin1String(names.FormName));
  // The dataset is the first child, so it goes before the transaction it uses.
  dataSet_->setParent(this);
  transaction_->setParent(this);
  dataSet_->setObjectName(QLatin1String(names.DataSetName));
  transaction_->setObjectName(QLatin1String(names.TransactionName));
  SetupTransaction(*transaction_);
  SetupDataset(*dataSet_, *transaction_);
  // The commits that follow carry this program's own change: its change event is no news.
  dataSet_->AfterPost = [this](Dataset& dataSet) {
    OwnChangeCommit own(dataSet);
    DataSetAfterPost(dataSet);
    own.Done();
  };
  dataSet_->AfterDelete = [this](Dataset& dataSet) {
    OwnChangeCommit own(dataSet);
    DataSetAfterDelete(dataSet);
    own.Done();
  };
}

TTableDataModule::~TTableDataModule() {
  // The handlers reach this object (and a derived one already gone): no event may arrive
  // while the members go.
  dataSet_->AfterPost = nullptr;
  dataSet_->AfterDelete = nullptr;
  dataSet_->Close();
}

void TTableDataModule::OpenDataSet() {
  dataSet_->Open();
}

void TTableDataModule::DataSetAfterPost(Dataset& dataSet) {
  CommitDatasetRetaining(dataSet);
}

void TTableDataModule::DataSetAfterDelete(Dataset& dataSet) {
  CommitDatasetRetaining(dataSet);
}
