#pragma once
// Private to the data layer: a dataset's prepared writing statement together with the column
// each "?" takes its value from (the dataset runs it, binding from its current record). Owns
// the prepared statement.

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
