#include "modules/udmAnimales.h"

#include "data/DataModuleSetup.h"

TdmAnimales::TdmAnimales(QObject* parent)
    : QObject(parent), tblAnimales(new TableDataset(this)), trAnimales(new Transaction(this)) {
  setObjectName(QStringLiteral("dmAnimales"));
  tblAnimales->setObjectName(QStringLiteral("tblAnimales"));
  trAnimales->setObjectName(QStringLiteral("trAnimales"));
  SetupTransaction(*trAnimales);
  SetupDataset(*tblAnimales, *trAnimales);
  tblAnimales->SetTableName(QStringLiteral("ANIMALS"));
  tblAnimales->SetFieldNames({"NAME", "SIZ_", "WEIGHT", "AREA", "BMP"});
  tblAnimales->SetHiddenFields({"BMP"});
  tblAnimales->AfterPost = [this](Dataset& dataSet) { tblAnimalesAfterPost(dataSet); };
  tblAnimales->AfterDelete = [this](Dataset& dataSet) { tblAnimalesAfterDelete(dataSet); };
}

TdmAnimales::~TdmAnimales() {
  // The handlers reach this object; no event may arrive while the members go.
  tblAnimales->AfterPost = nullptr;
  tblAnimales->AfterDelete = nullptr;
  tblAnimales->Close();
}

void TdmAnimales::OpenDataSet() {
  tblAnimales->Open();
}

Dataset* TdmAnimales::GetDataSet() const {
  return tblAnimales;
}

void TdmAnimales::tblAnimalesAfterPost(Dataset& dataSet) {
  CommitDatasetRetaining(dataSet);
}

void TdmAnimales::tblAnimalesAfterDelete(Dataset& dataSet) {
  CommitDatasetRetaining(dataSet);
}
