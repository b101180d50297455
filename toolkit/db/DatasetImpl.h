#pragma once
// Private to the data layer: the state behind a Dataset and the helpers its kinds (table and
// SQL datasets) write and refresh rows with. Owns the fields, the fetched rows, the select
// statement and its cursor; the database, transaction and observers are only referred to.

#include <QList>
#include <QPointer>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "toolkit/db/Database.h"
#include "toolkit/db/Dataset.h"
#include "toolkit/db/FirebirdApi.h"
#include "toolkit/db/MessageLayout.h"
#include "toolkit/db/Prepared.h"
#include "toolkit/db/RowStore.h"
#include "toolkit/db/Transaction.h"

class FieldImpl;

struct Dataset::Impl {
  explicit Impl(Dataset& owner);
  ~Impl();

  Dataset& self;
  QPointer<Database> database;
  QPointer<Transaction> transaction;
  QStringList fieldNames;
  QStringList hiddenFields;
  // Columns the dataset reads but never exposes as fields (a table's row identifier).
  QStringList internalColumns;
  // Columns that identify a row again after a re-read; empty: by position.
  QStringList keyColumns;
  std::vector<QVariant> selectParams;

  DatasetState state = DatasetState::Inactive;
  bool modified = false;

  std::unique_ptr<fb::Prepared> select;
  fb::Ref<Firebird::IResultSet> cursor;
  fb::Layout layout;
  std::vector<std::unique_ptr<FieldImpl>> fields;

  RowStore store;
  bool ordered = false;         // false: logical row i is stored in slot i
  std::vector<uint32_t> order;  // logical row -> slot, once rows were inserted or removed
  int current = -1;
  bool bof = true;
  bool eof = true;
  int pendingInsert = -1;                // logical index of the unposted inserted row
  std::vector<char> editBuffer;          // the current record while editing or inserting
  std::map<int, QVariant> pendingBlobs;  // column -> new content (invalid: null), while editing
  // Blob content written by a post that no row refresh replaced: slot -> column -> content.
  std::unordered_map<uint32_t, std::map<int, QByteArray>> postedBlobs;
  std::optional<uint32_t> blobCacheSlot;  // blob contents cached for the current row only
  std::map<int, QByteArray> blobCache;

  QList<DatasetObserver*> observers;
  int disableCount = 0;
  bool heldEvents = false;
  bool heldStateChange = false;
  bool updatingRecord = false;

  // --- rows
  int StoredCount() const;
  int RowCount() const { return StoredCount() + (pendingInsert >= 0 ? 1 : 0); }
  bool Editing() const { return state == DatasetState::Edit || state == DatasetState::Insert; }
  // Slot of a logical row; nullopt for the pending inserted row.
  std::optional<uint32_t> SlotOf(int row) const;
  const char* RowBuffer(int row) const;  // the edit buffer for the row being edited
  const char* RecordBuffer() const;      // current record; nullptr when there is none
  void EnsureOrdered();
  int FetchRows(int maxRows, bool notify);
  void FetchAll(bool notify);
  void CloseCursor() noexcept;

  // --- values
  Firebird::IAttachment* Attachment();
  Firebird::ITransaction* TransactionHandle();
  QVariant ColumnValue(int column, int row) const;  // blobs: content
  QVariant CurrentValue(int column) const { return ColumnValue(column, current); }
  // The value as read, before the edit (null for a row being inserted).
  QVariant OldValue(int column) const;
  int ColumnIndex(const QString& name) const;  // -1 when missing
  // Binds one parameter of a writing statement: the column's current value (or as read).
  void BindColumn(fb::Prepared& statement, int param, int column, bool old);
  // Takes a re-read of the current row: columns by name, blob ids included.
  void StoreRefreshedRow(const fb::Layout& from, const char* message);
  QByteArray BlobContent(int column, int row) const;

  // --- protocol
  void Notify(DataEvent event, Field* field = nullptr, int row = -1, int count = 0);
  void SetState(DatasetState next);
  void MoveCurrent(int row);
  void Settle();  // posts a modified edit, cancels an unmodified one
  void CheckActive() const;
  void BuildFields();
  void Clear() noexcept;
};

class FieldImpl final : public Field {
 public:
  FieldImpl(Dataset& dataset, QString name) : dataset_(dataset), name_(std::move(name)) {}

  const QString& FieldName() const override { return name_; }
  FieldType DataType() const override { return type_; }
  int Size() const override { return size_; }
  int Index() const override { return index_; }
  bool Visible() const override { return visible_; }
  void SetVisible(bool visible) override { visible_ = visible; }
  Dataset& DataSet() const override { return dataset_; }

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

  Dataset& dataset_;
  QString name_;
  FieldType type_ = FieldType::String;
  int size_ = 0;
  bool octets_ = false;  // raw bytes (CHARACTER SET OCTETS)
  int index_ = 0;
  int column_ = -1;
  bool visible_ = true;
};
