// Connecting again after the connection was lost, with the open datasets put back as they were:
// each on its row found again by its key, a pending edit or insertion with what the user typed.
//
// A row identifier (RDB$DB_KEY) names a row only in the connection that read it, and rows may
// have come and gone meanwhile: nothing is put back by row number or by the old identifier.

#include <QPointer>
#include <QVariant>
#include <algorithm>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <vector>

#include "toolkit/db/Database.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/DatabaseImpl_p.h"
#include "toolkit/db/Dataset.h"
#include "toolkit/db/DatasetAction_p.h"
#include "toolkit/db/DatasetCore_p.h"
#include "toolkit/db/TransactionImpl_p.h"

namespace {

// The public dataset actions running on this thread, and whether the outermost one is being
// run again after connecting anew.
thread_local int actionDepth = 0;
thread_local bool retrying = false;

// Rows read before the row found again, as a refresh reads them.
constexpr int kRowsBefore = 64;
constexpr int kScanBatch = 256;

// An open dataset as the user left it.
struct KeptDataset {
  QPointer<Dataset> dataset;
  DatasetState state = DatasetState::Browse;
  int row = -1;
  bool modified = false;
  std::vector<QString> columns;  // the layout the messages below were read with
  unsigned length = 0;
  // The current row as read (for an insertion, the row it stood before); empty: none.
  std::vector<char> asRead;
  std::vector<char> typed;        // the record being edited or inserted
  std::map<int, QVariant> blobs;  // blob contents set while editing
  // The contents of the row's blobs as read, where known: the old connection's blob ids
  // cannot be read through the new one.
  std::map<int, QByteArray> blobsAsRead;
};

// Each dataset an action of this thread used, as it stood before its first action since the
// outermost one began: a failed action may have let go of its rows before the loss showed, and
// the retry puts the dataset back as the action found it. Only a retry reads them.
thread_local std::vector<KeptDataset> actionSnapshots;
thread_local bool fromSnapshots = false;

bool SameLayout(const KeptDataset& kept, const fb::Layout& layout) {
  if (kept.length != layout.length || kept.columns.size() != layout.columns.size()) return false;
  for (size_t i = 0; i < layout.columns.size(); ++i)
    if (kept.columns[i] != layout.columns[i].name) return false;
  return true;
}

void CopyColumn(const fb::Column& c, const char* from, char* to) {
  std::memcpy(to + c.offset, from + c.offset, c.length);
  c.SetNull(to, c.IsNull(from));
}

// The blob contents of the row at slot that this dataset holds: written or read by it.
std::map<int, QByteArray> BlobsAsRead(const DatasetCore& d, uint32_t slot) {
  std::map<int, QByteArray> known;
  for (size_t i = 0; i < d.Layout().columns.size(); ++i) {
    const int column = static_cast<int>(i);
    const QByteArray* content = d.blobs.Posted(slot, column);
    if (!content) content = d.blobs.Cached(slot, column);
    if (content) known[column] = *content;
  }
  return known;
}

}  // namespace

// The data layer's own way into a dataset's state while it is put back.
struct DatasetRevival {
  static KeptDataset Keep(Dataset& dataset);
  // The dataset as the failed action found it, when a retry asks; else as it stands.
  static KeptDataset KeepForRetry(Dataset& dataset);
  static void PutBack(const KeptDataset& kept);
  static Database* DatabaseOf(Dataset& dataset) { return dataset.core_->database.data(); }

 private:
  // Where the kept row stands in the rows read again: found (true), or where it would be.
  static bool FindAgain(DatasetCore& d, const KeptDataset& kept, int& at);
};

KeptDataset DatasetRevival::Keep(Dataset& dataset) {
  DatasetCore& d = *dataset.core_;
  KeptDataset kept;
  kept.dataset = &dataset;
  kept.state = d.record.State();
  kept.row = d.Current();
  kept.modified = d.record.Modified();
  kept.length = d.Layout().length;
  for (const fb::Column& c : d.Layout().columns) kept.columns.push_back(c.name);
  // An insertion stands before the row that follows it.
  const int anchor = d.record.Inserting() ? d.Current() + 1 : d.Current();
  std::optional<uint32_t> slot = anchor >= 0 ? d.rows.SlotOf(anchor) : std::nullopt;
  if (!slot && d.record.Inserting() && d.Current() > 0) slot = d.rows.SlotOf(d.Current() - 1);
  if (slot) {
    const char* row = d.rows.Row(*slot);
    kept.asRead.assign(row, row + d.Layout().length);
  } else if (d.position.CurrentLetGo()) {
    kept.asRead = d.letGoRow;  // the current row, let go with the rows around it
    kept.row = kRowsBefore;
  }
  if (d.Editing()) {
    const char* typed = d.edit.Data();
    kept.typed.assign(typed, typed + d.Layout().length);
    kept.blobs = d.blobs.AllPending();
    if (d.record.State() == DatasetState::Edit && d.Current() >= 0)
      if (const std::optional<uint32_t> current = d.rows.SlotOf(d.Current()); current.has_value())
        kept.blobsAsRead = BlobsAsRead(d, current.value());
  }
  return kept;
}

KeptDataset DatasetRevival::KeepForRetry(Dataset& dataset) {
  if (fromSnapshots)
    for (const KeptDataset& snapshot : actionSnapshots)
      if (snapshot.dataset == &dataset) return snapshot;
  return Keep(dataset);
}

bool DatasetRevival::FindAgain(DatasetCore& d, const KeptDataset& kept, int& at) {
  std::vector<int> keys;
  for (const QString& k : d.settings.KeyColumns())
    if (d.ColumnIndex(k) >= 0) keys.push_back(d.ColumnIndex(k));
  auto same = [&](int row) {
    const char* held = d.RowBuffer(row);
    if (!held || keys.empty()) return false;
    for (int k : keys)
      if (!fb::SameValue(d.Layout().columns[static_cast<size_t>(k)], held, kept.asRead.data()))
        return false;
    return true;
  };
  if (d.Keyed()) {
    // Read around it by its key: the row itself, or the next one when it is gone.
    d.AnchorAt(kept.asRead.data(), qMin(qMax(kept.row, 0), kRowsBefore));
    d.position.Anchored(d.RowCount());
    at = qMax(d.Current(), 0);
    return same(d.Current());
  }
  // In sequence, as the rows come.
  for (int scanned = 0;; ++scanned) {
    if (scanned >= d.RowCount()) {
      if (!d.ahead.IsOpen() || d.FetchRows(kScanBatch, false) == 0) break;
    }
    if (scanned < d.RowCount() && same(scanned)) {
      d.position.Refound(scanned, d.RowCount());
      at = scanned;
      return true;
    }
  }
  at = qMin(qMax(kept.row, 0), d.RowCount());
  if (d.RowCount() > 0) d.position.Refound(qMin(at, d.RowCount() - 1), d.RowCount());
  return false;
}

void DatasetRevival::PutBack(const KeptDataset& kept) {
  Dataset* dataset = kept.dataset.data();
  if (!dataset) return;
  dataset->Open();
  DatasetCore& d = *dataset->core_;
  const bool sameLayout = SameLayout(kept, d.Layout());
  int at = 0;
  bool found = false;
  if (sameLayout && !kept.asRead.empty()) {
    found = FindAgain(d, kept, at);
    d.Notify(DataEvent::DataSetChange);
  }
  if (!sameLayout || kept.state == DatasetState::Browse) return;

  if (kept.state == DatasetState::Edit && !kept.asRead.empty()) {
    // The row as this user read it stays the one a save compares with, so that a change by
    // another user meanwhile still brings the question. Its identifier is the new
    // connection's. A blob takes its new id (an old one may no longer name anything) with
    // its content as read; a blob read as null stays null.
    std::vector<char> asRead = kept.asRead;
    if (found) {
      const uint32_t slot = *d.rows.SlotOf(at);
      const char* fresh = d.rows.Row(slot);
      for (const fb::Column& c : d.Layout().columns)
        if ((c.IsBlob() && !c.IsNull(kept.asRead.data())) ||
            d.settings.InternalColumns().contains(c.name))
          CopyColumn(c, fresh, asRead.data());
      d.rows.Write(slot, asRead.data());
      for (const auto& [column, content] : kept.blobsAsRead)
        d.blobs.KeepAsRead(slot, column, content);
    } else {
      // Gone: it comes back on its own, with no identifier, so that a save finds nothing to
      // write to and says the row was deleted, the typed values kept.
      // Its blob ids are the old connection's too: none is read through the new one.
      for (const fb::Column& c : d.Layout().columns)
        if (c.IsBlob() || d.settings.InternalColumns().contains(c.name))
          c.SetNull(asRead.data(), true);
      d.rows.InsertAt(at, asRead.data());
      d.Notify(DataEvent::RowInserted, nullptr, at);
    }
    d.AnnounceMove(d.position.To(at));
    dataset->Edit();
    char* edit = d.edit.Data();
    for (const fb::Column& c : d.Layout().columns)
      if (!c.IsBlob() && !d.settings.InternalColumns().contains(c.name) &&
          !fb::SameValue(c, kept.typed.data(), kept.asRead.data()))
        CopyColumn(c, kept.typed.data(), edit);
  } else {
    dataset->Insert();
    std::memcpy(d.edit.Data(), kept.typed.data(), kept.typed.size());
  }
  for (const auto& [column, content] : kept.blobs) d.blobs.SetPending(column, content);
  d.SetModified(kept.modified);
  d.Notify(DataEvent::RecordChange);
}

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
        if (d && d->Active()) kept.push_back(DatasetRevival::KeepForRetry(*d));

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
  // Each dataset on its own: one that cannot be put back does not keep the others closed.
  std::exception_ptr failed;
  for (const KeptDataset& k : kept) {
    try {
      DatasetRevival::PutBack(k);
    } catch (...) {
      if (!failed) failed = std::current_exception();
    }
  }
  emit AttachmentOpened();
  if (failed) std::rethrow_exception(failed);
  return true;
}

DatasetAction::DatasetAction(Dataset& dataset) {
  if (actionDepth == 0) {
    actionSnapshots.clear();
    if (Database* database = DatasetRevival::DatabaseOf(dataset)) database->Revive();
  }
  if (dataset.Active() &&
      std::none_of(actionSnapshots.begin(), actionSnapshots.end(),
                   [&](const KeptDataset& kept) { return kept.dataset == &dataset; }))
    actionSnapshots.push_back(DatasetRevival::Keep(dataset));
  ++actionDepth;
}

DatasetAction::~DatasetAction() {
  --actionDepth;
}

RetryAfterLoss::RetryAfterLoss(Dataset& dataset) {
  Database* database = DatasetRevival::DatabaseOf(dataset);
  if (actionDepth != 0 || retrying || !database) throw;
  try {
    throw;
  } catch (const ServerNotAnswering&) {
    throw;  // closed here after a wait: the user hears of it, nothing is waited for again
  } catch (...) {
  }
  // Set while connecting: a dataset that fails to reopen does not try again on its own.
  retrying = true;
  fromSnapshots = true;
  bool revived = false;
  try {
    revived = database->Revive();
  } catch (...) {
    retrying = fromSnapshots = false;
    throw;
  }
  fromSnapshots = false;
  if (!revived) {
    retrying = false;
    throw;
  }
}

RetryAfterLoss::~RetryAfterLoss() {
  retrying = false;
}
