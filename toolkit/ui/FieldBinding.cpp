/*
 * Stores each change in the link before calling FieldRebound, which therefore sees the new
 * binding.
 */
#include "toolkit/ui/FieldBinding.h"

void FieldBinding::SetDataSource(DataSource* source) {
  link_.SetDataSource(source);
  FieldRebound();
}

void FieldBinding::SetDataField(const QString& name) {
  link_.SetFieldName(name);
  FieldRebound();
}
