#include "toolkit/db/RowCheck_p.h"

#include <cstring>

#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Dataset.h"
#include "toolkit/db/Transaction.h"
#include "toolkit/db/WriteStatements_p.h"

namespace {

// Both columns hold the same kind; compares what the engine stored.
bool SameValue(const fb::Column& a, const char* rowA, const fb::Column& b, const char* rowB) {
  const bool nullA = a.IsNull(rowA);
  if (nullA || b.IsNull(rowB)) return nullA == b.IsNull(rowB);
  if (a.sqlType == b.sqlType && a.length == b.length && a.scale == b.scale &&
      a.sqlType != SQL_VARYING)
    return std::memcmp(rowA + a.offset, rowB + b.offset, a.length) == 0;
  return fb::Decode(a, rowA) == fb::Decode(b, rowB);
}

bool SameBlobId(const fb::Column& a, const char* rowA, const fb::Column& b, const char* rowB) {
  const ISC_QUAD x = fb::BlobId(a, rowA);
  const ISC_QUAD y = fb::BlobId(b, rowB);
  return x.gds_quad_high == y.gds_quad_high && x.gds_quad_low == y.gds_quad_low;
}

// Runs the check with its parameters bound from the row as read; false when there is no row.
bool ReadLocked(DatasetCore& d, WriteStatement& check, char* output) {
  Firebird::ITransaction* handle = d.TransactionHandle();
  fb::Prepared& prepared = *check.prepared;
  prepared.SetTransaction(handle);
  for (size_t i = 0; i < check.params.size(); ++i)
    d.BindColumn(prepared, static_cast<int>(i), check.params[i].column, true);
  return prepared.Execute(handle, output);
}

// The row lock the check took, let go when the write does not follow: on every way out but
// the ones that keep it for the write (Keep). Release lets it go at once, reporting a failure;
// the destructor does so quietly on an unforeseen way out (an error while comparing).
class RowLockGuard {
 public:
  explicit RowLockGuard(Dataset& dataset) : dataset_(dataset) {}
  ~RowLockGuard() {
    if (!held_) return;
    try {
      Release();
    } catch (...) {
      // The error that ends the check is the one to report.
    }
  }
  RowLockGuard(const RowLockGuard&) = delete;
  RowLockGuard& operator=(const RowLockGuard&) = delete;

  void Keep() { held_ = false; }
  void Release() {
    held_ = false;
    if (Transaction* transaction = dataset_.GetTransaction()) transaction->RollbackRetaining();
  }

 private:
  Dataset& dataset_;
  bool held_ = true;
};

}  // namespace

void CheckRowBeforeWrite(Dataset& dataset, DatasetCore& d, WriteStatement* check, bool deleting) {
  if (!check || !*check) return;
  const auto slot = d.rows.SlotOf(d.Current());
  if (!slot) return;
  const fb::Layout& out = check->prepared->Output();
  std::vector<char> theirs(out.length);
  // A row held by another transaction raises the lock conflict here, before anything changed.
  if (!ReadLocked(d, *check, theirs.data()))
    throw DatabaseError(
        deleting ? QStringLiteral("Otro usuario ya ha borrado este registro. Vuelva a leer los "
                                  "datos para ver los que quedan")
                 : QStringLiteral("Otro usuario ha borrado este registro mientras usted lo "
                                  "editaba: no se puede guardar. Sus cambios siguen en pantalla"));
  RowLockGuard lock(dataset);

  Firebird::IAttachment* attachment = d.Attachment();
  Firebird::ITransaction* handle = d.TransactionHandle();
  const char* start = d.rows.Row(*slot);
  RowConflict conflict;
  conflict.deleting = deleting;
  for (const fb::Column& their : out.columns) {
    const int column = d.ColumnIndex(their.name);
    if (column < 0 || d.internalColumns.contains(their.name)) continue;
    const fb::Column& mine = d.layout.columns[static_cast<size_t>(column)];
    if (their.IsBlob() != mine.IsBlob()) continue;
    if (!mine.IsBlob()) {
      if (!SameValue(their, theirs.data(), mine, start))
        conflict.fields.append({mine.name, fb::Decode(their, theirs.data()), d.OldValue(column)});
      continue;
    }
    // What this dataset last wrote, or the blob it read.
    const QByteArray* posted = d.blobs.Posted(*slot, column);
    const bool written = posted != nullptr;
    const bool theirNull = their.IsNull(theirs.data());
    if (!written && (theirNull || mine.IsNull(start))) {
      if (theirNull != mine.IsNull(start))
        conflict.fields.append(
            {mine.name,
             theirNull
                 ? QVariant()
                 : QVariant(fb::ReadBlob(attachment, handle, fb::BlobId(their, theirs.data()))),
             theirNull ? QVariant(fb::ReadBlob(attachment, handle, fb::BlobId(mine, start)))
                       : QVariant()});
      continue;
    }
    if (!written && SameBlobId(their, theirs.data(), mine, start)) continue;
    const QByteArray theirContent =
        theirNull ? QByteArray()
                  : fb::ReadBlob(attachment, handle, fb::BlobId(their, theirs.data()));
    const QByteArray startContent =
        written ? *posted : fb::ReadBlob(attachment, handle, fb::BlobId(mine, start));
    if (theirContent != startContent)
      conflict.fields.append(
          {mine.name, theirNull ? QVariant() : QVariant(theirContent), QVariant(startContent)});
  }
  if (conflict.fields.isEmpty()) {
    lock.Keep();  // unchanged, and now locked until the commit
    return;
  }

  ConflictChoice choice = ConflictChoice::KeepEditing;
  std::exception_ptr asking;
  if (dataset.OnRowConflict) {
    try {
      choice = dataset.OnRowConflict(dataset, conflict);
    } catch (...) {
      asking = std::current_exception();
    }
  }
  if (!asking && dataset.OnRowConflict && choice == ConflictChoice::Overwrite) {
    lock.Keep();
    return;
  }

  // Nothing is written: the row lock goes at once, so the other user is not held up.
  lock.Release();
  if (asking) std::rethrow_exception(asking);
  if (!dataset.OnRowConflict)
    throw DatabaseError(QStringLiteral(
        "Otro usuario ha cambiado este registro mientras usted lo editaba: no se ha guardado"));
  if (choice == ConflictChoice::Discard) {
    // The other user's row becomes the one shown; this user's changes go.
    d.StoreRefreshedRow(out, theirs.data());
    if (dataset.State() == DatasetState::Edit)
      dataset.Cancel();
    else
      d.Notify(DataEvent::RecordChange);
  }
  throw SilentAbort();
}
