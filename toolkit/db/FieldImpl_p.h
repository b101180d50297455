#pragma once
// Private to the data layer: the field object of one column of a dataset. Owned by the
// dataset's core; reads and writes the current record through it.

#include "toolkit/db/Field.h"

class DatasetCore;

class FieldImpl final : public Field {
 public:
  FieldImpl(DatasetCore& core, QString name) : core_(core), name_(std::move(name)) {}

  const QString& FieldName() const override { return name_; }
  FieldType DataType() const override { return type_; }
  int Size() const override { return size_; }
  int Index() const override { return index_; }
  bool Visible() const override { return visible_; }
  void SetVisible(bool visible) override { visible_ = visible; }
  Dataset& DataSet() const override;

  bool IsNull() const override;
  QVariant Value() const override;
  void SetValue(const QVariant& value) override;
  QString DisplayText() const override;
  QString EditText() const override;
  void SetText(const QString& text) override;

  // Set by the dataset each time it opens.
  void Bind(int index, int column, FieldType type, int size, bool octets) {
    index_ = index;
    column_ = column;
    type_ = type;
    size_ = size;
    octets_ = octets;
  }
  int Column() const { return column_; }
  QString TextAt(int row) const;

 private:
  void Store(const QVariant& canonical);

  DatasetCore& core_;
  QString name_;
  FieldType type_ = FieldType::String;
  int size_ = 0;
  bool octets_ = false;  // raw bytes (CHARACTER SET OCTETS)
  int index_ = 0;
  int column_ = -1;
  bool visible_ = true;
};
