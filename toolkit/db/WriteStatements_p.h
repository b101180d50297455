#pragma once
// Private to the data layer: a dataset's prepared writing statement together with the column
// each "?" takes its value from (the dataset runs it, binding from its current record). Owns
// the prepared statement.

#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "toolkit/db/Prepared_p.h"

struct BoundParam {
  int column;  // layout column the value comes from
  bool old;    // the value as read instead of the current one
};

struct WriteStatement {
  std::unique_ptr<fb::Prepared> prepared;
  std::vector<BoundParam> params;

  explicit operator bool() const { return static_cast<bool>(prepared); }
};

// Raises the "row not found" error when a modify or delete changed no row.
void CheckRowWritten(unsigned affected);

// A table's updates of a row by its identifier that set only some columns: one statement for
// each set of columns a save writes, prepared on first use and kept while the dataset stays
// open (a form's saves change the same few sets). Owns the statements.
class ColumnUpdates {
 public:
  struct Writable {
    int column;      // layout column
    QString quoted;  // its name as the statement says it
  };
  // table: the quoted table name; key: where the row identifier as read comes from.
  void Reset(QString table, std::vector<Writable> writable, BoundParam key);
  void Clear();
  // The update setting those of the columns that are writable; nullptr when none is.
  WriteStatement* For(Firebird::IAttachment* attachment, Firebird::ITransaction* handle,
                      const std::vector<int>& columns);

 private:
  QString table_;
  std::vector<Writable> writable_;
  BoundParam key_{-1, true};
  std::map<std::vector<int>, WriteStatement> prepared_;
};
