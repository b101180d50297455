/*
 * Prepares SQL on the server, fills one input message with parameter values and runs the statement
 * directly or through a cursor. The constructor reads the layouts of both messages, which fixes
 * the size of the input buffer; the setters write into that buffer, and Execute and OpenCursor
 * send it whole. Values stay there between runs, so a parameter that is not set again keeps its
 * last value. Blob content travels apart: it is written to the server first, and only its id goes
 * into the message.
 */
#include "toolkit/db/Prepared_p.h"

#include <atomic>
#include <cstring>

#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/LongCall.h"
#include "toolkit/db/LongCallGate_p.h"
#include "toolkit/db/StatementTally.h"
#include "toolkit/db/ValueConversion_p.h"

namespace {

// A plain tally that guards no other data, so relaxed ordering is enough even when several threads
// add to it.
std::atomic<qint64> statementsRun{0};

}  // namespace

qint64 StatementsRun() {
  return statementsRun.load(std::memory_order_relaxed);
}

namespace fb {

Prepared::Prepared(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                   const QString& sql)
    : attachment_(attachment), transaction_(transaction) {
  Status status;
  const QByteArray text = sql.toUtf8();
  RunLong(attachment, [&] {
    // The length 0 tells the engine that the text ends at its null byte. The metadata is fetched
    // along with the prepare, ready for the two reads that follow.
    statement_.reset(attachment->prepare(&status, transaction, 0, text.constData(), SQL_DIALECT_V6,
                                         Firebird::IStatement::PREPARE_PREFETCH_METADATA));
    status.Check();
  });
  inMeta_.reset(statement_->getInputMetadata(&status));
  status.Check();
  outMeta_.reset(statement_->getOutputMetadata(&status));
  status.Check();
  input_ = Layout::From(inMeta_.get());
  output_ = Layout::From(outMeta_.get());
  // Each parameter starts as null, so one that is never set is sent as NULL rather than as zero
  // bytes.
  inBuffer_.assign(input_.length, 0);
  for (const Column& c : input_.columns) c.SetNull(inBuffer_.data(), true);
}

// A successful free also releases the interface, so the reference must let go without releasing it
// again. After a failure the reference still owns it and releases it.
Prepared::~Prepared() {
  if (!statement_) return;
  Status status;
  statement_->free(&status);
  if (!status.Failed()) statement_.release();
}

void Prepared::SetParam(int index, const QVariant& value, const QString& nameForErrors) {
  if (index < 0 || index >= static_cast<int>(input_.columns.size()))
    throw DatabaseError(QStringLiteral("El parámetro %1 no existe").arg(index));
  const Column& c = input_.columns[static_cast<size_t>(index)];
  const QString name =
      nameForErrors.isEmpty() ? QStringLiteral("parámetro %1").arg(index + 1) : nameForErrors;
  // Coerced before the blob test, so that both paths get a value of the parameter's own kind.
  const QVariant v = CoerceValue(c.fieldType, c.chars, value, name, c.IsOctets());
  if (c.IsBlob()) {
    if (!v.isValid()) {
      c.SetNull(inBuffer_.data(), true);
      return;
    }
    // The blob is created in transaction_, not in the one later given to Execute. A new blob's id
    // is valid only in its own transaction, so the two must be the same.
    SetBlobId(c, inBuffer_.data(), WriteBlob(attachment_, transaction_, v.toByteArray()));
    return;
  }
  Encode(c, inBuffer_.data(), v, name);
}

// An index out of range raises std::out_of_range from at() here, not the DatabaseError that
// SetParam gives.
void Prepared::SetParamBlobId(int index, const ISC_QUAD& id) {
  SetBlobId(input_.columns.at(static_cast<size_t>(index)), inBuffer_.data(), id);
}

void Prepared::SetParamNull(int index) {
  input_.columns.at(static_cast<size_t>(index)).SetNull(inBuffer_.data(), true);
}

void Prepared::SetParamFrom(int index, const Column& source, const char* message,
                            const QString& nameForErrors) {
  const Column& c = input_.columns.at(static_cast<size_t>(index));
  // Raw bytes mean the same only when type, length, scale and character set all agree. A blob
  // copied this way passes on its id, and its content is not read.
  if (source.sqlType == c.sqlType && source.length == c.length && source.scale == c.scale &&
      source.charSet == c.charSet) {
    std::memcpy(inBuffer_.data() + c.offset, message + source.offset, c.length);
    c.SetNull(inBuffer_.data(), source.IsNull(message));
    return;
  }
  SetParam(index, Decode(source, message), nameForErrors);
}

bool Prepared::Execute(Firebird::ITransaction* transaction, char* output) {
  bool produced = true;
  RunLong(attachment_, [&] {
    Status status;
    if (output && HasOutput()) {
      if (IsSelect()) {
        // A select tells "no row" only through a cursor.
        Ref<Firebird::IResultSet> rs(OpenCursor(transaction));
        const int result = rs->fetchNext(&status, output);
        status.Check();
        // One fetch is enough to fill output; the cursor is closed at once, and result keeps the
        // outcome of the fetch past the close.
        CloseResultSet(rs, status);
        status.Check();
        produced = result == Firebird::IStatus::RESULT_OK;
        return;
      }
      // Counted before the call, so a statement that fails counts too. The select branch is not
      // counted here because OpenCursor does it.
      statementsRun.fetch_add(1, std::memory_order_relaxed);
      statement_->execute(&status, transaction, inMeta_.get(), inBuffer_.data(), outMeta_.get(),
                          output);
      status.Check();
      return;
    }
    statementsRun.fetch_add(1, std::memory_order_relaxed);
    statement_->execute(&status, transaction, inMeta_.get(), inBuffer_.data(), nullptr, nullptr);
    status.Check();
  });
  return produced;
}

QString Prepared::Plan() {
  Status status;
  const char* plan = nullptr;
  RunLong(attachment_, [&] {
    plan = statement_->getPlan(&status, false);
    status.Check();
  });
  // Copied into a QString because the text returned by the engine belongs to the statement.
  return plan ? QString::fromUtf8(plan) : QString();
}

bool Prepared::IsSelect() {
  // -1 means not asked yet; the type of a prepared statement cannot change, so it is asked for
  // once and kept.
  if (type_ < 0) {
    Status status;
    type_ = static_cast<int>(statement_->getType(&status));
    status.Check();
  }
  return type_ == isc_info_sql_stmt_select || type_ == isc_info_sql_stmt_select_for_upd;
}

unsigned Prepared::AffectedRows() {
  Status status;
  ISC_UINT64 n = 0;
  RunLong(attachment_, [&] {  // asked of the server
    n = statement_->getAffectedRecords(&status);
    status.Check();
  });
  return static_cast<unsigned>(n);
}

Firebird::IResultSet* Prepared::OpenCursor(Firebird::ITransaction* transaction) {
  Firebird::IResultSet* rs = nullptr;
  // Opening may sort every row, or wait for a server.
  statementsRun.fetch_add(1, std::memory_order_relaxed);
  RunLong(attachment_, [&] {
    Status status;
    rs = statement_->openCursor(&status, transaction, inMeta_.get(), inBuffer_.data(),
                                outMeta_.get(), 0);
    status.Check();
  });
  // A raw pointer that the caller must own; Execute wraps it in a Ref at once so that an error in
  // the fetch does not leak it.
  return rs;
}

namespace {

QByteArray ReadBlobNow(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                       const ISC_QUAD& id) {
  Status status;
  ISC_QUAD blobId = id;
  Ref<Firebird::IBlob> blob(attachment->openBlob(&status, transaction, &blobId, 0, nullptr));
  status.Check();
  QByteArray content;
  char chunk[32768];
  for (;;) {
    unsigned got = 0;
    const int result = blob->getSegment(&status, sizeof chunk, chunk, &got);
    // RESULT_SEGMENT means the segment was longer than the chunk and its rest comes with the next
    // call, so both results append what arrived and read on.
    if (result == Firebird::IStatus::RESULT_OK || result == Firebird::IStatus::RESULT_SEGMENT) {
      content.append(chunk, static_cast<qsizetype>(got));
      continue;
    }
    if (result == Firebird::IStatus::RESULT_NO_DATA) break;
    status.Check();
    break;
  }
  blob->close(&status);
  // As with the statement, a successful close has already released the interface. The status is
  // checked only afterwards, so that ownership is settled before an error can leave the function.
  if (!status.Failed()) blob.release();
  status.Check();
  return content;
}

ISC_QUAD WriteBlobNow(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                      const QByteArray& content) {
  Status status;
  ISC_QUAD id{};
  Ref<Firebird::IBlob> blob(attachment->createBlob(&status, transaction, &id, 0, nullptr));
  status.Check();
  constexpr qsizetype kSegment = 32768;
  // Content goes in pieces of at most 32768 bytes: 70000 bytes make 32768, 32768 and 4464. Empty
  // content skips the loop and still yields a valid id, so it is stored as an empty blob, not as
  // null.
  for (qsizetype at = 0; at < content.size(); at += kSegment) {
    const qsizetype n = qMin(kSegment, content.size() - at);
    blob->putSegment(&status, static_cast<unsigned>(n), content.constData() + at);
    status.Check();
  }
  blob->close(&status);
  if (!status.Failed()) blob.release();
  status.Check();
  return id;
}

}  // namespace

QByteArray ReadBlob(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                    const ISC_QUAD& id) {
  QByteArray content;
  // Where it is: a value is read while a window paints, where no event loop may turn. Still
  // within the time the server is given to answer.
  const LongCallsInline here;
  RunLong(attachment, [&] { content = ReadBlobNow(attachment, transaction, id); });
  return content;
}

ISC_QUAD WriteBlob(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                   const QByteArray& content) {
  ISC_QUAD id{};
  // The id is filled in by the engine when the blob is created, but it is handed out only after
  // the blob has been closed without error.
  RunLong(attachment, [&] { id = WriteBlobNow(attachment, transaction, content); });
  return id;
}

}  // namespace fb
