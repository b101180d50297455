#pragma once
// Private to the data layer: a dataset's field objects, in the order the dataset shows them.
// Only this class makes the set anew: a field object survives a reopen under the same name,
// because controls may hold it.

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class FieldImpl;

class FieldSet {
 public:
  FieldSet();
  ~FieldSet();
  FieldSet(const FieldSet&) = delete;
  FieldSet& operator=(const FieldSet&) = delete;

  int Count() const { return static_cast<int>(fields_.size()); }
  FieldImpl* At(int index) const { return fields_[static_cast<size_t>(index)].get(); }
  // By name, in any case; nullptr when there is none.
  FieldImpl* Find(const QString& name) const;
  const std::vector<std::unique_ptr<FieldImpl>>& All() const { return fields_; }

  // The fields for these names, in their order: the object a name had before, or one made
  // for it.
  void Rebuild(const QStringList& names,
               const std::function<std::unique_ptr<FieldImpl>(const QString&)>& make);

 private:
  std::vector<std::unique_ptr<FieldImpl>> fields_;
};
