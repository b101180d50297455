/*
 * Keeps the state of two incremental reads of a result: the open cursor, the condition parts still
 * to read, the anchor row and a copy of the last row given. Parts are taken from the front, and
 * the pieces of a cut part go in ahead of the rest, so rows keep their order. The backward read
 * adds a front row to resume from and ranges of integer values. For those the calls run
 * StartRanges, NextRange, RangeOpened, Gave for each row, then RangeEnded before the next
 * NextRange.
 */
#include "toolkit/db/ReadCursors_p.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace {

// A range of values read towards the start should hold about this many rows; one that held
// fewer makes the next one wider.
constexpr int kRangeRows = 256;

// Tests against a quarter of the maximum before multiplying, since signed overflow is undefined; a
// width past that stays at the maximum.
qint64 WidenedRange(qint64 width) {
  return width > std::numeric_limits<qint64>::max() / 4 ? std::numeric_limits<qint64>::max()
                                                        : width * 4;
}

}  // namespace

// ---------------------------------------------------------------------------------- parted

void PartedRead::Begin(std::vector<SeekCondition> parts, std::vector<char> anchor) {
  CloseCursor();
  anchor_ = std::move(anchor);
  last_.clear();
  parts_ = std::move(parts);
}

void PartedRead::OpenWhole(Firebird::IResultSet* cursor) {
  deferred_ = false;
  parts_.clear();
  anchor_.clear();
  last_.clear();
  cursor_.reset(cursor);
}

std::optional<SeekCondition> PartedRead::TakePart() {
  if (parts_.empty()) return std::nullopt;
  SeekCondition part = std::move(parts_.front());
  parts_.erase(parts_.begin());
  return part;
}

void PartedRead::PutFirst(std::vector<SeekCondition> pieces) {
  // Rows given before the cut are not the pieces' own: their end goes on from none of them.
  last_.clear();
  parts_.insert(parts_.begin(), std::make_move_iterator(pieces.begin()),
                std::make_move_iterator(pieces.end()));
}

bool PartedRead::AnchorAtLast() {
  if (last_.empty()) return false;
  anchor_ = last_;
  return true;
}

void PartedRead::Gave(const char* row, size_t length) {
  // With no part left nothing will need a new anchor, so the copy of each row is skipped.
  if (!parts_.empty()) last_.assign(row, row + length);
}

void PartedRead::CloseCursor() noexcept {
  deferred_ = false;
  if (!cursor_) return;
  fb::Status status;
  fb::CloseResultSet(cursor_, status);
}

void PartedRead::Close() noexcept {
  CloseCursor();
  parts_.clear();
  anchor_.clear();
  last_.clear();
}

// ---------------------------------------------------------------------------------- behind

void ReadBehind::Close() noexcept {
  PartedRead::Close();
  ranges_.on = false;
  front_.clear();
}

void ReadBehind::Begin(std::vector<SeekCondition> parts, std::vector<char> anchor) {
  // Close here also drops the ranges and the front, so a front from the earlier read cannot match
  // in ResumesAt.
  Close();
  PartedRead::Begin(std::move(parts), std::move(anchor));
}

bool ReadBehind::ResumesAt(const char* row) {
  // Compares byte by byte over the stored front's length, so the row must be at least that long.
  const bool resumes = row && !front_.empty() && std::equal(front_.begin(), front_.end(), row);
  front_.clear();
  return resumes;
}

void ReadBehind::LeftOffAt(const char* front, size_t length) {
  if (!front || (!IsOpen() && !PartsLeft() && !ranges_.on)) {
    front_.clear();
    return;
  }
  front_.assign(front, front + length);
}

void ReadBehind::Gave(const std::vector<char>& row) {
  ++ranges_.rows;
  PartedRead::Gave(row.data(), row.size());
}

void ReadBehind::StartRanges(qint64 high, qint64 lowest, int wanted) {
  ranges_.on = true;
  ranges_.below = high;
  ranges_.lowest = lowest;
  ranges_.width = qMax<qint64>(2 * wanted, kRangeRows);
}

// Changes nothing: the same range comes back until RangeOpened moves the upper bound.
std::optional<std::pair<qint64, qint64>> ReadBehind::NextRange() const {
  if (!ranges_.on || ranges_.below < ranges_.lowest) return std::nullopt;
  const qint64 high = ranges_.below;
  // The span in unsigned arithmetic: it may not fit a signed one.
  const quint64 span = static_cast<quint64>(high) - static_cast<quint64>(ranges_.lowest);
  // Both ends count: from 1000 down to 1 with width 256, low is 745, and the next range ends at
  // 744. With 100 left at that width, low is 1.
  const qint64 low = span < static_cast<quint64>(ranges_.width)
                         ? ranges_.lowest
                         : static_cast<qint64>(static_cast<quint64>(high) -
                                               static_cast<quint64>(ranges_.width) + 1);
  return std::make_pair(low, high);
}

void ReadBehind::RangeOpened(Firebird::IResultSet* cursor, qint64 low) {
  Opened(cursor);
  ranges_.rows = 0;
  if (low == ranges_.lowest)
    ranges_.below = ranges_.lowest - 1;  // this is the last range
  else
    ranges_.below = low - 1;
}

void ReadBehind::RangeEnded() {
  // A width of 256 that gave 10 rows becomes 1024; it never shrinks until StartRanges sets it
  // again.
  if (ranges_.rows < kRangeRows) ranges_.width = WidenedRange(ranges_.width);
}
