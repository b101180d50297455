#include "modules/udmEmpleados.h"

#include "data/DataModuleSetup.h"

TdmEmpleados::TdmEmpleados(QObject* parent)
    : QObject(parent), tblEmpleados(new TableDataset(this)), trEmpleados(new Transaction(this)) {
  setObjectName(QStringLiteral("dmEmpleados"));
  tblEmpleados->setObjectName(QStringLiteral("tblEmpleados"));
  trEmpleados->setObjectName(QStringLiteral("trEmpleados"));
  SetupTransaction(*trEmpleados);
  SetupDataset(*tblEmpleados, *trEmpleados);
  tblEmpleados->SetTableName(QStringLiteral("EMPLOYEE"));
  tblEmpleados->SetFieldNames({"EMPNO", "LASTNAME", "FIRSTNAME", "PHONEEXT", "HIREDATE", "SALARY"});
  tblEmpleados->AfterPost = [this](Dataset& dataSet) { tblEmpleadosAfterPost(dataSet); };
  tblEmpleados->AfterDelete = [this](Dataset& dataSet) { tblEmpleadosAfterDelete(dataSet); };
}

TdmEmpleados::~TdmEmpleados() {
  // The handlers reach this object; no event may arrive while the members go.
  tblEmpleados->AfterPost = nullptr;
  tblEmpleados->AfterDelete = nullptr;
  tblEmpleados->Close();
}

void TdmEmpleados::OpenDataSet() {
  tblEmpleados->Open();
}

Dataset* TdmEmpleados::GetDataSet() const {
  return tblEmpleados;
}

QVariant TdmEmpleados::GetKeyFieldName() const {
  return QStringLiteral("EMPNO");
}

QString TdmEmpleados::GetRecordModuleName() const {
  return QStringLiteral("Ficha_Empleado");
}

void TdmEmpleados::tblEmpleadosAfterPost(Dataset& dataSet) {
  CommitDatasetRetaining(dataSet);
}

void TdmEmpleados::tblEmpleadosAfterDelete(Dataset& dataSet) {
  CommitDatasetRetaining(dataSet);
}
