#pragma once
// The employee record module's data module: the one-row dataset tblEmpleado and its own
// transaction trEmpleado. Watches, but does not own, the browser's dataset it brings up to
// date after a save or a delete.

#include <QPointer>
#include <optional>

#include "modules/TableDataModule.h"
#include "toolkit/db/SqlDataset.h"

class TdmEditEmpleados : public TDataModuleOf<SqlDataset> {
  Q_OBJECT
 public:
  explicit TdmEditEmpleados(QObject* parent = nullptr);

  SqlDataset* tblEmpleado() const { return DataSet(); }
  Transaction* trEmpleado() const { return GetTransaction(); }

  // The employee number the module was last opened for; empty when the browser had none.
  std::optional<qint32> EmpNo;
  QPointer<Dataset> SourceDataSet;

  // Re-opens tblEmpleado on one employee (discarding unposted changes of an earlier opening),
  // then by mode: 0 insert, 1 edit, 2 delete, anything else only shows the row. With no
  // number there is no employee to open: mode 0 still starts a new row, the others show an
  // empty record.
  void OpenEmployee(std::optional<qint32> empNo, quint8 mode, Dataset* sourceDataSet);
  void PostEmployee();
  void CancelEmployee();

  // After a save the browser shows the saved employee; after a delete, where it stood.
  void DataSetAfterPost(Dataset& dataSet) override;
  void DataSetAfterDelete(Dataset& dataSet) override;

 private:
  // The browser's side of a save or delete: drop its stale work, commit ours, re-read it.
  void SettleSourceAfterWrite(Dataset& dataSet);
};
