/*
 * Points the dataset at EMPLOYEE and lists its columns. The key column and the name of the record
 * module come from the shared record protocol, so browser and record module agree on them.
 */
#include "modules/udmEmpleados.h"

#include "modules/RecordProtocol.h"

TdmEmpleados::TdmEmpleados(QObject* parent)
    : TDataModuleOf({"dmEmpleados", "tblEmpleados", "trEmpleados"}, parent) {
  tblEmpleados()->SetTableName(QStringLiteral("EMPLOYEE"));
  tblEmpleados()->SetFieldNames(
      {"EMPNO", "LASTNAME", "FIRSTNAME", "PHONEEXT", "HIREDATE", "SALARY"});
}

QVariant TdmEmpleados::GetKeyFieldName() const {
  return employee_record::KeyColumn();
}

QString TdmEmpleados::GetRecordModuleName() const {
  return employee_record::RecordModuleAskedAs();
}
