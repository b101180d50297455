/*
 * Packs fetched messages into chunks and rebuilds them on demand. A packed row is one null bit per
 * column, then the values that are not null in column order; no offsets are kept, so it can only
 * be read from front to back with the layout that packed it. Append and Write both go through
 * Place, which adds the bytes at the end of the last chunk, and where_ leads from a slot to them.
 */
#include "toolkit/db/RowStore_p.h"

#include <algorithm>
#include <cstring>

namespace {

// Fixed text is kept without the padding the engine adds (spaces, zero bytes for octets).
unsigned TrimmedTextLength(const fb::Column& c, const char* p) {
  unsigned n = c.length;
  // A text of nothing but padding ends up with length 0; it stays distinct from null, which has
  // its own bit.
  const char pad = c.IsOctets() ? '\0' : ' ';
  while (n > 0 && p[n - 1] == pad) --n;
  return n;
}

bool Varies(const fb::Column& c) {
  return c.sqlType == SQL_VARYING || c.sqlType == SQL_TEXT;
}

}  // namespace

void RowStore::Reset(const fb::Layout& layout) {
  layout_ = layout;
  // One bit per column, rounded up to whole bytes: 8 columns take 1 byte, 9 take 2.
  nullBytes_ = static_cast<unsigned>((layout_.columns.size() + 7) / 8);
  longestCompact_ = nullBytes_;
  for (const fb::Column& c : layout_.columns) longestCompact_ += c.length + (Varies(c) ? 2 : 0);
  Clear();
}

void RowStore::Clear() {
  where_.clear();
  where_.shrink_to_fit();
  chunks_.clear();
  chunkSizes_.clear();
  used_ = 0;
  // Slot numbers start again at 0, so a buffer still marked with an old slot would pass for a new
  // row. The buffers are also sized here for the layout in use.
  for (Rebuilt& r : rebuilt_) {
    r.slot = UINT32_MAX;
    r.message.assign(layout_.length, 0);
  }
}

// Must count exactly the bytes Place writes, since Place relies on it to know that the row fits in
// the chunk.
size_t RowStore::CompactLength(const char* message) const {
  size_t n = nullBytes_;
  for (const fb::Column& c : layout_.columns) {
    if (c.IsNull(message)) continue;
    const char* p = message + c.offset;
    if (c.sqlType == SQL_VARYING) {
      unsigned short length = 0;
      std::memcpy(&length, p, 2);
      n += 2 + length;
    } else if (c.sqlType == SQL_TEXT) {
      n += 2 + TrimmedTextLength(c, p);
    } else {
      n += c.length;
    }
  }
  return n;
}

uint64_t RowStore::Place(const char* message) {
  const size_t room = chunks_.empty() ? 0 : chunkSizes_.back() - used_;
  // Only near a chunk's end is the row measured first: mostly even its longest form fits.
  if (chunks_.empty() || room < longestCompact_) {
    // With 300 bytes left and a longest form of 500, a row that packs into 280 still goes here,
    // while one of 320 opens a new chunk. A row is never split between chunks.
    const size_t length = CompactLength(message);
    if (length > room) {
      // A row longer than a chunk gets a chunk of its own size.
      const size_t size =
          std::max(length, chunks_.empty() ? kFirstChunkBytes : std::max(kChunkBytes, length));
      // Not zeroed: every byte is written before it is read, and untouched pages of a large
      // chunk cost no memory until rows reach them.
      chunks_.push_back(std::make_unique_for_overwrite<char[]>(size));
      chunkSizes_.push_back(size);
      used_ = 0;
    }
  }
  char* out = chunks_.back().get() + used_;
  // The second chunk at offset 100 gives 2^32 + 100; Row takes it apart with the same shift and
  // mask.
  const uint64_t place = (static_cast<uint64_t>(chunks_.size() - 1) << kOffsetBits) | used_;

  // The chunk's memory comes uninitialised and null bits are only ever switched on below, so they
  // must start at zero.
  std::memset(out, 0, nullBytes_);
  char* at = out + nullBytes_;
  for (size_t i = 0; i < layout_.columns.size(); ++i) {
    const fb::Column& c = layout_.columns[i];
    if (c.IsNull(message)) {
      out[i / 8] = static_cast<char>(out[i / 8] | (1 << (i % 8)));
      continue;
    }
    const char* p = message + c.offset;
    if (Varies(c)) {
      unsigned short n = 0;
      if (c.sqlType == SQL_VARYING) {
        std::memcpy(&n, p, 2);
        p += 2;
      } else {
        n = static_cast<unsigned short>(TrimmedTextLength(c, p));
      }
      std::memcpy(at, &n, 2);
      std::memcpy(at + 2, p, n);
      at += 2 + n;
    } else {
      std::memcpy(at, p, c.length);
      at += c.length;
    }
  }
  used_ += static_cast<size_t>(at - out);
  return place;
}

void RowStore::Expand(const char* compact, char* message) const {
  const char* at = compact + nullBytes_;
  for (size_t i = 0; i < layout_.columns.size(); ++i) {
    const fb::Column& c = layout_.columns[i];
    char* p = message + c.offset;
    if (compact[i / 8] & (1 << (i % 8))) {
      c.SetNull(message, true);
      continue;
    }
    // The buffer still holds the row rebuilt in it before, so the flag has to be cleared as well
    // as set. The value bytes of a null column are not touched and mean nothing.
    c.SetNull(message, false);
    if (Varies(c)) {
      unsigned short n = 0;
      std::memcpy(&n, at, 2);
      if (c.sqlType == SQL_VARYING) {
        std::memcpy(p, at, 2);
        std::memcpy(p + 2, at + 2, n);
      } else {
        std::memcpy(p, at + 2, n);
        std::memset(p + n, c.IsOctets() ? '\0' : ' ', c.length - n);
      }
      at += 2 + n;
    } else {
      std::memcpy(p, at, c.length);
      at += c.length;
    }
  }
}

const char* RowStore::Row(uint32_t slot) const {
  for (Rebuilt& r : rebuilt_)
    if (r.slot == slot) return r.message.data();
  Rebuilt& r = rebuilt_[nextRebuilt_];
  nextRebuilt_ = (nextRebuilt_ + 1) % 2;
  const uint64_t place = where_[slot];
  const char* compact = chunks_[static_cast<size_t>(place >> kOffsetBits)].get() +
                        (place & ((uint64_t{1} << kOffsetBits) - 1));
  Expand(compact, r.message.data());
  r.slot = slot;
  return r.message.data();
}

uint32_t RowStore::Append(const char* message) {
  where_.push_back(Place(message));
  return static_cast<uint32_t>(where_.size() - 1);
}

void RowStore::Write(uint32_t slot, const char* message) {
  // The new values go to the end; the old ones stay unused until the store is cleared.
  where_[slot] = Place(message);
  // A buffer rebuilt from the old bytes would go on being returned by Row; forgetting it makes the
  // next read expand the new ones.
  for (Rebuilt& r : rebuilt_)
    if (r.slot == slot) r.slot = UINT32_MAX;
}

// Counts whole chunks, including space not yet filled or no longer used, but not the two rebuilt
// messages.
size_t RowStore::BytesReserved() const {
  size_t bytes = where_.capacity() * sizeof(uint64_t);
  for (size_t size : chunkSizes_) bytes += size;
  return bytes;
}
