#pragma once
// Private to the data layer: a dataset's two reads of its result in the order, each kept open
// between calls so that reading on goes on with it instead of making the engine find (or, in
// an order no index serves, sort) the same rows again. The read ahead gives the rows after the
// held ones; the read behind gives those before them, nearest first.
//
// A keyed read goes part after part: the conditions that select the rows beyond a row (its
// anchor), or the pieces an index walk cut one of them into. When a cut piece ends, the read
// goes on beyond the last row it gave. Only these classes write their state; the dataset core
// says what to open and when.

#include <QtGlobal>
#include <optional>
#include <utility>
#include <vector>

#include "toolkit/db/FirebirdApi_p.h"
#include "toolkit/db/KeyedOrder_p.h"

class PartedRead {
 public:
  // Whether the read may give more rows: its cursor is open, or opens on the next read.
  bool IsOpen() const { return cursor_ || deferred_; }
  // The parts are set but no cursor is open for them yet.
  bool Deferred() const { return deferred_ && !cursor_; }
  Firebird::IResultSet* Cursor() const { return cursor_.get(); }
  // The row the parts select the rows beyond; nullptr when there is none.
  const char* Anchor() const { return anchor_.empty() ? nullptr : anchor_.data(); }
  bool PartsLeft() const { return !parts_.empty(); }
  const std::vector<SeekCondition>& Parts() const { return parts_; }

  // A read of the parts beyond the anchor: the open cursor closed, no row given yet.
  void Begin(std::vector<SeekCondition> parts, std::vector<char> anchor);
  // After Begin: the first part's cursor is opened only when rows are asked for, so that a
  // read let go and set up again on every step back costs nothing until it is read.
  void Defer() { deferred_ = true; }
  // The deferred cursor is being opened (or no part had a row): no longer deferred.
  void Undefer() { deferred_ = false; }
  // The whole select as one cursor, with no parts to go on with.
  void OpenWhole(Firebird::IResultSet* cursor);
  // The next part to read, taken off those left; none when no part is left.
  std::optional<SeekCondition> TakePart();
  // The parts left from now on: the parts beyond the new anchor.
  void ReplaceParts(std::vector<SeekCondition> parts) { parts_ = std::move(parts); }
  // The pieces a part was cut into, read before the parts left after it.
  void PutFirst(std::vector<SeekCondition> pieces);
  // A cut piece ended: the last row its pieces gave is the anchor from now on. False when
  // they gave none (the parts left after the part cut are still the ones to read).
  bool AnchorAtLast();
  // The cursor of the part taken, once the one before it is closed.
  void Opened(Firebird::IResultSet* cursor) {
    deferred_ = false;
    cursor_.reset(cursor);
  }
  // The cursor gave this row (a message of the layout): a cut piece goes on beyond it, so it
  // is kept while parts are left.
  void Gave(const char* row, size_t length);
  // The cursor ended or is given up (a deferred one too); the parts left stay.
  void CloseCursor() noexcept;
  // Nothing is left to read: the cursor, the parts, the anchor and the last row go together.
  void Close() noexcept;

 private:
  fb::Ref<Firebird::IResultSet> cursor_;
  std::vector<SeekCondition> parts_;
  std::vector<char> anchor_;
  std::vector<char> last_;
  bool deferred_ = false;
};

// The read towards the start. It goes on only from the first held row as it left it (its
// front): rows put in front of the held ones since then are not where it stopped.
//
// Towards lower values of an integer first column it goes range by range of that column's
// values, each read in the order's index direction and sorted on its own, so that no index
// needs to run the other way: the next range ends at `below`, none is left under `lowest`.
class ReadBehind : public PartedRead {
 public:
  // Nothing is left to read, and it goes on from no row: its ranges and front go too.
  void Close() noexcept;
  // A read of the parts before the anchor, anew.
  void Begin(std::vector<SeekCondition> parts, std::vector<char> anchor);

  // Whether the read left off at this row (a message of the layout), so that it goes on from
  // it. Either way it has no front until LeftOffAt: the rows it reads are not in front yet.
  bool ResumesAt(const char* row);
  // The first held row once the rows read are in front of the held ones; kept only while the
  // read has more to give.
  void LeftOffAt(const char* front, size_t length);

  void Gave(const std::vector<char>& row);

  // --- ranges of the first column's values
  bool InRanges() const { return ranges_.on; }
  // Ranges from high down to lowest, the first wide enough for about twice the rows wanted.
  void StartRanges(qint64 high, qint64 lowest, int wanted);
  // The values of the next range to read (lowest first); none when no range is left.
  std::optional<std::pair<qint64, qint64>> NextRange() const;
  // The range from low up is being read through this cursor.
  void RangeOpened(Firebird::IResultSet* cursor, qint64 low);
  // The open range ended: one that gave too few rows for a screen makes the next one wider.
  void RangeEnded();
  void StopRanges() { ranges_.on = false; }

 private:
  struct Ranges {
    bool on = false;
    qint64 below = 0;  // the next range's highest value
    qint64 lowest = 0;
    qint64 width = 0;
    int rows = 0;  // rows the open range gave so far
  } ranges_;
  std::vector<char> front_;
};
