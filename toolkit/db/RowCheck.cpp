#include "toolkit/db/RowCheck_p.h"

#include <algorithm>
#include <cstring>

#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Dataset.h"
#include "toolkit/db/Transaction.h"
#include "toolkit/db/WriteStatements_p.h"

namespace {

// Compares what the engine stored in two columns of the same kind.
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

// One column of a message into a row of the dataset's layout (a blob by its id).
void CopyColumn(const fb::Column& from, const char* message, const fb::Column& to, char* row) {
  if (from.sqlType == to.sqlType && from.length == to.length && from.scale == to.scale) {
    std::memcpy(row + to.offset, message + from.offset, to.length);
    to.SetNull(row, from.IsNull(message));
  } else if (!from.IsBlob() && !to.IsBlob()) {
    fb::Encode(to, row, fb::Decode(from, message), to.name);
  }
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
// the one that keeps it for the write (Keep). Release lets it go at once, reporting a failure;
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

// One column of the locked row set against the row as read and the edit.
struct ColumnVersions {
  const fb::Column& their;
  const fb::Column& mine;
  bool edited;  // this user changed it (worked out before asking, while the row is as read)
};

// What one comparison of the locked row found.
struct Comparison {
  RowConflict conflict;            // columns changed on both sides (deleting: changed at all)
  QList<RowConflictField> merged;  // columns only the other user changed
  std::vector<ColumnVersions> columns;
};

class RowComparer {
 public:
  RowComparer(DatasetCore& d, const fb::Layout& out, const char* theirs, bool deleting)
      : d_(d),
        out_(out),
        theirs_(theirs),
        deleting_(deleting),
        slot_(*d.rows.SlotOf(d.Current())),
        start_(d.rows.Row(slot_)) {}

  Comparison Compare() {
    Comparison found;
    found.conflict.deleting = deleting_;
    for (const fb::Column& their : out_.columns) {
      const int column = d_.ColumnIndex(their.name);
      if (column < 0 || d_.settings.InternalColumns().contains(their.name)) continue;
      const fb::Column& mine = d_.Layout().columns[static_cast<size_t>(column)];
      if (their.IsBlob() != mine.IsBlob()) continue;
      found.columns.push_back({their, mine, !deleting_ && EditChanged(mine, column)});
      if (mine.IsBlob())
        CompareBlob(their, mine, column, found);
      else
        CompareValue(their, mine, column, found);
    }
    return found;
  }

  // The edit takes the stored value of every column this user did not change, and the stored
  // row becomes the row as it is now: what the next comparison or the write starts from.
  void Adopt(const Comparison& found) {
    if (!deleting_) {
      char* edit = d_.edit.Data();
      for (const ColumnVersions& c : found.columns)
        if (!c.edited) CopyColumn(c.their, theirs_, c.mine, edit);
    }
    d_.StoreRefreshedRow(out_, theirs_);
  }

 private:
  bool EditChanged(const fb::Column& mine, int column) const {
    if (mine.IsBlob()) return d_.blobs.Pending(column) != nullptr;
    return !SameValue(mine, d_.edit.Data(), mine, start_);
  }

  void CompareValue(const fb::Column& their, const fb::Column& mine, int column,
                    Comparison& found) {
    if (SameValue(their, theirs_, mine, start_)) return;
    const RowConflictField field{mine.name, fb::Decode(their, theirs_), d_.OldValue(column)};
    if (deleting_)
      found.conflict.fields.append(field);
    else if (!EditChanged(mine, column))
      found.merged.append(field);
    else if (!SameValue(their, theirs_, mine, d_.edit.Data()))
      found.conflict.fields.append(field);
    // else both made the same change
  }

  void CompareBlob(const fb::Column& their, const fb::Column& mine, int column, Comparison& found) {
    // What this dataset last wrote (an empty content for null), or the blob it read.
    const QByteArray* posted = d_.blobs.Posted(slot_, column);
    const bool theirNull = their.IsNull(theirs_);
    const bool startNull = !posted && mine.IsNull(start_);
    if (!posted && (theirNull || startNull)) {
      if (theirNull == startNull) return;
    } else if (!posted && SameBlobId(their, theirs_, mine, start_)) {
      return;
    }
    const QVariant theirContent = theirNull ? QVariant() : QVariant(Read(their, theirs_));
    const QVariant startContent = posted      ? QVariant(*posted)
                                  : startNull ? QVariant()
                                              : QVariant(Read(mine, start_));
    const bool nullChanged = !posted && theirNull != startNull;
    if (!nullChanged && theirContent.toByteArray() == startContent.toByteArray()) return;
    const RowConflictField field{mine.name, theirContent, startContent};
    const QVariant* pending = deleting_ ? nullptr : d_.blobs.Pending(column);
    if (deleting_)
      found.conflict.fields.append(field);
    else if (!pending)
      found.merged.append(field);
    else if (!SameContent(*pending, theirContent))
      found.conflict.fields.append(field);
  }

  static bool SameContent(const QVariant& a, const QVariant& b) {
    const bool nullA = !a.isValid();
    const bool nullB = !b.isValid();
    if (nullA || nullB) return nullA == nullB;
    return a.toByteArray() == b.toByteArray();
  }

  QByteArray Read(const fb::Column& column, const char* row) const {
    return fb::ReadBlob(d_.Attachment(), d_.TransactionHandle(), fb::BlobId(column, row));
  }

  DatasetCore& d_;
  const fb::Layout& out_;
  const char* theirs_;
  bool deleting_;
  uint32_t slot_;
  const char* start_;
};

}  // namespace

QList<RowConflictField> CheckRowBeforeWrite(Dataset& dataset, DatasetCore& d, WriteStatement* check,
                                            bool deleting) {
  if (!check || !*check) return {};
  if (!d.rows.SlotOf(d.Current())) return {};
  const fb::Layout& out = check->prepared->Output();
  std::vector<char> theirs(out.length);
  QList<RowConflictField> kept;
  // Each round locks, compares and either keeps the lock for the write or lets it go before
  // asking; an answer to write all the same starts the next round from the values asked about.
  for (;;) {
    // A row held by another transaction raises the lock conflict here, before anything changed.
    if (!ReadLocked(d, *check, theirs.data()))
      throw DatabaseError(deleting
                              ? QStringLiteral("Otro usuario ya ha borrado este registro. Vuelva "
                                               "a leer los datos para ver los que quedan")
                              : QStringLiteral("Otro usuario ha borrado este registro mientras "
                                               "usted lo editaba: no se puede guardar. Sus "
                                               "cambios siguen en pantalla"));
    RowLockGuard lock(dataset);
    RowComparer comparer(d, out, theirs.data(), deleting);
    const Comparison found = comparer.Compare();
    for (const RowConflictField& field : found.merged)
      if (std::none_of(kept.begin(), kept.end(),
                       [&](const RowConflictField& k) { return k.name == field.name; }))
        kept.append(field);
    if (found.conflict.fields.isEmpty()) {
      if (!found.merged.isEmpty()) comparer.Adopt(found);
      lock.Keep();  // locked until the commit that follows the write
      return kept;
    }

    // Nobody waits on a person: the row lock goes before the question.
    lock.Release();
    if (!dataset.OnRowConflict)
      throw DatabaseError(QStringLiteral(
          "Otro usuario ha cambiado este registro mientras usted lo editaba: no se ha guardado"));
    const ConflictChoice choice = dataset.OnRowConflict(dataset, found.conflict);
    if (choice == ConflictChoice::Overwrite) {
      comparer.Adopt(found);  // the values the user saw are what the write replaces
      continue;
    }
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
}

std::vector<int> EditedColumns(const DatasetCore& d) {
  std::vector<int> edited;
  const auto slot = d.rows.SlotOf(d.Current());
  const char* stored = slot ? d.rows.Row(*slot) : nullptr;
  const char* edit = d.edit.Data();
  for (size_t i = 0; i < d.Layout().columns.size(); ++i) {
    const fb::Column& c = d.Layout().columns[i];
    if (d.settings.InternalColumns().contains(c.name)) continue;
    const int column = static_cast<int>(i);
    const bool changed =
        c.IsBlob() ? d.blobs.Pending(column) != nullptr : !stored || !SameValue(c, edit, c, stored);
    if (changed) edited.push_back(column);
  }
  return edited;
}

std::vector<int> Dataset::EditedColumns() const {
  return ::EditedColumns(*core_);
}
