/*
 * Reads and updates through Firebird's OO API with as little on top as possible. A session
 * attaches and starts the one transaction that its cursors and updates run in. A cursor copies
 * whole fetched messages into its arena and decodes a value only when asked, using the offsets it
 * noted at prepare time; the order of calls is Execute(), then Fetch(), then reading. Working
 * calls share the session's throwing status, while cleanup uses a local, non-throwing one and
 * checks it by hand.
 */
#include "bench/RawFirebird.h"

#include <QDateTime>
#include <cstring>
#include <stdexcept>

using namespace Firebird;

namespace {

IMaster* Master() {
  return fb_get_master_interface();
}

// Frees a prepared statement, never throwing (destructors call it).
void FreeStatement(IStatement* statement) {
  if (statement == nullptr) return;
  CheckStatusWrapper quiet(Master()->getStatus());
  statement->free(&quiet);
  // A successful free() also gives up the interface, so release() is due only when it failed.
  if (quiet.getState() & IStatus::STATE_ERRORS) statement->release();
  quiet.dispose();
}

// Releases an interface on every path; disposes of nothing the engine still needs.
template <typename T>
void Release(T*& object) {
  if (object != nullptr) object->release();
  // Cleared so that a second call on the same pointer does nothing.
  object = nullptr;
}

}  // namespace

RawSession::RawSession(const std::string& path) : master_(Master()), status_(master_->getStatus()) {
  try {
    provider_ = master_->getDispatcher();
    IUtil* util = master_->getUtilInterface();
    IXpbBuilder* dpb = util->getXpbBuilder(&status_, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&status_, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&status_, isc_dpb_lc_ctype, "UTF8");
    attachment_ = provider_->attachDatabase(&status_, path.c_str(), dpb->getBufferLength(&status_),
                                            dpb->getBuffer(&status_));
    // Disposed of only after the attach, because getBuffer() points into the builder's own memory.
    dpb->dispose();

    IXpbBuilder* tpb = util->getXpbBuilder(&status_, IXpbBuilder::TPB, nullptr, 0);
    tpb->insertTag(&status_, isc_tpb_write);
    tpb->insertTag(&status_, isc_tpb_read_committed);
    // With rec_version a reader gets the last committed version of a row that another transaction
    // is changing; with nowait a lock conflict is an immediate error instead of a wait.
    tpb->insertTag(&status_, isc_tpb_rec_version);
    tpb->insertTag(&status_, isc_tpb_nowait);
    transaction_ = attachment_->startTransaction(&status_, tpb->getBufferLength(&status_),
                                                 tpb->getBuffer(&status_));
    tpb->dispose();
  } catch (...) {
    // The destructor does not run when a constructor throws. Close() copes with any stage reached,
    // since the pointers start as null.
    Close();
    status_.dispose();
    throw;
  }
}

RawSession::~RawSession() {
  Close();
  status_.dispose();
}

// Ends the transaction before detaching, as the engine refuses to detach while one is active. A
// successful commit() or detach() consumes its interface; release() is called only after a
// failure.
void RawSession::Close() {
  CheckStatusWrapper quiet(master_->getStatus());
  if (transaction_ != nullptr) {
    transaction_->commit(&quiet);
    if (quiet.getState() & IStatus::STATE_ERRORS) transaction_->release();
    transaction_ = nullptr;
  }
  if (attachment_ != nullptr) {
    // Clears what the commit may have left, so that its error is not taken for one of the detach.
    quiet.init();
    attachment_->detach(&quiet);
    if (quiet.getState() & IStatus::STATE_ERRORS) attachment_->release();
    attachment_ = nullptr;
  }
  Release(provider_);
  quiet.dispose();
}

void RawSession::CommitRetaining() {
  // Commits but keeps the transaction's context, so the pointer and the statements prepared under
  // it stay usable for the next post.
  transaction_->commitRetaining(&status_);
}

RawCursor::RawCursor(RawSession& session, const std::string& sql) : session_(session) {
  ThrowStatusWrapper& status = session_.status();
  statement_ =
      session_.attachment()->prepare(&status, session_.transaction(), 0, sql.c_str(),
                                     SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
  metadata_ = statement_->getOutputMetadata(&status);
  messageLength_ = metadata_->getMessageLength(&status);
  for (unsigned i = 0; i < metadata_->getCount(&status); ++i) {
    // Bit 0 of a Firebird type code is the nullable flag. Clearing it turns 497 into 496, so both
    // compare equal to SQL_LONG later on.
    columns_.push_back({metadata_->getType(&status, i) & ~1u, metadata_->getOffset(&status, i),
                        metadata_->getNullOffset(&status, i)});
  }
  buffer_.resize(messageLength_);
}

// The result set goes before the statement it was opened from.
RawCursor::~RawCursor() {
  CloseResultSet();
  Release(metadata_);
  FreeStatement(statement_);
}

void RawCursor::CloseResultSet() {
  if (resultSet_ == nullptr) return;
  CheckStatusWrapper quiet(Master()->getStatus());
  resultSet_->close(&quiet);
  if (quiet.getState() & IStatus::STATE_ERRORS) resultSet_->release();
  quiet.dispose();
  resultSet_ = nullptr;
}

// The old result set is closed first because a statement can have only one open cursor. Until the
// first call atEnd_ is true, so a Fetch() before it returns 0.
void RawCursor::Execute() {
  CloseResultSet();
  ReleaseRows();
  resultSet_ = statement_->openCursor(&session_.status(), session_.transaction(), nullptr, nullptr,
                                      metadata_, 0);
  atEnd_ = false;
}

bool RawCursor::FetchOne() {
  if (atEnd_) return false;
  // Errors throw through the status, so any other result here means no more rows. The result set
  // is closed at once, and atEnd_ keeps later calls away from the null pointer; the kept rows stay
  // readable.
  if (resultSet_->fetchNext(&session_.status(), buffer_.data()) != IStatus::RESULT_OK) {
    atEnd_ = true;
    CloseResultSet();
    return false;
  }
  return true;
}

// Appends each message whole, so row n starts at n * messageLength_. The end is noticed only by a
// fetch that finds nothing: with exactly 50 rows, Fetch(50) returns 50 and AtEnd() stays false
// until the next call.
int RawCursor::Fetch(int maxRows) {
  int fetched = 0;
  while (fetched < maxRows && FetchOne()) {
    arena_.insert(arena_.end(), buffer_.begin(), buffer_.end());
    ++fetched;
  }
  return fetched;
}

// Each row overwrites the last in buffer_, so RowCount() does not change.
int RawCursor::Skip(int maxRows) {
  int fetched = 0;
  while (fetched < maxRows && FetchOne()) ++fetched;
  return fetched;
}

QVariant RawCursor::ValueAt(int row, unsigned column) const {
  // Widened before multiplying: 10,000,000 rows of 500 bytes make 5,000,000,000, more than 32 bits
  // hold.
  const unsigned char* message = arena_.data() + static_cast<std::size_t>(row) * messageLength_;
  const Column& c = columns_.at(column);
  std::int16_t null = 0;
  // Fields are copied out with memcpy because a position in the byte arena need not be aligned for
  // its type.
  std::memcpy(&null, message + c.nullOffset, sizeof null);
  if (null != 0) return {};
  const unsigned char* data = message + c.offset;
  switch (c.type) {
    case SQL_SHORT: {
      std::int16_t value;
      std::memcpy(&value, data, sizeof value);
      return int{value};
    }
    case SQL_LONG:
    case SQL_INT64:
      return static_cast<qlonglong>(IntegerAt(row, column));
    case SQL_DOUBLE: {
      double value;
      std::memcpy(&value, data, sizeof value);
      return value;
    }
    case SQL_VARYING: {
      // The text follows a two-byte length that counts bytes, not characters: "José" in UTF-8 has
      // length 5.
      std::uint16_t length;
      std::memcpy(&length, data, sizeof length);
      return QString::fromUtf8(reinterpret_cast<const char*>(data + 2), length);
    }
    case SQL_TIMESTAMP: {
      ISC_TIMESTAMP stamp;
      std::memcpy(&stamp, data, sizeof stamp);
      unsigned year, month, day, hours, minutes, seconds, fractions;
      IUtil* util = Master()->getUtilInterface();
      util->decodeDate(stamp.timestamp_date, &year, &month, &day);
      util->decodeTime(stamp.timestamp_time, &hours, &minutes, &seconds, &fractions);
      // Firebird counts fractions in ten-thousandths of a second and QTime takes milliseconds:
      // 1234 becomes 123, the last digit dropped.
      return QDateTime(QDate(year, month, day),
                       QTime(hours, minutes, seconds, static_cast<int>(fractions / 10)));
    }
    default:
      // Throws instead of returning an empty QVariant, which would read as null.
      throw std::runtime_error("column kind not decoded by the raw contender");
  }
}

std::int64_t RawCursor::IntegerAt(int row, unsigned column) const {
  const unsigned char* message = arena_.data() + static_cast<std::size_t>(row) * messageLength_;
  const Column& c = columns_.at(column);
  std::int16_t null = 0;
  std::memcpy(&null, message + c.nullOffset, sizeof null);
  // Tested before the type, so a null gives 0 even in a column that is not an integer.
  if (null != 0) return 0;
  if (c.type == SQL_INT64) {
    std::int64_t value = 0;
    std::memcpy(&value, message + c.offset, sizeof value);
    return value;
  }
  if (c.type != SQL_LONG) throw std::runtime_error("not an integer column");
  std::int32_t value = 0;
  std::memcpy(&value, message + c.offset, sizeof value);
  return value;
}

void RawCursor::ReleaseRows() {
  arena_.clear();
  // clear() alone keeps the capacity; this asks for the memory back, so one figure's rows do not
  // weigh on the next.
  arena_.shrink_to_fit();
}

RawSalaryUpdate::RawSalaryUpdate(RawSession& session) : session_(session) {
  ThrowStatusWrapper& status = session_.status();
  statement_ = session_.attachment()->prepare(&status, session_.transaction(), 0,
                                              "update EMPLOYEE set SALARY = ? where EMPNO = ?",
                                              SQL_DIALECT_V6, 0);
  metadata_ = statement_->getInputMetadata(&status);
  // Execute() copies a raw double and a raw 32-bit integer into the message; with other types,
  // such as a scaled integer salary, the engine would misread those bytes.
  if (metadata_->getType(&status, 0) != SQL_DOUBLE || metadata_->getType(&status, 1) != SQL_LONG) {
    throw std::runtime_error("unexpected parameter types of the salary update");
  }
  buffer_.assign(metadata_->getMessageLength(&status), 0);
}

RawSalaryUpdate::~RawSalaryUpdate() {
  Release(metadata_);
  FreeStatement(statement_);
}

// Fills the one reused message and runs the update without committing, which is left to the
// caller. An EMPNO that does not exist changes nothing and raises no error.
void RawSalaryUpdate::Execute(std::int32_t empNo, double salary) {
  ThrowStatusWrapper& status = session_.status();
  std::memcpy(buffer_.data() + metadata_->getOffset(&status, 0), &salary, sizeof salary);
  std::memcpy(buffer_.data() + metadata_->getOffset(&status, 1), &empNo, sizeof empNo);
  const std::int16_t notNull = 0;
  for (unsigned i = 0; i < 2; ++i) {
    std::memcpy(buffer_.data() + metadata_->getNullOffset(&status, i), &notNull, sizeof notNull);
  }
  statement_->execute(&status, session_.transaction(), metadata_, buffer_.data(), nullptr, nullptr);
}

// Only the first row and column are read. A null result, such as max() over an empty table, comes
// back as 0.
std::int64_t RawScalar(RawSession& session, const std::string& sql) {
  RawCursor cursor(session, sql);
  cursor.Execute();
  if (cursor.Fetch(1) != 1) throw std::runtime_error("no row from: " + sql);
  return cursor.IntegerAt(0, 0);
}

std::string RawErrorText(const FbException& error) {
  char text[1024];
  Master()->getUtilInterface()->formatStatus(text, sizeof text, error.getStatus());
  return text;
}
