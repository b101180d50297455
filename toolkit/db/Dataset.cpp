#include "toolkit/db/Dataset.h"

#include <cstring>

#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/DatabaseImpl.h"
#include "toolkit/db/DatasetImpl.h"
#include "toolkit/db/TransactionImpl.h"
#include "toolkit/db/ValueConversion.h"

namespace {

constexpr int kLocateBatch = 256;

// Restores a flag when a scope ends, also by an exception.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }

 private:
  bool& flag_;
};

// Whether a row's column holds exactly the probe (encoded into the same column layout).
bool RawEquals(const fb::Column& c, const char* row, const char* probe) {
  const bool rowNull = c.IsNull(row);
  if (rowNull || c.IsNull(probe)) return rowNull == c.IsNull(probe);
  const char* a = row + c.offset;
  const char* b = probe + c.offset;
  if (c.sqlType == SQL_VARYING) {
    unsigned short la = 0, lb = 0;
    std::memcpy(&la, a, 2);
    std::memcpy(&lb, b, 2);
    return la == lb && std::memcmp(a + 2, b + 2, la) == 0;
  }
  if (c.sqlType == SQL_DOUBLE || c.sqlType == SQL_D_FLOAT) {
    double x = 0, y = 0;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x == y;
  }
  if (c.sqlType == SQL_FLOAT) {
    float x = 0, y = 0;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x == y;
  }
  return std::memcmp(a, b, c.length) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------- Impl

Dataset::Impl::Impl(Dataset& owner) : self(owner) {}

Dataset::Impl::~Impl() = default;

int Dataset::Impl::StoredCount() const {
  return ordered ? static_cast<int>(order.size()) : static_cast<int>(store.Count());
}

std::optional<uint32_t> Dataset::Impl::SlotOf(int row) const {
  if (pendingInsert >= 0) {
    if (row == pendingInsert) return std::nullopt;
    if (row > pendingInsert) --row;
  }
  if (row < 0 || row >= StoredCount()) return std::nullopt;
  return ordered ? order[static_cast<size_t>(row)] : static_cast<uint32_t>(row);
}

const char* Dataset::Impl::RowBuffer(int row) const {
  if (row < 0 || row >= RowCount()) return nullptr;
  if (Editing() && row == current) return editBuffer.data();
  const auto slot = SlotOf(row);
  return slot ? store.Row(*slot) : nullptr;
}

const char* Dataset::Impl::RecordBuffer() const {
  if (state == DatasetState::Inactive) return nullptr;
  return RowBuffer(current);
}

void Dataset::Impl::EnsureOrdered() {
  if (ordered) return;
  order.resize(store.Count());
  for (uint32_t i = 0; i < store.Count(); ++i) order[i] = i;
  ordered = true;
}

int Dataset::Impl::FetchRows(int maxRows, bool notify) {
  if (!cursor || maxRows <= 0) return 0;
  const int before = RowCount();
  int fetched = 0;
  fb::Status status;
  while (fetched < maxRows) {
    const uint32_t slot = store.Append();
    const int result = cursor->fetchNext(&status, store.Row(slot));
    if (status.Failed()) {
      store.DropLast();
      status.Check();
    }
    if (result != Firebird::IStatus::RESULT_OK) {
      store.DropLast();
      CloseCursor();
      break;
    }
    if (ordered) order.push_back(slot);
    ++fetched;
  }
  if (fetched > 0 && notify) Notify(DataEvent::RowsFetched, nullptr, before, fetched);
  return fetched;
}

void Dataset::Impl::FetchAll(bool notify) {
  while (cursor) FetchRows(4096, notify);
}

void Dataset::Impl::CloseCursor() noexcept {
  if (!cursor) return;
  fb::Status status;
  cursor->close(&status);
  if (!status.Failed()) cursor.release();
  cursor.reset();
}

Firebird::IAttachment* Dataset::Impl::Attachment() {
  if (!database) throw DatabaseError(QStringLiteral("El conjunto de datos no tiene base de datos"));
  return database->impl().Attachment(*database);
}

Firebird::ITransaction* Dataset::Impl::TransactionHandle() {
  if (!transaction)
    throw DatabaseError(QStringLiteral("El conjunto de datos no tiene transacción"));
  if (!transaction->DefaultDatabase()) transaction->SetDefaultDatabase(database.data());
  return transaction->impl().Handle(*transaction);
}

int Dataset::Impl::ColumnIndex(const QString& name) const {
  return layout.IndexOf(name);
}

QByteArray Dataset::Impl::BlobContent(int column, int row) const {
  auto* me = const_cast<Impl*>(this);
  if (Editing() && row == current) {
    const auto pending = pendingBlobs.find(column);
    if (pending != pendingBlobs.end()) return pending->second.toByteArray();
  }
  const char* buffer = RowBuffer(row);
  if (!buffer) return {};
  const fb::Column& c = layout.columns[static_cast<size_t>(column)];
  // A row being inserted has no stored blob yet.
  if (Editing() && row == current && state == DatasetState::Insert) return {};
  const auto slot = SlotOf(row);
  if (slot) {
    const auto posted = postedBlobs.find(*slot);
    if (posted != postedBlobs.end()) {
      const auto it = posted->second.find(column);
      if (it != posted->second.end()) return it->second;
    }
  }
  if (c.IsNull(buffer)) return {};
  const bool cacheable = slot && row == current;
  if (cacheable && blobCacheSlot == *slot) {
    const auto it = blobCache.find(column);
    if (it != blobCache.end()) return it->second;
  }
  QByteArray content =
      fb::ReadBlob(me->Attachment(), me->TransactionHandle(), fb::BlobId(c, buffer));
  if (cacheable) {
    if (me->blobCacheSlot != *slot) {
      me->blobCache.clear();
      me->blobCacheSlot = *slot;
    }
    me->blobCache[column] = content;
  }
  return content;
}

QVariant Dataset::Impl::ColumnValue(int column, int row) const {
  if (column < 0 || state == DatasetState::Inactive) return {};
  const char* buffer = RowBuffer(row);
  if (!buffer) return {};
  const fb::Column& c = layout.columns[static_cast<size_t>(column)];
  if (c.IsBlob()) {
    if (Editing() && row == current) {
      const auto pending = pendingBlobs.find(column);
      if (pending != pendingBlobs.end()) return pending->second;
    }
    const QByteArray content = BlobContent(column, row);
    if (content.isNull() && c.IsNull(buffer)) return {};
    return content.isNull() ? QByteArray("") : content;
  }
  return fb::Decode(c, buffer);
}

QVariant Dataset::Impl::OldValue(int column) const {
  if (state == DatasetState::Insert || current < 0) return {};
  const auto slot = SlotOf(current);
  if (!slot) return {};
  const fb::Column& c = layout.columns[static_cast<size_t>(column)];
  if (c.IsBlob()) return {};
  return fb::Decode(c, store.Row(*slot));
}

void Dataset::Impl::BindColumn(fb::Prepared& statement, int param, int column, bool old) {
  const fb::Column& c = layout.columns[static_cast<size_t>(column)];
  const auto slot = current >= 0 ? SlotOf(current) : std::nullopt;
  const char* oldRow = (slot && state != DatasetState::Insert) ? store.Row(*slot) : nullptr;
  const char* source = old ? oldRow : RecordBuffer();
  if (!source) {
    statement.SetParamNull(param);
    return;
  }
  if (c.IsBlob()) {
    if (!old && Editing()) {
      const auto pending = pendingBlobs.find(column);
      if (pending != pendingBlobs.end()) {
        statement.SetParam(param, pending->second, c.name);
        return;
      }
    }
    if (slot && postedBlobs.count(*slot) && postedBlobs.at(*slot).count(column)) {
      statement.SetParam(param, postedBlobs.at(*slot).at(column), c.name);
      return;
    }
    if (c.IsNull(source) || state == DatasetState::Insert) {
      statement.SetParamNull(param);
      return;
    }
    const fb::Column& target = statement.Input().columns.at(static_cast<size_t>(param));
    if (target.IsBlob()) {
      // An unchanged blob is passed on by its id; the engine copies it.
      statement.SetParamBlobId(param, fb::BlobId(c, source));
      return;
    }
    statement.SetParam(param, BlobContent(column, current), c.name);
    return;
  }
  statement.SetParamFrom(param, c, source, c.name);
}

void Dataset::Impl::StoreRefreshedRow(const fb::Layout& from, const char* message) {
  const auto slot = current >= 0 ? SlotOf(current) : std::nullopt;
  if (!slot) return;
  char* row = store.Row(*slot);
  auto posted = postedBlobs.find(*slot);
  for (size_t i = 0; i < from.columns.size(); ++i) {
    const fb::Column& src = from.columns[i];
    const int target = ColumnIndex(src.name);
    if (target < 0) continue;
    const fb::Column& dst = layout.columns[static_cast<size_t>(target)];
    if (src.sqlType == dst.sqlType && src.length == dst.length && src.scale == dst.scale) {
      std::memcpy(row + dst.offset, message + src.offset, dst.length);
      dst.SetNull(row, src.IsNull(message));
    } else if (src.IsBlob() || dst.IsBlob()) {
      continue;
    } else {
      fb::Encode(dst, row, fb::Decode(src, message), dst.name);
    }
    if (dst.IsBlob() && posted != postedBlobs.end()) posted->second.erase(target);
  }
  if (posted != postedBlobs.end() && posted->second.empty()) postedBlobs.erase(posted);
  blobCacheSlot.reset();
  blobCache.clear();
}

void Dataset::Impl::Notify(DataEvent event, Field* field, int row, int count) {
  if (disableCount > 0) {
    heldEvents = true;
    if (event == DataEvent::StateChange) heldStateChange = true;
    return;
  }
  // No field event reaches the controls while they are the ones writing the values.
  if (updatingRecord && event == DataEvent::FieldChange) return;
  const DataEventArgs args{event, field, row, count};
  const QList<DatasetObserver*> copy = observers;
  for (DatasetObserver* o : copy)
    if (observers.contains(o)) o->OnDataEvent(args);
}

void Dataset::Impl::SetState(DatasetState next) {
  if (state == next) return;
  state = next;
  Notify(DataEvent::StateChange);
}

void Dataset::Impl::MoveCurrent(int row) {
  if (row == current) return;
  current = row;
  Notify(DataEvent::Scroll, nullptr, row);
}

void Dataset::Impl::Settle() {
  if (!Editing()) return;
  if (modified)
    self.Post();
  else
    self.Cancel();
}

void Dataset::Impl::CheckActive() const {
  if (state == DatasetState::Inactive)
    throw DatabaseError(QStringLiteral("El conjunto de datos está cerrado"));
}

void Dataset::Impl::BuildFields() {
  QStringList names;
  if (!fieldNames.isEmpty()) {
    for (const QString& n : fieldNames) {
      if (layout.IndexOf(n) < 0)
        throw DatabaseError(QStringLiteral("No se encuentra la columna '%1'").arg(n));
      names << n;
    }
  } else {
    for (const fb::Column& c : layout.columns)
      if (!internalColumns.contains(c.name, Qt::CaseInsensitive)) names << c.name;
  }
  // Field objects survive a reopen under the same name: controls may hold them.
  std::vector<std::unique_ptr<FieldImpl>> next;
  for (const QString& n : names) {
    std::unique_ptr<FieldImpl> field;
    for (auto& old : fields)
      if (old && old->FieldName().compare(n, Qt::CaseInsensitive) == 0) field = std::move(old);
    if (!field)
      field = std::make_unique<FieldImpl>(
          self, layout.columns[static_cast<size_t>(layout.IndexOf(n))].name);
    const int column = layout.IndexOf(n);
    const fb::Column& c = layout.columns[static_cast<size_t>(column)];
    field->Bind(static_cast<int>(next.size()), column, c.fieldType, c.chars, c.IsOctets());
    field->SetVisible(!hiddenFields.contains(n, Qt::CaseInsensitive));
    next.push_back(std::move(field));
  }
  fields = std::move(next);
}

void Dataset::Impl::Clear() noexcept {
  CloseCursor();
  select.reset();
  store.Clear();
  ordered = false;
  order.clear();
  order.shrink_to_fit();
  current = -1;
  bof = eof = true;
  pendingInsert = -1;
  editBuffer.clear();
  pendingBlobs.clear();
  postedBlobs.clear();
  blobCacheSlot.reset();
  blobCache.clear();
  modified = false;
}

// ---------------------------------------------------------------------------------- Dataset

Dataset::Dataset(QObject* parent) : QObject(parent), impl_(std::make_unique<Impl>(*this)) {}

Dataset::~Dataset() {
  impl_->observers.clear();
  if (impl_->transaction) impl_->transaction->impl().datasets.removeAll(this);
  impl_->Clear();
}

Dataset::Impl& Dataset::impl() const {
  return *impl_;
}

Database* Dataset::GetDatabase() const {
  return impl_->database.data();
}

void Dataset::SetDatabase(Database* database) {
  if (Active())
    throw DatabaseError(
        QStringLiteral("No se puede cambiar la base de datos de un conjunto abierto"));
  impl_->database = database;
}

Transaction* Dataset::GetTransaction() const {
  return impl_->transaction.data();
}

void Dataset::SetTransaction(Transaction* transaction) {
  if (Active())
    throw DatabaseError(
        QStringLiteral("No se puede cambiar la transacción de un conjunto abierto"));
  impl_->transaction = transaction;
}

void Dataset::SetFieldNames(const QStringList& names) {
  if (Active())
    throw DatabaseError(QStringLiteral("No se pueden cambiar los campos de un conjunto abierto"));
  impl_->fieldNames = names;
}

void Dataset::SetHiddenFields(const QStringList& names) {
  impl_->hiddenFields = names;
  for (auto& f : impl_->fields) f->SetVisible(!names.contains(f->FieldName(), Qt::CaseInsensitive));
}

DatasetState Dataset::State() const {
  return impl_->state;
}

bool Dataset::Active() const {
  return impl_->state != DatasetState::Inactive;
}

bool Dataset::Modified() const {
  return impl_->modified;
}

void Dataset::Open() {
  Impl& d = *impl_;
  if (Active()) return;
  if (!d.database)
    throw DatabaseError(QStringLiteral("El conjunto de datos no tiene base de datos"));
  if (!d.transaction)
    throw DatabaseError(QStringLiteral("El conjunto de datos no tiene transacción"));
  d.database->EnsureConnected();
  try {
    Firebird::ITransaction* handle = d.TransactionHandle();
    const QString sql = SelectStatement();
    d.select = std::make_unique<fb::Prepared>(d.Attachment(), handle, sql);
    const int params = static_cast<int>(d.select->Input().columns.size());
    for (int i = 0; i < params; ++i)
      d.select->SetParam(i, i < static_cast<int>(d.selectParams.size())
                                ? d.selectParams[static_cast<size_t>(i)]
                                : QVariant());
    d.layout = d.select->Output();
    d.BuildFields();
    d.store.Reset(d.layout.length);
    d.cursor.reset(d.select->OpenCursor(handle));
    // The first row only, so that there is a current record; the rest when asked for.
    d.FetchRows(1, false);
  } catch (...) {
    d.Clear();
    throw;
  }
  auto& list = d.transaction->impl().datasets;
  if (!list.contains(this)) list.append(this);
  d.current = d.RowCount() > 0 ? 0 : -1;
  d.bof = true;
  d.eof = d.RowCount() == 0;
  d.SetState(DatasetState::Browse);
  d.Notify(DataEvent::ActiveChange);
  d.Notify(DataEvent::DataSetChange);
}

void Dataset::Close() {
  Impl& d = *impl_;
  if (!Active()) return;
  d.Clear();
  if (d.transaction) d.transaction->impl().datasets.removeAll(this);
  d.SetState(DatasetState::Inactive);
  d.Notify(DataEvent::ActiveChange);
}

void Dataset::First() {
  Impl& d = *impl_;
  d.CheckActive();
  d.Settle();
  if (d.RowCount() == 0) d.FetchRows(1, true);
  if (d.RowCount() > 0) d.MoveCurrent(0);
  d.bof = true;
  d.eof = d.RowCount() == 0;
}

void Dataset::Prior() {
  Impl& d = *impl_;
  d.CheckActive();
  d.Settle();
  if (d.current > 0) {
    d.MoveCurrent(d.current - 1);
    d.bof = false;
  } else {
    d.bof = true;
  }
  d.eof = d.RowCount() == 0;
}

void Dataset::Next() {
  Impl& d = *impl_;
  d.CheckActive();
  d.Settle();
  if (d.current + 1 < d.RowCount() || d.FetchRows(1, true) > 0) {
    d.MoveCurrent(d.current + 1);
    d.eof = false;
  } else {
    d.eof = true;
  }
  d.bof = d.RowCount() == 0;
}

void Dataset::Last() {
  Impl& d = *impl_;
  d.CheckActive();
  d.Settle();
  d.FetchAll(true);
  if (d.RowCount() > 0) d.MoveCurrent(d.RowCount() - 1);
  d.eof = true;
  d.bof = d.RowCount() == 0;
}

void Dataset::MoveTo(int row) {
  Impl& d = *impl_;
  d.CheckActive();
  d.Settle();
  while (row >= d.RowCount() && d.cursor) d.FetchRows(row + 1 - d.RowCount(), true);
  if (row < 0 || row >= d.RowCount()) return;
  d.MoveCurrent(row);
  d.bof = d.eof = false;
}

void Dataset::Insert() {
  Impl& d = *impl_;
  d.CheckActive();
  d.Settle();
  const int at = d.current < 0 ? 0 : d.current;
  d.editBuffer.assign(d.layout.length, 0);
  for (const fb::Column& c : d.layout.columns) c.SetNull(d.editBuffer.data(), true);
  d.pendingBlobs.clear();
  d.modified = false;
  d.pendingInsert = at;
  d.current = at;
  d.state = DatasetState::Insert;  // announced below, once the row exists for the observers
  d.Notify(DataEvent::RowInserted, nullptr, at);
  d.Notify(DataEvent::StateChange);
  d.Notify(DataEvent::RecordChange);
  d.bof = d.eof = false;
}

void Dataset::Edit() {
  Impl& d = *impl_;
  d.CheckActive();
  if (d.Editing()) return;
  if (d.current < 0 || d.RowCount() == 0) {
    Insert();
    return;
  }
  const char* row = d.RowBuffer(d.current);
  d.editBuffer.assign(row, row + d.layout.length);
  d.pendingBlobs.clear();
  d.modified = false;
  d.SetState(DatasetState::Edit);
}

void Dataset::Post() {
  Impl& d = *impl_;
  d.CheckActive();
  if (!d.Editing() || d.updatingRecord) return;
  {
    FlagScope scope(d.updatingRecord);
    d.Notify(DataEvent::UpdateRecord);
  }
  if (!d.Editing()) return;  // a control cancelled while writing back
  const bool inserting = d.state == DatasetState::Insert;
  PrepareWriting();
  if (inserting)
    WriteInsert();
  else
    WriteModify();

  // Written: the edit buffer becomes the stored row.
  uint32_t slot = 0;
  if (inserting) {
    d.EnsureOrdered();
    slot = d.store.Append();
    d.order.insert(d.order.begin() + d.pendingInsert, slot);
    d.pendingInsert = -1;
  } else {
    slot = *d.SlotOf(d.current);
  }
  std::memcpy(d.store.Row(slot), d.editBuffer.data(), d.layout.length);
  auto& posted = d.postedBlobs[slot];
  for (const auto& [column, content] : d.pendingBlobs) {
    const fb::Column& c = d.layout.columns[static_cast<size_t>(column)];
    c.SetNull(d.store.Row(slot), !content.isValid());
    posted[column] = content.toByteArray();
  }
  if (posted.empty()) d.postedBlobs.erase(slot);
  d.pendingBlobs.clear();
  d.editBuffer.clear();
  d.modified = false;
  d.blobCacheSlot.reset();
  d.blobCache.clear();
  d.SetState(DatasetState::Browse);  // before the controls show the stored row

  std::exception_ptr refreshError;
  try {
    RefreshCurrentRow();
  } catch (...) {
    refreshError = std::current_exception();
  }
  d.Notify(DataEvent::RecordChange);
  if (AfterPost) AfterPost(*this);
  if (refreshError) std::rethrow_exception(refreshError);
}

void Dataset::Cancel() {
  Impl& d = *impl_;
  if (!d.Editing()) return;
  const bool inserting = d.state == DatasetState::Insert;
  d.editBuffer.clear();
  d.pendingBlobs.clear();
  d.modified = false;
  if (inserting) {
    const int removed = d.pendingInsert;
    d.pendingInsert = -1;
    d.current = d.RowCount() == 0 ? -1 : qMin(removed, d.RowCount() - 1);
    d.state = DatasetState::Browse;
    d.Notify(DataEvent::RowRemoved, nullptr, removed);
    d.Notify(DataEvent::StateChange);
    d.Notify(DataEvent::Scroll, nullptr, d.current);
    d.bof = d.eof = d.RowCount() == 0;
    return;
  }
  d.SetState(DatasetState::Browse);
  d.Notify(DataEvent::RecordChange);
}

void Dataset::Delete() {
  Impl& d = *impl_;
  d.CheckActive();
  if (d.state == DatasetState::Insert) {
    Cancel();
    return;
  }
  if (d.state == DatasetState::Edit) Cancel();
  if (d.current < 0 || d.RowCount() == 0)
    throw DatabaseError(QStringLiteral("No hay ningún registro que borrar"));
  PrepareWriting();
  WriteDelete();

  const int removed = d.current;
  d.EnsureOrdered();
  const uint32_t slot = d.order[static_cast<size_t>(removed)];
  d.order.erase(d.order.begin() + removed);
  d.postedBlobs.erase(slot);
  d.blobCacheSlot.reset();
  d.blobCache.clear();
  d.current = -1;
  d.Notify(DataEvent::RowRemoved, nullptr, removed);
  // Stay on a row: the next one, reading it when it was not fetched yet.
  if (removed >= d.RowCount()) d.FetchRows(1, true);
  d.MoveCurrent(d.RowCount() == 0 ? -1 : qMin(removed, d.RowCount() - 1));
  d.bof = d.eof = d.RowCount() == 0;
  if (AfterDelete) AfterDelete(*this);
}

void Dataset::Refresh() {
  Impl& d = *impl_;
  d.CheckActive();
  d.Settle();
  // What identifies the current row once the rows are read again.
  std::vector<int> keys;
  for (const QString& k : d.keyColumns)
    if (d.ColumnIndex(k) >= 0) keys.push_back(d.ColumnIndex(k));
  std::vector<char> probe;
  const int oldIndex = d.current;
  if (!keys.empty() && d.current >= 0) {
    const char* row = d.RowBuffer(d.current);
    probe.assign(row, row + d.layout.length);
  }

  Firebird::ITransaction* handle = d.TransactionHandle();
  d.CloseCursor();
  d.store.Clear();
  d.ordered = false;
  d.order.clear();
  d.postedBlobs.clear();
  d.blobCacheSlot.reset();
  d.blobCache.clear();
  d.current = -1;
  const int params = static_cast<int>(d.select->Input().columns.size());
  for (int i = 0; i < params; ++i)
    d.select->SetParam(i, i < static_cast<int>(d.selectParams.size())
                              ? d.selectParams[static_cast<size_t>(i)]
                              : QVariant());
  d.cursor.reset(d.select->OpenCursor(handle));

  int found = -1;
  if (!probe.empty()) {
    int scanned = 0;
    while (found < 0) {
      for (; scanned < d.RowCount() && found < 0; ++scanned) {
        const char* row = d.RowBuffer(scanned);
        bool same = true;
        for (int k : keys)
          same = same && RawEquals(d.layout.columns[static_cast<size_t>(k)], row, probe.data());
        if (same) found = scanned;
      }
      if (found >= 0 || !d.cursor) break;
      d.FetchRows(kLocateBatch, false);
    }
  }
  if (found < 0) {
    if (d.RowCount() <= oldIndex) d.FetchRows(oldIndex + 1 - d.RowCount(), false);
    if (d.RowCount() == 0) d.FetchRows(1, false);
    found = d.RowCount() == 0 ? -1 : qMin(qMax(oldIndex, 0), d.RowCount() - 1);
  }
  d.current = found;
  d.bof = found <= 0;
  d.eof = d.RowCount() == 0;
  d.Notify(DataEvent::DataSetChange);
}

bool Dataset::Locate(const QString& fieldName, const QVariant& value) {
  Impl& d = *impl_;
  d.CheckActive();
  Field& field = FieldByName(fieldName);
  d.Settle();
  auto* f = static_cast<FieldImpl*>(&field);
  const fb::Column& c = d.layout.columns[static_cast<size_t>(f->Column())];
  if (c.IsBlob()) return false;
  std::vector<char> probe(d.layout.length, 0);
  try {
    const QVariant target = CoerceValue(c.fieldType, 0, value, c.name, c.IsOctets());
    fb::Encode(c, probe.data(), target, c.name);
  } catch (const DatabaseError&) {
    return false;  // a value the column cannot hold matches no row
  }
  int scanned = 0;
  for (;;) {
    for (; scanned < d.RowCount(); ++scanned) {
      if (RawEquals(c, d.RowBuffer(scanned), probe.data())) {
        d.MoveCurrent(scanned);
        d.bof = d.eof = false;
        return true;
      }
    }
    if (!d.cursor) return false;
    d.FetchRows(kLocateBatch, true);
  }
}

bool Dataset::Bof() const {
  return impl_->bof;
}

bool Dataset::Eof() const {
  return impl_->eof;
}

bool Dataset::IsEmpty() const {
  return impl_->RowCount() == 0;
}

int Dataset::FieldCount() const {
  return static_cast<int>(impl_->fields.size());
}

Field* Dataset::Fields(int index) const {
  if (index < 0 || index >= FieldCount()) return nullptr;
  return impl_->fields[static_cast<size_t>(index)].get();
}

Field* Dataset::FindField(const QString& name) const {
  for (const auto& f : impl_->fields)
    if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0) return f.get();
  return nullptr;
}

Field& Dataset::FieldByName(const QString& name) const {
  Field* f = FindField(name);
  if (!f) throw DatabaseError(QStringLiteral("No se encuentra el campo '%1'").arg(name));
  return *f;
}

void Dataset::AddObserver(DatasetObserver* observer) {
  if (observer && !impl_->observers.contains(observer)) impl_->observers.append(observer);
}

void Dataset::RemoveObserver(DatasetObserver* observer) {
  impl_->observers.removeAll(observer);
}

void Dataset::DisableControls() {
  ++impl_->disableCount;
}

void Dataset::EnableControls() {
  Impl& d = *impl_;
  if (d.disableCount == 0) return;
  if (--d.disableCount > 0 || !d.heldEvents) return;
  const bool state = d.heldStateChange;
  d.heldEvents = d.heldStateChange = false;
  if (state) d.Notify(DataEvent::StateChange);
  d.Notify(DataEvent::DataSetChange);
}

int Dataset::RowCount() const {
  return Active() ? impl_->RowCount() : 0;
}

bool Dataset::CanFetchMore() const {
  return Active() && static_cast<bool>(impl_->cursor);
}

int Dataset::FetchMore(int maxRows) {
  if (!Active()) return 0;
  return impl_->FetchRows(maxRows, true);
}

int Dataset::RecNo() const {
  return Active() ? impl_->current : -1;
}

QString Dataset::DisplayText(int row, int fieldIndex) const {
  const auto* f = static_cast<const FieldImpl*>(Fields(fieldIndex));
  return f ? f->TextAt(row) : QString();
}

QVariant Dataset::RowValue(int row, int fieldIndex) const {
  const auto* f = static_cast<const FieldImpl*>(Fields(fieldIndex));
  return f ? impl_->ColumnValue(f->Column(), row) : QVariant();
}

// ---------------------------------------------------------------------------------- FieldImpl

bool FieldImpl::IsNull() const {
  const QVariant v = Value();
  return !v.isValid() || v.isNull();
}

QVariant FieldImpl::Value() const {
  const Dataset::Impl& d = dataset_.impl();
  if (d.state == DatasetState::Inactive || d.current < 0) return {};
  return d.ColumnValue(column_, d.current);
}

QString FieldImpl::TextAt(int row) const {
  const Dataset::Impl& d = dataset_.impl();
  if (IsBlob()) {
    const char* buffer = d.RowBuffer(row);
    if (!buffer) return {};
    return type_ == FieldType::TextBlob ? QStringLiteral("(MEMO)") : QStringLiteral("(BLOB)");
  }
  return TextOf(type_, d.ColumnValue(column_, row), octets_);
}

QString FieldImpl::DisplayText() const {
  return TextAt(dataset_.impl().current);
}

QString FieldImpl::EditText() const {
  if (type_ == FieldType::BinaryBlob) return {};
  return TextOf(type_, Value(), octets_);
}

void FieldImpl::Store(const QVariant& canonical) {
  Dataset::Impl& d = dataset_.impl();
  if (!d.Editing())
    throw DatabaseError(
        QStringLiteral("El conjunto de datos no está en modo de edición (campo %1)").arg(name_));
  const QVariant before = Value();
  const fb::Column& c = d.layout.columns[static_cast<size_t>(column_)];
  if (c.IsBlob())
    d.pendingBlobs[column_] = canonical;
  else
    fb::Encode(c, d.editBuffer.data(), canonical, name_);
  d.modified = true;
  const bool same = before.isValid() == canonical.isValid() && before == canonical;
  if (!same) d.Notify(DataEvent::FieldChange, this);
}

void FieldImpl::SetValue(const QVariant& value) {
  Dataset::Impl& d = dataset_.impl();
  if (!d.Editing())
    throw DatabaseError(
        QStringLiteral("El conjunto de datos no está en modo de edición (campo %1)").arg(name_));
  Store(CoerceValue(type_, size_, value, name_, octets_));
}

void FieldImpl::SetText(const QString& text) {
  Dataset::Impl& d = dataset_.impl();
  if (!d.Editing())
    throw DatabaseError(
        QStringLiteral("El conjunto de datos no está en modo de edición (campo %1)").arg(name_));
  Store(ParseText(type_, size_, text, name_, octets_));
}
