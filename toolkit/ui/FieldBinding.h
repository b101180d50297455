#pragma once
// What every data-aware control of one field has: the data source and the field it is bound
// to. A base of the control, beside its Qt widget class; owns its data link, not the data
// source nor the dataset.

#include <QString>

#include "toolkit/ui/FieldDataLink.h"

class FieldBinding {
 public:
  FieldBinding(const FieldBinding&) = delete;
  FieldBinding& operator=(const FieldBinding&) = delete;

  DataSource* GetDataSource() const { return link_.GetDataSource(); }
  void SetDataSource(DataSource* source);
  QString DataField() const { return link_.FieldName(); }
  void SetDataField(const QString& name);
  Field* GetField() const { return link_.GetField(); }  // nullptr when inactive or not found

 protected:
  FieldBinding() = default;
  virtual ~FieldBinding() = default;

  // The source or the field name changed: the control shows the bound field afresh.
  virtual void FieldRebound() = 0;

  FieldDataLink link_;
};
