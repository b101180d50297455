/*
 * Points the inherited dataset at COLORES and its two columns, key first.
 */
#include "tests/modules/added/udmColores.h"

TdmColores::TdmColores(QObject* parent)
    : TDataModuleOf({"dmColores", "tblColores", "trColores"}, parent) {
  tblColores()->SetTableName(QStringLiteral("COLORES"));
  tblColores()->SetFieldNames({"NOMBRE", "CODIGO"});
}
