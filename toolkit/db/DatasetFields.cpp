// A dataset's fields and columns: the names asked for, hidden, internal and key columns, the
// select's parameters, and the fields and row values by index or name.

#include "toolkit/db/Dataset.h"

#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/DatasetCore_p.h"
#include "toolkit/db/FieldImpl_p.h"

void Dataset::SetFieldNames(const QStringList& names) {
  if (Active())
    throw DatabaseError(QStringLiteral("No se pueden cambiar los campos de un conjunto abierto"));
  core_->settings.SetFieldNames(names);
}

// Each call replaces the last: a field already built and not named here becomes visible again,
// letter case ignored.
void Dataset::SetHiddenFields(const QStringList& names) {
  core_->settings.SetHiddenFields(names);
  for (const auto& f : core_->fields.All())
    f->SetVisible(!names.contains(f->FieldName(), Qt::CaseInsensitive));
}

int Dataset::FieldCount() const {
  return core_->fields.Count();
}

// Null for an index out of range, which DisplayText and RowValue turn into an empty result.
Field* Dataset::Fields(int index) const {
  if (index < 0 || index >= FieldCount()) return nullptr;
  return core_->fields.At(index);
}

Field* Dataset::FindField(const QString& name) const {
  return core_->fields.Find(name);
}

Field& Dataset::FieldByName(const QString& name) const {
  Field* f = FindField(name);
  if (!f) throw DatabaseError(QStringLiteral("No se encuentra el campo '%1'").arg(name));
  return *f;
}

// The cast relies on the fields all being FieldImpl; a null stays null through it, so the test can
// follow.
QString Dataset::DisplayText(int row, int fieldIndex) const {
  const auto* f = static_cast<const FieldImpl*>(Fields(fieldIndex));
  return f ? f->TextAt(row) : QString();
}

QVariant Dataset::RowValue(int row, int fieldIndex) const {
  const auto* f = static_cast<const FieldImpl*>(Fields(fieldIndex));
  // A field's index is not its column's, since internal columns are read without having a field:
  // the value is looked up by the field's own column.
  return f ? core_->ColumnValue(f->Column(), row) : QVariant();
}

QStringList Dataset::FieldNames() const {
  return core_->settings.FieldNames();
}

void Dataset::SetInternalColumns(const QStringList& columns) {
  core_->settings.SetInternalColumns(columns);
}

void Dataset::SetKeyColumns(const QStringList& columns) {
  core_->settings.SetKeyColumns(columns);
}

// The index counts from 0 among the select's own parameters. BindSelectParams binds these first
// and the filter's values after them, when the select is prepared, so a change here does not touch
// rows already read.
void Dataset::SetSelectParam(int index, const QVariant& value) {
  core_->settings.SetSelectParam(index, value);
}

int Dataset::ColumnIndex(const QString& name) const {
  return core_->ColumnIndex(name);
}
