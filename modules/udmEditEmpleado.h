#pragma once
// The employee record module's data module: the one-row dataset tblEmpleado and its own
// transaction trEmpleado (both Qt children). Watches, but does not own, the browser's dataset
// it brings up to date after a save or a delete.

#include <QObject>
#include <QPointer>
#include <optional>

#include "toolkit/db/SqlDataset.h"
#include "toolkit/db/Transaction.h"

class TdmEditEmpleados : public QObject {
  Q_OBJECT
 public:
  explicit TdmEditEmpleados(QObject* parent = nullptr);
  ~TdmEditEmpleados() override;

  SqlDataset* tblEmpleado;
  Transaction* trEmpleado;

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

  void tblEmpleadoAfterPost(Dataset& dataSet);
  void tblEmpleadoAfterDelete(Dataset& dataSet);

 private:
  // The browser's side of a save or delete: drop its stale work, commit ours, re-read it.
  void SettleSourceAfterWrite(Dataset& dataSet);
};
