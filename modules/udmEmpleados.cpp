#include "modules/udmEmpleados.h"

TdmEmpleados::TdmEmpleados(QObject* parent)
    : TDataModuleOf({"dmEmpleados", "tblEmpleados", "trEmpleados"}, parent) {
  tblEmpleados()->SetTableName(QStringLiteral("EMPLOYEE"));
  tblEmpleados()->SetFieldNames(
      {"EMPNO", "LASTNAME", "FIRSTNAME", "PHONEEXT", "HIREDATE", "SALARY"});
}

QVariant TdmEmpleados::GetKeyFieldName() const {
  return QStringLiteral("EMPNO");
}

QString TdmEmpleados::GetRecordModuleName() const {
  return QStringLiteral("Ficha_Empleado");
}
