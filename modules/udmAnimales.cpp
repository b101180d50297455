/*
 * Points the dataset at ANIMALS and lists its columns, marking the BMP column as hidden.
 */
#include "modules/udmAnimales.h"

TdmAnimales::TdmAnimales(QObject* parent)
    : TDataModuleOf({"dmAnimales", "tblAnimales", "trAnimales"}, parent) {
  tblAnimales()->SetTableName(QStringLiteral("ANIMALS"));
  tblAnimales()->SetFieldNames({"NAME", "SIZ_", "WEIGHT", "AREA", "BMP"});
  tblAnimales()->SetHiddenFields({"BMP"});
}
