#pragma once
// Private to the data layer: a prepared Firebird statement with its input message, shared by
// Statement and the datasets. Owns the Firebird statement, its metadata and its buffers.

#include <QByteArray>
#include <QStringList>
#include <QVariant>
#include <vector>

#include "toolkit/db/FirebirdApi_p.h"
#include "toolkit/db/MessageLayout_p.h"

namespace fb {

class Prepared {
 public:
  Prepared(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
           const QString& sql);
  ~Prepared();

  const Layout& Input() const { return input_; }
  const Layout& Output() const { return output_; }
  bool HasOutput() const { return !output_.columns.empty(); }

  // Sets input parameter index: a value of any type, converted to the parameter's kind; a
  // QByteArray (or text) into a blob parameter is written as a new blob.
  void SetParam(int index, const QVariant& value, const QString& nameForErrors = {});
  // Passes an existing blob id on unchanged.
  void SetParamBlobId(int index, const ISC_QUAD& id);
  void SetParamNull(int index);
  // Copies a column of another message when it has the parameter's very type; converts the
  // value otherwise.
  void SetParamFrom(int index, const Column& source, const char* message,
                    const QString& nameForErrors);

  // Runs the statement; with output (RETURNING, singleton select) fills output, or returns
  // false when the statement produced no row.
  bool Execute(Firebird::ITransaction* transaction, char* output = nullptr);
  // Opens a cursor; the caller owns the result set.
  Firebird::IResultSet* OpenCursor(Firebird::ITransaction* transaction);

  bool IsSelect();
  QString Plan();  // the engine's access plan, as isql shows it
  // Rows changed by the last Execute of an insert, update or delete.
  unsigned AffectedRows();
  Firebird::IMessageMetadata* OutputMetadata() const { return outMeta_.get(); }
  Firebird::IAttachment* Attachment() const { return attachment_; }
  void SetTransaction(Firebird::ITransaction* transaction) { transaction_ = transaction; }

 private:
  Firebird::IAttachment* attachment_;
  Firebird::ITransaction* transaction_;
  Ref<Firebird::IStatement> statement_;
  Ref<Firebird::IMessageMetadata> inMeta_;
  Ref<Firebird::IMessageMetadata> outMeta_;
  Layout input_;
  Layout output_;
  std::vector<char> inBuffer_;
  int type_ = -1;
};

// Blob content by id; empty for a null blob.
QByteArray ReadBlob(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                    const ISC_QUAD& id);
ISC_QUAD WriteBlob(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                   const QByteArray& content);

}  // namespace fb
