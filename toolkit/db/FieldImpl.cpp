/*
 * Reads go through the core to the current record, or to a given row for grids. Both setters first
 * turn their input into the column's canonical value and then meet in Store, which writes it and
 * tells listeners.
 */
#include "toolkit/db/FieldImpl_p.h"

#include "toolkit/db/DatasetCore_p.h"
#include "toolkit/db/ValueConversion_p.h"

Dataset& FieldImpl::DataSet() const {
  return core_.self;
}

bool FieldImpl::IsNull() const {
  const QVariant v = Value();
  return !v.isValid() || v.isNull();
}

QVariant FieldImpl::Value() const {
  if (!core_.record.Active() || core_.RecordRow() == -1) return {};
  return core_.ColumnValue(column_, core_.RecordRow());
}

QString FieldImpl::TextAt(int row) const {
  if (IsBlob()) {
    // A row without a buffer gives empty text; otherwise a fixed word stands in, so painting a
    // grid reads no blob content.
    if (!core_.RowBuffer(row)) return {};
    return type_ == FieldType::TextBlob ? QStringLiteral("(MEMO)") : QStringLiteral("(BLOB)");
  }
  return TextOf(type_, core_.ColumnValue(column_, row), octets_);
}

QString FieldImpl::DisplayText() const {
  return TextAt(core_.RecordRow());
}

QString FieldImpl::EditText() const {
  if (type_ == FieldType::BinaryBlob) return {};
  return TextOf(type_, Value(), octets_);
}

void FieldImpl::Store(const QVariant& canonical) {
  core_.CheckEditing(name_);
  // Taken before the write, because the comparison below needs the old value.
  const QVariant before = Value();
  const fb::Column& c = core_.Layout().columns[static_cast<size_t>(column_)];
  if (c.IsBlob())
    core_.blobs.SetPending(column_, canonical);
  else
    fb::Encode(c, core_.edit.Data(), canonical, name_);
  const bool wasModified = core_.record.Modified();
  core_.SetModified(true);
  // Storing 5 over 5 notifies the first time, while the record is unmodified, and not on a repeat.
  const bool same = before.isValid() == canonical.isValid() && before == canonical;
  // A value equal to the stored one still makes the record modified, and that is news too.
  if (!same || !wasModified) core_.Notify(DataEvent::FieldChange, this);
}

void FieldImpl::SetValue(const QVariant& value) {
  // Checked before converting, so a dataset not being edited is reported ahead of a bad value.
  core_.CheckEditing(name_);
  Store(CoerceValue(type_, size_, value, name_, octets_));
}

void FieldImpl::SetText(const QString& text) {
  core_.CheckEditing(name_);
  Store(ParseText(type_, size_, text, name_, octets_));
}
