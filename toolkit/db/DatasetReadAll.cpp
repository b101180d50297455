// Every row of a dataset's current order and filter as text, streamed through a cursor of its
// own for a reader that writes them all out (the CSV export).

#include <chrono>
#include <string>
#include <vector>

#include "toolkit/db/DataLayerAccess_p.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Dataset.h"
#include "toolkit/db/DatasetAction_p.h"
#include "toolkit/db/DatasetCore_p.h"
#include "toolkit/db/FieldImpl_p.h"
#include "toolkit/db/MessageLayout_p.h"
#include "toolkit/db/Prepared_p.h"
#include "toolkit/db/ValueConversion_p.h"

namespace {

// Rows read in one call through the connection's runner before they are handed on: enough that
// the hand-over costs little per row, few enough that the reader writes and shows its progress
// often, even from a slow server.
constexpr int kBatchRows = 1000;
constexpr size_t kBatchBytes = size_t(1) << 20;
constexpr auto kBatchTime = std::chrono::milliseconds(15);

// A batch of rows as text: each row's values one after another, and where each value ends in
// `text` (-1 for a null), fieldCount to a row.
struct TextBatch {
  std::string text;
  std::vector<qsizetype> ends;
  int rows = 0;
  void Clear() {
    text.clear();
    ends.clear();
    rows = 0;
  }
};

qint64 ReadAllOnce(Dataset& dataset, DatasetCore& d, const QStringList& fieldNames,
                   const std::function<bool(const std::vector<QByteArrayView>&)>& take) {
  d.CheckActive();
  QStringList columns;
  std::vector<FieldType> types;
  for (const QString& name : fieldNames) {
    const auto& field = static_cast<const FieldImpl&>(dataset.FieldByName(name));
    types.push_back(field.DataType());
    columns << shape::Quoted(field.FieldName());
  }
  Firebird::ITransaction* handle = d.TransactionHandle();
  Firebird::IAttachment* attachment = d.Attachment();
  fb::Prepared all(attachment, handle,
                   shape::Wrap(d.shape.base, d.shape, columns.join(QStringLiteral(", "))));
  d.BindSelectParams(all);
  const fb::Layout& out = all.Output();
  fb::Ref<Firebird::IResultSet> cursor(all.OpenCursor(handle));
  const size_t fieldCount = types.size();
  std::vector<char> row(out.length);
  TextBatch batch;
  batch.text.reserve(kBatchBytes + 64 * 1024);
  const auto appendQString = [&](const QString& shown) {
    if (shown.isNull()) {
      batch.ends.push_back(-1);
      return;
    }
    batch.text += shown.toStdString();
    batch.ends.push_back(static_cast<qsizetype>(batch.text.size()));
  };
  // The next rows as text, read on the runner's side: the window keeps answering while the
  // server takes its time, and Cancelar stops the read.
  bool ended = false;
  const auto readBatch = [&] {
    batch.Clear();
    fb::Status status;
    const auto started = std::chrono::steady_clock::now();
    while (batch.rows < kBatchRows && batch.text.size() < kBatchBytes) {
      const int result = cursor->fetchNext(&status, row.data());
      status.Check();
      if (result != Firebird::IStatus::RESULT_OK) {
        ended = true;
        fb::CloseResultSet(cursor, status);
        status.Check();
        return;
      }
      for (size_t i = 0; i < fieldCount; ++i) {
        const fb::Column& c = out.columns[i];
        if (c.IsNull(row.data())) {
          batch.ends.push_back(-1);
        } else if (c.IsBlob()) {
          appendQString(
              TextOf(types[i], fb::ReadBlob(attachment, handle, fb::BlobId(c, row.data()))));
        } else if (types[i] == c.fieldType && fb::AppendText(c, row.data(), batch.text)) {
          batch.ends.push_back(static_cast<qsizetype>(batch.text.size()));
        } else {
          appendQString(TextOf(types[i], fb::Decode(c, row.data()), c.IsOctets()));
        }
      }
      ++batch.rows;
      if (batch.rows % 64 == 0 && std::chrono::steady_clock::now() - started > kBatchTime) return;
    }
  };
  qint64 rows = 0;
  std::vector<QByteArrayView> values(fieldCount);
  for (bool more = true; more && !ended;) {
    DataLayerAccess::RunLong(*d.database, readBatch);
    // Handed on here, on the caller's side.
    qsizetype start = 0;
    for (int r = 0; r < batch.rows && more; ++r) {
      const qsizetype* ends = batch.ends.data() + static_cast<size_t>(r) * fieldCount;
      for (size_t i = 0; i < fieldCount; ++i) {
        if (ends[i] < 0) {
          values[i] = QByteArrayView();
          continue;
        }
        values[i] = QByteArrayView(batch.text.data() + start, ends[i] - start);
        start = ends[i];
      }
      ++rows;
      more = take(values);
    }
  }
  if (!ended)
    DataLayerAccess::RunLong(*d.database, [&] {
      fb::Status status;
      fb::CloseResultSet(cursor, status);
    });
  return rows;
}

}  // namespace

qint64 Dataset::ReadAllAsUtf8(const QStringList& fieldNames,
                              const std::function<bool(const std::vector<QByteArrayView>&)>& take) {
  bool given = false;
  try {
    const DatasetAction action(*this);
    return ReadAllOnce(*this, *core_, fieldNames, [&](const std::vector<QByteArrayView>& values) {
      given = true;
      return take(values);
    });
  } catch (const DatabaseError&) {
    if (given) throw;  // read again, the rows handed on would come twice
    const RetryAfterLoss retry(*this);
    return ReadAllAsUtf8(fieldNames, take);
  }
}

qint64 Dataset::ReadAllAsText(const QStringList& fieldNames,
                              const std::function<bool(const QStringList&)>& take) {
  QStringList texts;
  return ReadAllAsUtf8(fieldNames, [&](const std::vector<QByteArrayView>& values) {
    texts.clear();
    for (const QByteArrayView value : values)
      texts << (value.isNull() ? QString() : QString::fromUtf8(value));
    return take(texts);
  });
}
