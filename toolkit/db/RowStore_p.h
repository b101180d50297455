#pragma once
// Private to the data layer: fetched rows kept as the raw fetched messages, all of one length,
// in chunks that never move (so a row's address stays valid while rows are appended). Owns
// its memory.

#include <cstdint>
#include <memory>
#include <vector>

class RowStore {
 public:
  void Reset(unsigned rowLength);
  void Clear() { Reset(rowLength_); }
  uint32_t Count() const { return count_; }
  const char* Row(uint32_t slot) const;
  uint32_t Append(const char* message);  // a new slot at the end holding a copy of message
  void Write(uint32_t slot, const char* message);
  unsigned RowLength() const { return rowLength_; }
  size_t BytesReserved() const;

 private:
  // The first chunk is small so that one-row datasets stay small; the others are large.
  static constexpr uint32_t kFirstChunkRows = 16;
  static constexpr size_t kChunkBytes = 256 * 1024;

  uint32_t RowsPerChunk() const;
  void Locate(uint32_t slot, size_t* chunk, size_t* index) const;
  char* At(uint32_t slot) const;

  unsigned rowLength_ = 0;
  uint32_t count_ = 0;
  std::vector<std::unique_ptr<char[]>> chunks_;
};
