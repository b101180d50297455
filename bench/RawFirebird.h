#pragma once
// The least a dataset can do on Firebird's OO API: one attachment and transaction, a prepared
// select fetched message by message into one contiguous arena, a prepared update by key.
// RawSession owns its attachment and transaction; RawCursor and RawUpdate own their statements
// and must go before their session.

#include <firebird/Interface.h>

#include <QVariant>

#include <cstdint>
#include <string>
#include <vector>

class RawSession {
 public:
  explicit RawSession(const std::string& path);
  ~RawSession();
  RawSession(const RawSession&) = delete;
  RawSession& operator=(const RawSession&) = delete;

  Firebird::IAttachment* attachment() const { return attachment_; }
  Firebird::ITransaction* transaction() const { return transaction_; }
  Firebird::ThrowStatusWrapper& status() { return status_; }
  void CommitRetaining();

 private:
  void Close();

  Firebird::IMaster* master_;
  Firebird::ThrowStatusWrapper status_;
  Firebird::IProvider* provider_ = nullptr;
  Firebird::IAttachment* attachment_ = nullptr;
  Firebird::ITransaction* transaction_ = nullptr;
};

class RawCursor {
 public:
  RawCursor(RawSession& session, const std::string& sql);
  ~RawCursor();
  RawCursor(const RawCursor&) = delete;
  RawCursor& operator=(const RawCursor&) = delete;

  // Executes the statement again from its first row and forgets the rows kept so far.
  void Execute();
  // Fetches up to maxRows more rows into the arena; returns how many came.
  int Fetch(int maxRows);
  // Fetches and drops rows (only the page cache of the engine remembers them).
  int Skip(int maxRows);
  bool AtEnd() const { return atEnd_; }

  int RowCount() const { return static_cast<int>(arena_.size() / messageLength_); }
  unsigned MessageLength() const { return messageLength_; }
  unsigned ColumnCount() const { return static_cast<unsigned>(columns_.size()); }
  // The integer (INTEGER or BIGINT) of column `column` in kept row `row`; 0 when null.
  std::int64_t IntegerAt(int row, unsigned column) const;
  // The value of a kept row's column as a grid reads it: integers, doubles, UTF-8 text and
  // local timestamps; an invalid QVariant for null.
  QVariant ValueAt(int row, unsigned column) const;
  void ReleaseRows();

 private:
  bool FetchOne();
  void CloseResultSet();

  RawSession& session_;
  Firebird::IStatement* statement_ = nullptr;
  Firebird::IMessageMetadata* metadata_ = nullptr;
  Firebird::IResultSet* resultSet_ = nullptr;
  unsigned messageLength_ = 0;
  struct Column {
    unsigned type, offset, nullOffset;
  };
  std::vector<Column> columns_;
  std::vector<unsigned char> buffer_;
  std::vector<unsigned char> arena_;
  bool atEnd_ = true;
};

// update EMPLOYEE set SALARY = ? where EMPNO = ?
class RawSalaryUpdate {
 public:
  explicit RawSalaryUpdate(RawSession& session);
  ~RawSalaryUpdate();
  RawSalaryUpdate(const RawSalaryUpdate&) = delete;
  RawSalaryUpdate& operator=(const RawSalaryUpdate&) = delete;

  void Execute(std::int32_t empNo, double salary);

 private:
  RawSession& session_;
  Firebird::IStatement* statement_ = nullptr;
  Firebird::IMessageMetadata* metadata_ = nullptr;
  std::vector<unsigned char> buffer_;
};

// Runs a query of one integer (select count(*), max(...)) and returns it.
std::int64_t RawScalar(RawSession& session, const std::string& sql);

// The status text of a Firebird error.
std::string RawErrorText(const Firebird::FbException& error);
