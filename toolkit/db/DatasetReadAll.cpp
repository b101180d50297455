// Every row of a dataset's current order and filter as text, streamed through a cursor of its
// own for a reader that writes them all out (the CSV export).

#include <string>

#include "toolkit/db/DataLayerAccess_p.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Dataset.h"
#include "toolkit/db/DatasetAction_p.h"
#include "toolkit/db/DatasetCore_p.h"
#include "toolkit/db/FieldImpl_p.h"
#include "toolkit/db/MessageLayout_p.h"
#include "toolkit/db/Prepared_p.h"
#include "toolkit/db/ServerCallWatch_p.h"
#include "toolkit/db/ValueConversion_p.h"

namespace {

qint64 ReadAllOnce(Dataset& dataset, DatasetCore& d, const QStringList& fieldNames,
                   const std::function<bool(const std::vector<QByteArrayView>&)>& take) {
  d.CheckActive();
  QStringList columns;
  std::vector<const FieldImpl*> fields;
  for (const QString& name : fieldNames) {
    fields.push_back(static_cast<const FieldImpl*>(&dataset.FieldByName(name)));
    columns << shape::Quoted(fields.back()->FieldName());
  }
  Firebird::ITransaction* handle = d.TransactionHandle();
  Firebird::IAttachment* attachment = d.Attachment();
  fb::Prepared all(attachment, handle,
                   shape::Wrap(d.shape.base, d.shape, columns.join(QStringLiteral(", "))));
  d.BindSelectParams(all);
  const fb::Layout& out = all.Output();
  std::vector<char> row(out.length);
  fb::Ref<Firebird::IResultSet> cursor(all.OpenCursor(handle));
  fb::Status status;
  // One row's texts one after another, the buffer kept from row to row; -1 ends a null.
  std::string text;
  std::vector<qsizetype> ends(fields.size());
  std::vector<QByteArrayView> values(fields.size());
  const auto appendQString = [&](const QString& shown, size_t i) {
    if (shown.isNull()) {
      ends[i] = -1;
      return;
    }
    text += shown.toStdString();
    ends[i] = static_cast<qsizetype>(text.size());
  };
  qint64 rows = 0;
  bool more = true;
  // Read where it is, row after row: a server that stops answering is still given its time.
  fb::ServerCallWatch watch(attachment, DataLayerAccess::ServerLimit(*d.database));
  while (more) {
    const int result = cursor->fetchNext(&status, row.data());
    status.Check();
    watch.Answered();
    if (result != Firebird::IStatus::RESULT_OK) break;
    text.clear();
    for (size_t i = 0; i < fields.size(); ++i) {
      const fb::Column& c = out.columns[i];
      const FieldType type = fields[i]->DataType();
      if (c.IsNull(row.data())) {
        ends[i] = -1;
      } else if (c.IsBlob()) {
        appendQString(TextOf(type, fb::ReadBlob(attachment, handle, fb::BlobId(c, row.data()))), i);
      } else if (type == c.fieldType && fb::AppendText(c, row.data(), text)) {
        ends[i] = static_cast<qsizetype>(text.size());
      } else {
        appendQString(TextOf(type, fb::Decode(c, row.data()), c.IsOctets()), i);
      }
    }
    // The views are made once the row's text is complete, as appending may move it.
    qsizetype start = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
      if (ends[i] < 0) {
        values[i] = QByteArrayView();
        continue;
      }
      values[i] = QByteArrayView(text.data() + start, ends[i] - start);
      start = ends[i];
    }
    ++rows;
    more = take(values);
  }
  fb::CloseResultSet(cursor, status);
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
