/*
 * Stores fixed-size key values back to back in one byte vector whose end is the top of the stack.
 * Push and Find bring a row's key to the same normalized bytes, so a memcmp decides equality, and
 * KeyInto writes a stored key back into a message. The first key on an empty stack fixes the
 * column and the stride that offsets are computed from.
 */
#include "toolkit/db/KeptPlaces_p.h"

#include <cstring>

namespace {

// Below this many bytes a stack keeps what it reserved; above it, a stack that shrank to a
// quarter gives the rest back.
constexpr size_t kKeptReserve = 64 * 1024;

}  // namespace

void KeptPlaces::Normalized(const char* row, char* out) const {
  const char* value = row + key_.offset;
  std::memcpy(out, value, stride_);
  // With length 3 in a 12-byte field, bytes 5 to 11 are zeroed, so leftovers there cannot make
  // equal texts differ.
  if (key_.sqlType == SQL_VARYING) {
    unsigned short length = 0;
    std::memcpy(&length, value, 2);
    const size_t used = 2 + static_cast<size_t>(length);
    if (used < stride_) std::memset(out + used, 0, stride_ - used);
  }
}

void KeptPlaces::Push(const fb::Column& key, const char* row, bool reachesStart) {
  if (bytes_.empty()) {
    key_ = key;
    stride_ = key.length;
    reachesStart_ = reachesStart;
  }
  const size_t at = bytes_.size();
  bytes_.resize(at + stride_);
  Normalized(row, bytes_.data() + at);
}

void KeptPlaces::KeyInto(size_t fromTop, char* message) const {
  const size_t at = bytes_.size() - (fromTop + 1) * stride_;
  std::memcpy(message + key_.offset, bytes_.data() + at, stride_);
  key_.SetNull(message, false);
}

long KeptPlaces::Find(const char* row) const {
  if (Empty()) return -1;
  std::vector<char> probe(stride_);
  Normalized(row, probe.data());
  const size_t count = Count();
  for (size_t fromTop = 0; fromTop < count; ++fromTop)
    if (std::memcmp(bytes_.data() + bytes_.size() - (fromTop + 1) * stride_, probe.data(),
                    stride_) == 0)
      return static_cast<long>(fromTop);
  return -1;
}

void KeptPlaces::Pop(size_t count) {
  // count must not exceed Count(), or the unsigned size wraps around.
  bytes_.resize(bytes_.size() - count * stride_);
  if (bytes_.capacity() > kKeptReserve && bytes_.size() < bytes_.capacity() / 4)
    bytes_.shrink_to_fit();
}

void KeptPlaces::MoveTopTo(KeptPlaces& other, size_t count, bool reachesStart) {
  if (count == 0) return;
  if (other.Empty()) {
    other.key_ = key_;
    other.stride_ = stride_;
    other.reachesStart_ = reachesStart;
  }
  // With C on top of B, C is appended first and B ends on top there.
  for (size_t i = 0; i < count; ++i) {
    const char* top = bytes_.data() + bytes_.size() - (i + 1) * stride_;
    other.bytes_.insert(other.bytes_.end(), top, top + stride_);
  }
  Pop(count);
}

void KeptPlaces::Clear() noexcept {
  // The swap frees the memory, which clear() would keep reserved.
  std::vector<char>().swap(bytes_);
  reachesStart_ = false;
}
