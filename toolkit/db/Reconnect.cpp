// Connecting again after the connection was lost, with the open datasets put back as they were.

#include <QPointer>
#include <QVariant>
#include <optional>
#include <vector>

#include "toolkit/db/Database.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/DatabaseImpl_p.h"
#include "toolkit/db/Dataset.h"
#include "toolkit/db/Field.h"
#include "toolkit/db/TransactionImpl_p.h"

namespace {

// An open dataset as the user left it.
struct KeptDataset {
  QPointer<Dataset> dataset;
  DatasetState state;
  int row;
  // Every field's value while editing or inserting; nothing for a blob that only the lost
  // connection could read (the user did not change it).
  std::vector<std::optional<QVariant>> values;
};

KeptDataset Keep(Dataset* dataset) {
  KeptDataset kept{dataset, dataset->State(), dataset->RecNo(), {}};
  if (kept.state == DatasetState::Edit || kept.state == DatasetState::Insert)
    for (int i = 0; i < dataset->FieldCount(); ++i) {
      try {
        kept.values.emplace_back(dataset->Fields(i)->Value());
      } catch (const DatabaseError&) {
        kept.values.emplace_back();
      }
    }
  return kept;
}

void PutBack(const KeptDataset& kept) {
  Dataset* dataset = kept.dataset.data();
  if (!dataset) return;
  dataset->Open();
  if (kept.row > 0) dataset->MoveTo(kept.row);
  if (kept.state == DatasetState::Insert)
    dataset->Insert();
  else if (kept.state == DatasetState::Edit)
    dataset->Edit();
  else
    return;
  // Only what differs is set again, so a value the user did not touch stays as stored.
  for (int i = 0; i < dataset->FieldCount() && i < static_cast<int>(kept.values.size()); ++i) {
    Field* field = dataset->Fields(i);
    const std::optional<QVariant>& typed = kept.values[static_cast<size_t>(i)];
    if (typed && field->Value() != *typed) field->SetValue(*typed);
  }
}

}  // namespace

bool Database::Revive() {
  if (!Connected() || impl_->seenLosses == fb::ConnectionLosses()) return false;
  {
    fb::Status status;
    impl_->gate.Bind(impl_->attachment.get());
    impl_->gate.Run([&] { impl_->attachment->ping(&status); });  // a stopped server is timed
    if (!status.Failed()) {
      impl_->seenLosses = fb::ConnectionLosses();
      return false;
    }
  }
  // The new attachment first: while the server cannot be reached, everything stays as it is.
  fb::Ref<Firebird::IAttachment> fresh(AttachWithLogin());

  std::vector<KeptDataset> kept;
  const auto transactions = impl_->transactions;
  for (const QPointer<Transaction>& t : transactions)
    if (t)
      for (const QPointer<Dataset>& d : t->impl_->datasets)
        if (d && d->Active()) kept.push_back(Keep(d.data()));

  emit AttachmentClosing();
  impl_->transactions.clear();
  for (const QPointer<Transaction>& t : transactions)
    if (t) t->Abandon();
  impl_->ForgetAttachmentState();
  {
    fb::Status status;
    impl_->attachment->detach(&status);  // gone already: it only frees the handle
    if (!status.Failed()) impl_->attachment.release();
  }
  impl_->attachment.reset(fresh.release());
  impl_->seenLosses = fb::ConnectionLosses();
  for (const KeptDataset& k : kept) PutBack(k);
  emit AttachmentOpened();
  return true;
}
