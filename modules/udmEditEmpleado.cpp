#include "modules/udmEditEmpleado.h"

#include "data/DataModuleSetup.h"

namespace {

enum OpenMode : quint8 { kModeInsert = 0, kModeEdit = 1, kModeDelete = 2 };

}  // namespace

TdmEditEmpleados::TdmEditEmpleados(QObject* parent)
    : QObject(parent), tblEmpleado(new SqlDataset(this)), trEmpleado(new Transaction(this)) {
  setObjectName(QStringLiteral("dmEditEmpleados"));
  tblEmpleado->setObjectName(QStringLiteral("tblEmpleado"));
  trEmpleado->setObjectName(QStringLiteral("trEmpleado"));
  SetupTransaction(*trEmpleado);
  SetupDataset(*tblEmpleado, *trEmpleado);
  tblEmpleado->SetSelectSQL(EmpleadoSelectSQL());
  tblEmpleado->SetInsertSQL(EmpleadoInsertSQL());
  tblEmpleado->SetModifySQL(EmpleadoModifySQL());
  tblEmpleado->SetDeleteSQL(EmpleadoDeleteSQL());
  tblEmpleado->SetRefreshSQL(EmpleadoRefreshSQL());
  tblEmpleado->AfterPost = [this](Dataset& dataSet) { tblEmpleadoAfterPost(dataSet); };
  tblEmpleado->AfterDelete = [this](Dataset& dataSet) { tblEmpleadoAfterDelete(dataSet); };
}

TdmEditEmpleados::~TdmEditEmpleados() {
  // The handlers reach this object; no event may arrive while the members go.
  tblEmpleado->AfterPost = nullptr;
  tblEmpleado->AfterDelete = nullptr;
  tblEmpleado->Close();
}

void TdmEditEmpleados::OpenEmployee(std::optional<qint32> empNo, quint8 mode,
                                    Dataset* sourceDataSet) {
  SourceDataSet = sourceDataSet;
  EmpNo = empNo;
  tblEmpleado->Close();
  // A null number selects no row, so the dataset opens empty.
  tblEmpleado->SetParam(0, empNo ? QVariant(*empNo) : QVariant());
  tblEmpleado->Open();
  switch (mode) {
    case kModeInsert:
      tblEmpleado->Insert();
      break;
    case kModeEdit:
      if (empNo) tblEmpleado->Edit();
      break;
    case kModeDelete:
      if (empNo && !tblEmpleado->IsEmpty()) tblEmpleado->Delete();
      break;
    default:
      break;
  }
}

void TdmEditEmpleados::PostEmployee() {
  tblEmpleado->Post();
}

void TdmEditEmpleados::CancelEmployee() {
  tblEmpleado->Cancel();
}

void TdmEditEmpleados::SettleSourceAfterWrite(Dataset& dataSet) {
  Transaction* sourceTransaction = SourceDataSet ? SourceDataSet->GetTransaction() : nullptr;
  if (sourceTransaction && sourceTransaction->InTransaction()) {
    sourceTransaction->RollbackRetaining();
  }
  Transaction* own = dataSet.GetTransaction() ? dataSet.GetTransaction() : trEmpleado;
  own->CommitRetaining();
  if (SourceDataSet && SourceDataSet->Active()) SourceDataSet->Refresh();
}

void TdmEditEmpleados::tblEmpleadoAfterPost(Dataset& dataSet) {
  SettleSourceAfterWrite(dataSet);
  if (SourceDataSet && SourceDataSet->Active() && EmpNo) {
    SourceDataSet->Locate(QStringLiteral("EMPNO"), *EmpNo);
  }
}

void TdmEditEmpleados::tblEmpleadoAfterDelete(Dataset& dataSet) {
  SettleSourceAfterWrite(dataSet);
}
