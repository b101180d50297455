#pragma once
// A data link bound to one field of the data source's dataset, by name. Owned by the control
// it serves; owns nothing. Maps the dataset's events onto the control's hooks.

#include <QString>
#include <functional>

#include "toolkit/ui/DataSource.h"

class FieldDataLink final : public DataLink {
 public:
  // The dataset opened, closed or was replaced: the field must be looked up again.
  std::function<void()> onActiveChange;
  // The dataset's state moved (browse, edit, insert).
  std::function<void()> onStateChange;
  // The shown value may be stale (another row, the record re-read, the field set).
  std::function<void()> onDataChange;
  // A post is under way: write the pending value into the record now (errors refuse the post).
  std::function<void()> onUpdateRecord;

  QString FieldName() const { return fieldName_; }
  void SetFieldName(const QString& name) { fieldName_ = name; }

  // The bound field of the open dataset; nullptr when inactive or not found.
  Field* GetField() const;
  DatasetState State() const;
  bool Editing() const;
  // Asks the data source to start an edit; true when the record can now be changed.
  bool Edit();

  void OnDataEvent(const DataEventArgs& args) override;

 private:
  static void Call(const std::function<void()>& hook) {
    if (hook) hook();
  }
  QString fieldName_;
};
