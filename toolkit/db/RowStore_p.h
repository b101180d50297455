#pragma once
// Private to the data layer: fetched rows kept compactly, each value at its actual length (a
// varying string by its length, a fixed string without its padding, a null by one bit), one
// after the other in large chunks. Owns its memory.
//
// A row is read back as a whole message of the dataset's layout, rebuilt on demand; the two
// rows rebuilt last stay at hand, so a reader may hold two rows at once.

#include <cstdint>
#include <memory>
#include <vector>

#include "toolkit/db/MessageLayout_p.h"

class RowStore {
 public:
  void Reset(const fb::Layout& layout);
  void Clear();
  uint32_t Count() const { return static_cast<uint32_t>(where_.size()); }
  // The row's message; valid until the row is written or two other rows are read.
  const char* Row(uint32_t slot) const;
  uint32_t Append(const char* message);  // a new slot at the end holding the message's values
  void Write(uint32_t slot, const char* message);
  unsigned RowLength() const { return layout_.length; }
  const fb::Layout& Layout() const { return layout_; }
  size_t BytesReserved() const;

 private:
  static constexpr size_t kChunkBytes = 256 * 1024;
  // The first chunk is small so that one-row datasets stay small.
  static constexpr size_t kFirstChunkBytes = 4 * 1024;

  // Where a row's compact form starts: chunk in the high bits, offset in the low ones.
  static constexpr unsigned kOffsetBits = 32;
  uint64_t Place(const char* message);
  size_t CompactLength(const char* message) const;
  void Expand(const char* compact, char* message) const;

  fb::Layout layout_;
  unsigned nullBytes_ = 0;
  size_t longestCompact_ = 0;  // the compact form of a row with every value at full length
  std::vector<uint64_t> where_;
  std::vector<std::unique_ptr<char[]>> chunks_;
  std::vector<size_t> chunkSizes_;
  size_t used_ = 0;  // bytes taken in the last chunk

  struct Rebuilt {
    uint32_t slot = UINT32_MAX;
    std::vector<char> message;
  };
  mutable Rebuilt rebuilt_[2];
  mutable unsigned nextRebuilt_ = 0;
};
