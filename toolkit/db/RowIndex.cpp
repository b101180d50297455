/*
 * Maps a dataset's logical row numbers to slots of the row store. As long as rows only arrive at
 * the end, row i is slot i and no order list exists; the first insertion, removal or prepend
 * builds the list, which from then on decides both the order and the count. A row taken out leaves
 * the list at once, but its bytes stay in the store until the store is rebuilt or cleared.
 */
#include "toolkit/db/RowIndex_p.h"

void RowIndex::Reset(const fb::Layout& layout) {
  store_.Reset(layout);
  Clear();
}

void RowIndex::Clear() {
  store_.Clear();
  ordered_ = false;
  order_.clear();
  order_.shrink_to_fit();
  pendingInsert_ = -1;
}

int RowIndex::StoredCount() const {
  return ordered_ ? static_cast<int>(order_.size()) : static_cast<int>(store_.Count());
}

std::optional<uint32_t> RowIndex::SlotOf(int row) const {
  if (pendingInsert_ >= 0) {
    if (row == pendingInsert_) return std::nullopt;
    // Rows after the pending one are numbered one higher than they are stored: with the pending
    // insert at 2, logical row 3 is stored row 2.
    if (row > pendingInsert_) --row;
  }
  if (row < 0 || row >= StoredCount()) return std::nullopt;
  return ordered_ ? order_[static_cast<size_t>(row)] : static_cast<uint32_t>(row);
}

void RowIndex::EnsureOrdered() {
  if (ordered_) return;
  order_.resize(store_.Count());
  for (uint32_t i = 0; i < store_.Count(); ++i) order_[i] = i;
  ordered_ = true;
}

void RowIndex::Append(const char* message) {
  const uint32_t slot = store_.Append(message);
  if (ordered_) order_.push_back(slot);
}

uint32_t RowIndex::InsertAt(int row, const char* message) {
  EnsureOrdered();
  const uint32_t slot = store_.Append(message);
  order_.insert(order_.begin() + row, slot);
  return slot;
}

uint32_t RowIndex::RemoveAt(int row) {
  EnsureOrdered();
  const uint32_t slot = order_[static_cast<size_t>(row)];
  order_.erase(order_.begin() + row);
  return slot;
}

void RowIndex::Prepend(const std::vector<std::vector<char>>& messages) {
  if (messages.empty()) return;
  EnsureOrdered();
  std::vector<uint32_t> added;
  added.reserve(messages.size());
  for (const auto& m : messages) added.push_back(store_.Append(m.data()));
  order_.insert(order_.begin(), added.begin(), added.end());
  // The pending row moves down with its neighbours: from 1 to 4 when three rows come before it.
  if (pendingInsert_ >= 0) pendingInsert_ += static_cast<int>(messages.size());
}

std::vector<uint32_t> RowIndex::Keep(int first, int count) {
  std::vector<uint32_t> old;
  old.reserve(static_cast<size_t>(count));
  for (int row = first; row < first + count; ++row)
    old.push_back(ordered_ ? order_[static_cast<size_t>(row)] : static_cast<uint32_t>(row));
  RowStore kept;
  // The old store must live until every kept row has been copied out of it. Keep(5, 3) on an
  // unordered index returns 5, 6, 7, and those rows now live in slots 0, 1, 2.
  kept.Reset(store_.Layout());
  for (uint32_t slot : old) kept.Append(store_.Row(slot));
  store_ = std::move(kept);
  ordered_ = false;
  order_.clear();
  order_.shrink_to_fit();
  return old;
}
