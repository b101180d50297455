#pragma once
// Private to the data layer: a dataset's rows in their order. Owns the row store, the order of
// its slots (once rows were inserted or removed) and the place of an inserted row that is not
// posted yet (it has no slot until it is).
//
// Rows are addressed by their logical index, the pending inserted row included; a slot is where
// a row lives in the store, and stays its address for as long as the row is held.

#include <cstdint>
#include <optional>
#include <vector>

#include "toolkit/db/RowStore_p.h"

class RowIndex {
 public:
  void Reset(const fb::Layout& layout);
  void Clear();

  int StoredCount() const;
  int Count() const { return StoredCount() + (pendingInsert_ >= 0 ? 1 : 0); }
  // Slot of a logical row; nullopt for the pending inserted row and outside the rows.
  std::optional<uint32_t> SlotOf(int row) const;
  // A stored row's message; valid until the row is written or two other rows are read.
  const char* Row(uint32_t slot) const { return store_.Row(slot); }
  // Replaces a stored row's message by a whole new one.
  void Write(uint32_t slot, const char* message) { store_.Write(slot, message); }

  // A fetched row after the last one.
  void Append(const char* message);
  // Fetched rows before the first one, in their order.
  void Prepend(const std::vector<std::vector<char>>& messages);
  // A posted inserted row at logical index row (where the pending insert was).
  uint32_t InsertAt(int row, const char* message);
  // Takes out the stored row at logical index row; returns its slot.
  uint32_t RemoveAt(int row);
  // Keeps only the stored rows [first, first + count), in a store of their own size (their
  // memory is given back); no insertion may be pending. Returns each kept row's old slot: row
  // i of them lives in slot i now.
  std::vector<uint32_t> Keep(int first, int count);

  int PendingInsert() const { return pendingInsert_; }  // -1 when there is none
  void SetPendingInsert(int row) { pendingInsert_ = row; }

  unsigned RowLength() const { return store_.RowLength(); }
  size_t BytesReserved() const { return store_.BytesReserved() + order_.capacity() * 4; }

 private:
  void EnsureOrdered();

  RowStore store_;
  bool ordered_ = false;         // false: logical row i is stored in slot i
  std::vector<uint32_t> order_;  // logical row -> slot, once rows were inserted or removed
  int pendingInsert_ = -1;       // logical index of the unposted inserted row
};
