#include "modules/udmBiolife.h"

#include "data/DataModuleSetup.h"

TdmBiolife::TdmBiolife(QObject* parent)
    : QObject(parent), tblBiolife(new SqlDataset(this)), trBiolife(new Transaction(this)) {
  setObjectName(QStringLiteral("dmBiolife"));
  tblBiolife->setObjectName(QStringLiteral("tblBiolife"));
  trBiolife->setObjectName(QStringLiteral("trBiolife"));
  SetupTransaction(*trBiolife);
  SetupDataset(*tblBiolife, *trBiolife);
  tblBiolife->SetSelectSQL(BiolifeSelectSQL());
  tblBiolife->SetInsertSQL(BiolifeInsertSQL());
  tblBiolife->SetModifySQL(BiolifeModifySQL());
  tblBiolife->SetDeleteSQL(BiolifeDeleteSQL());
  tblBiolife->SetRefreshSQL(BiolifeRefreshSQL());
  tblBiolife->SetFieldNames({"SPECIES_NO", "CATEGORY", "COMMON_NAME", "SPECIES_NAME", "LENGTH__CM_",
                             "LENGTH_IN", "NOTES", "GRAPHIC"});
  tblBiolife->SetHiddenFields({"NOTES", "GRAPHIC"});
  tblBiolife->AfterPost = [this](Dataset& dataSet) { tblBiolifeAfterPost(dataSet); };
  tblBiolife->AfterDelete = [this](Dataset& dataSet) { tblBiolifeAfterDelete(dataSet); };
}

TdmBiolife::~TdmBiolife() {
  // The handlers reach this object; no event may arrive while the members go.
  tblBiolife->AfterPost = nullptr;
  tblBiolife->AfterDelete = nullptr;
  tblBiolife->Close();
}

void TdmBiolife::OpenDataSet() {
  tblBiolife->Open();
}

Dataset* TdmBiolife::GetDataSet() const {
  return tblBiolife;
}

void TdmBiolife::tblBiolifeAfterPost(Dataset& dataSet) {
  CommitDatasetRetaining(dataSet);
}

void TdmBiolife::tblBiolifeAfterDelete(Dataset& dataSet) {
  CommitDatasetRetaining(dataSet);
}
