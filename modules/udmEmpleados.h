#pragma once
// The employee browser's data module: the table dataset tblEmpleados over EMPLOYEE and its own
// transaction trEmpleados on the shared connection (both Qt children).

#include <QObject>
#include <QVariant>

#include "toolkit/db/TableDataset.h"
#include "toolkit/db/Transaction.h"

class TdmEmpleados : public QObject {
  Q_OBJECT
 public:
  explicit TdmEmpleados(QObject* parent = nullptr);
  ~TdmEmpleados() override;

  TableDataset* tblEmpleados;
  Transaction* trEmpleados;

  void OpenDataSet();
  Dataset* GetDataSet() const;
  // The key column's name, "EMPNO".
  QVariant GetKeyFieldName() const;
  // The module that edits one employee, as the registry is asked for it.
  QString GetRecordModuleName() const;

  // Every post and every delete is committed at once, keeping the transaction open.
  void tblEmpleadosAfterPost(Dataset& dataSet);
  void tblEmpleadosAfterDelete(Dataset& dataSet);
};
