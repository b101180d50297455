#include "toolkit/db/RowStore_p.h"

#include <algorithm>
#include <cstring>

void RowStore::Reset(unsigned rowLength) {
  rowLength_ = std::max(1u, rowLength);
  count_ = 0;
  chunks_.clear();
}

uint32_t RowStore::RowsPerChunk() const {
  return static_cast<uint32_t>(std::max<size_t>(1, kChunkBytes / rowLength_));
}

void RowStore::Locate(uint32_t slot, size_t* chunk, size_t* index) const {
  if (slot < kFirstChunkRows) {
    *chunk = 0;
    *index = slot;
    return;
  }
  const uint32_t rest = slot - kFirstChunkRows;
  *chunk = 1 + rest / RowsPerChunk();
  *index = rest % RowsPerChunk();
}

char* RowStore::At(uint32_t slot) const {
  size_t chunk = 0, index = 0;
  Locate(slot, &chunk, &index);
  return chunks_[chunk].get() + index * rowLength_;
}

const char* RowStore::Row(uint32_t slot) const {
  return At(slot);
}

void RowStore::Write(uint32_t slot, const char* message) {
  std::memcpy(At(slot), message, rowLength_);
}

uint32_t RowStore::Append(const char* message) {
  size_t chunk = 0, index = 0;
  Locate(count_, &chunk, &index);
  if (chunk >= chunks_.size()) {
    const size_t rows = chunk == 0 ? kFirstChunkRows : RowsPerChunk();
    // Not zeroed: every slot is filled whole when it is taken, and untouched pages of a large
    // chunk then cost no memory until rows reach them.
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(rows * rowLength_));
  }
  std::memcpy(chunks_[chunk].get() + index * rowLength_, message, rowLength_);
  return count_++;
}

size_t RowStore::BytesReserved() const {
  size_t bytes = 0;
  for (size_t i = 0; i < chunks_.size(); ++i)
    bytes += (i == 0 ? kFirstChunkRows : RowsPerChunk()) * static_cast<size_t>(rowLength_);
  return bytes;
}
