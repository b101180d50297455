/*
 * Looks fields up by name in any case, and rebuilds the list by moving surviving objects, so their
 * addresses stay valid.
 */
#include "toolkit/db/FieldSet_p.h"

#include "toolkit/db/FieldImpl_p.h"

FieldSet::FieldSet() = default;

FieldSet::~FieldSet() = default;

FieldImpl* FieldSet::Find(const QString& name) const {
  for (const auto& f : fields_)
    if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0) return f.get();
  return nullptr;
}

void FieldSet::Rebuild(const QStringList& names,
                       const std::function<std::unique_ptr<FieldImpl>(const QString&)>& make) {
  std::vector<std::unique_ptr<FieldImpl>> next;
  for (const QString& n : names) {
    std::unique_ptr<FieldImpl> field;
    // A moved-out slot is null and must be skipped; a name listed twice therefore gets a new
    // object the second time.
    for (auto& old : fields_)
      if (old && old->FieldName().compare(n, Qt::CaseInsensitive) == 0) field = std::move(old);
    if (!field) field = make(n);
    next.push_back(std::move(field));
  }
  fields_ = std::move(next);
}
