#pragma once
// The employee browser's data module: the table dataset tblEmpleados over EMPLOYEE and its own
// transaction trEmpleados.

#include <QVariant>

#include "modules/TableDataModule.h"
#include "toolkit/db/TableDataset.h"

class TdmEmpleados : public TDataModuleOf<TableDataset> {
  Q_OBJECT
 public:
  explicit TdmEmpleados(QObject* parent = nullptr);

  TableDataset* tblEmpleados() const { return DataSet(); }
  Transaction* trEmpleados() const { return GetTransaction(); }

  // The key column's name, "EMPNO".
  QVariant GetKeyFieldName() const;
  // The module that edits one employee, as the registry is asked for it.
  QString GetRecordModuleName() const;
};
