#pragma once
// The species browser's data module: the SQL dataset tblBiolife over BIOLIFE and its own
// transaction trBiolife.

#include "modules/TableDataModule.h"
#include "toolkit/db/SqlDataset.h"

class TdmBiolife : public TDataModuleOf<SqlDataset> {
  Q_OBJECT
 public:
  explicit TdmBiolife(QObject* parent = nullptr);

  SqlDataset* tblBiolife() const { return DataSet(); }
  Transaction* trBiolife() const { return GetTransaction(); }
};
