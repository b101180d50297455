#pragma once
// The animal browser's data module: the table dataset tblAnimales over ANIMALS and its own
// transaction trAnimales.

#include "modules/TableDataModule.h"
#include "toolkit/db/TableDataset.h"

class TdmAnimales : public TDataModuleOf<TableDataset> {
  Q_OBJECT
 public:
  explicit TdmAnimales(QObject* parent = nullptr);

  TableDataset* tblAnimales() const { return DataSet(); }
  Transaction* trAnimales() const { return GetTransaction(); }
};
