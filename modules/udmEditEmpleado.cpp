/*
 * Opens one employee in a dataset and transaction of its own and puts the row in the state the
 * mode asks for. Saves and deletes are followed by the after-write handlers, which settle the
 * browser's transaction, commit this one and refresh the browser's dataset.
 */
#include "modules/udmEditEmpleado.h"

#include "modules/EmpleadoSql.h"
#include "modules/RecordProtocol.h"

TdmEditEmpleados::TdmEditEmpleados(QObject* parent)
    : TDataModuleOf({"dmEditEmpleados", "tblEmpleado", "trEmpleado"}, parent) {
  tblEmpleado()->SetSelectSQL(EmpleadoSelectSQL());
  tblEmpleado()->SetInsertSQL(EmpleadoInsertSQL());
  tblEmpleado()->SetModifySQL(EmpleadoModifySQL());
  tblEmpleado()->SetDeleteSQL(EmpleadoDeleteSQL());
  tblEmpleado()->SetRefreshSQL(EmpleadoRefreshSQL());
}

void TdmEditEmpleados::OpenEmployee(std::optional<qint32> empNo, quint8 mode,
                                    Dataset* sourceDataSet) {
  // Stored before the switch below, because the delete mode writes during this very call and its
  // after-delete handler already needs the source dataset.
  SourceDataSet = sourceDataSet;
  EmpNo = empNo;
  tblEmpleado()->Close();
  // A null number selects no row, so the dataset opens empty.
  tblEmpleado()->SetParam(0, empNo ? QVariant(*empNo) : QVariant());
  tblEmpleado()->Open();
  switch (mode) {
    case kOpenInsert:
      tblEmpleado()->Insert();
      break;
    case kOpenEdit:
      if (empNo) tblEmpleado()->Edit();
      break;
    case kOpenDelete:
      if (empNo && !tblEmpleado()->IsEmpty()) tblEmpleado()->Delete();
      break;
    default:
      break;
  }
}

void TdmEditEmpleados::PostEmployee() {
  tblEmpleado()->Post();
}

void TdmEditEmpleados::CancelEmployee() {
  tblEmpleado()->Cancel();
}

void TdmEditEmpleados::SettleSourceAfterWrite(Dataset& dataSet) {
  Transaction* sourceTransaction = SourceDataSet ? SourceDataSet->GetTransaction() : nullptr;
  if (sourceTransaction && sourceTransaction->InTransaction()) {
    sourceTransaction->RollbackRetaining();
  }
  // The commit comes before the refresh because the browser reads through another transaction,
  // which is not to depend on uncommitted work. Retaining keeps the transaction going after the
  // commit.
  Transaction* own = dataSet.GetTransaction() ? dataSet.GetTransaction() : trEmpleado();
  own->CommitRetaining();
  if (SourceDataSet && SourceDataSet->Active()) SourceDataSet->Refresh();
}

void TdmEditEmpleados::DataSetAfterPost(Dataset& dataSet) {
  SettleSourceAfterWrite(dataSet);
  if (SourceDataSet && SourceDataSet->Active() && EmpNo) {
    SourceDataSet->Locate(employee_record::KeyColumn(), *EmpNo);
  }
}

void TdmEditEmpleados::DataSetAfterDelete(Dataset& dataSet) {
  SettleSourceAfterWrite(dataSet);
}
