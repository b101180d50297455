#pragma once
// Private to the data layer: the order a dataset's rows come in while it is open, as the
// columns of its select, and whether it is keyed: a total order, the key included, in which
// far rows are reached by key instead of by reading every row before them. Worked out once the
// select is prepared (DatasetCore::ResolveKeyedOrder); only this class writes it.

#include <utility>
#include <vector>

#include "toolkit/db/KeyedOrder_p.h"

class ResolvedOrder {
 public:
  const std::vector<OrderColumn>& Columns() const { return columns_; }
  bool Keyed() const { return keyed_; }

  // No order to go by: rows are reached by reading on from the start.
  void Unkeyed() {
    columns_.clear();
    keyed_ = false;
  }
  // A total order: these columns, the key's among them.
  void KeyedBy(std::vector<OrderColumn> columns) {
    columns_ = std::move(columns);
    keyed_ = true;
  }

 private:
  std::vector<OrderColumn> columns_;
  bool keyed_ = false;
};
