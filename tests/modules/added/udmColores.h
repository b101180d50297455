#pragma once
// A data module made by the "Adding a module" recipe: the table dataset tblColores over
// COLORES and its own transaction trColores.

#include "modules/TableDataModule.h"
#include "toolkit/db/TableDataset.h"

class TdmColores : public TDataModuleOf<TableDataset> {
  Q_OBJECT
 public:
  explicit TdmColores(QObject* parent = nullptr);

  TableDataset* tblColores() const { return DataSet(); }
  Transaction* trColores() const { return GetTransaction(); }
};
