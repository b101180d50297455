#pragma once
// Private to the data layer: the blob contents a dataset holds besides the blob ids in its rows.
// Owns three kinds of content, by column: what the user set while editing (pending), what a
// post wrote and no row refresh replaced yet (posted, by slot), and what was read for the
// current row (cache, one row only).

#include <QByteArray>
#include <QVariant>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

class BlobValues {
 public:
  // --- while editing: column -> new content (invalid: null)
  const QVariant* Pending(int column) const;
  void SetPending(int column, const QVariant& content) { pending_[column] = content; }
  const std::map<int, QVariant>& AllPending() const { return pending_; }
  void ClearPending() { pending_.clear(); }
  // The post wrote the pending contents into the row at slot: they become its posted ones.
  void PendingPosted(uint32_t slot);

  // --- written by a post
  const QByteArray* Posted(uint32_t slot, int column) const;
  // The content the row at slot holds as this dataset read it, where its blob id cannot be
  // read any more (another connection's): taken as written by this dataset.
  void KeepAsRead(uint32_t slot, int column, const QByteArray& content) {
    posted_[slot][column] = content;
  }
  // A row refresh read the column again: its posted content is no longer needed.
  void ForgetPosted(uint32_t slot, int column);
  void DropRow(uint32_t slot);  // the row went away
  // Only the rows that were in oldSlots stay, row i of them now in slot i.
  void KeepSlots(const std::vector<uint32_t>& oldSlots);

  // --- read for the current row
  const QByteArray* Cached(uint32_t slot, int column) const;
  void Cache(uint32_t slot, int column, const QByteArray& content);
  void ForgetCache();

  void Clear();

 private:
  std::map<int, QVariant> pending_;
  std::unordered_map<uint32_t, std::map<int, QByteArray>> posted_;
  std::optional<uint32_t> cacheSlot_;
  std::map<int, QByteArray> cache_;
};
