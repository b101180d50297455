/*
 * Keeps blob contents through an edit, a post and later reads. A post moves the pending contents
 * under the row's slot, where they stay until a refresh, a removed row or Clear drops them; the
 * cache holds one slot at a time. Lookups return a pointer into the maps, or nullptr, good only
 * until that entry changes.
 */
#include "toolkit/db/BlobValues_p.h"

const QVariant* BlobValues::Pending(int column) const {
  const auto it = pending_.find(column);
  return it == pending_.end() ? nullptr : &it->second;
}

void BlobValues::PendingPosted(uint32_t slot) {
  if (!pending_.empty()) {
    auto& posted = posted_[slot];
    // A pending null becomes a null QByteArray, so Posted still finds an entry for the column
    // instead of nullptr.
    for (const auto& [column, content] : pending_) posted[column] = content.toByteArray();
  }
  pending_.clear();
  ForgetCache();
}

const QByteArray* BlobValues::Posted(uint32_t slot, int column) const {
  const auto row = posted_.find(slot);
  if (row == posted_.end()) return nullptr;
  const auto it = row->second.find(column);
  return it == row->second.end() ? nullptr : &it->second;
}

void BlobValues::ForgetPosted(uint32_t slot, int column) {
  const auto row = posted_.find(slot);
  if (row == posted_.end()) return;
  row->second.erase(column);
  if (row->second.empty()) posted_.erase(row);
}

void BlobValues::DropRow(uint32_t slot) {
  posted_.erase(slot);
  ForgetCache();
}

void BlobValues::KeepSlots(const std::vector<uint32_t>& oldSlots) {
  ForgetCache();
  if (posted_.empty()) return;
  std::unordered_map<uint32_t, std::map<int, QByteArray>> kept;
  // With oldSlots {4, 7}, the contents of slot 7 move to slot 1 and those of slot 5 are dropped.
  for (uint32_t i = 0; i < oldSlots.size(); ++i) {
    const auto it = posted_.find(oldSlots[i]);
    if (it != posted_.end()) kept.emplace(i, std::move(it->second));
  }
  posted_ = std::move(kept);
}

const QByteArray* BlobValues::Cached(uint32_t slot, int column) const {
  if (cacheSlot_ != slot) return nullptr;
  const auto it = cache_.find(column);
  return it == cache_.end() ? nullptr : &it->second;
}

void BlobValues::Cache(uint32_t slot, int column, const QByteArray& content) {
  if (cacheSlot_ != slot) {
    cache_.clear();
    cacheSlot_ = slot;
  }
  cache_[column] = content;
}

void BlobValues::ForgetCache() {
  cacheSlot_.reset();
  cache_.clear();
}

void BlobValues::Clear() {
  pending_.clear();
  posted_.clear();
  ForgetCache();
}
