/*
 * Keeps the current row's index, the end flags and the window's offset in the result in step while
 * rows are moved over, read, let go or removed. Moves go through Place, then set the end flags
 * themselves, so running into an end is recorded even when nothing moved. While atStart_ holds, it
 * overrides rowsBeforeWindow_.
 */
#include "toolkit/db/DatasetPosition_p.h"

bool DatasetPosition::Place(int row) {
  // A let-go row leaves current_ at -1, so without the flag test Place(-1) would report no change.
  if (row == current_ && !letGo_) return false;
  current_ = row;
  letGo_ = false;
  return true;
}

bool DatasetPosition::ToFirst(int rows) {
  const bool moved = rows > 0 && Place(0);
  bof_ = true;
  eof_ = rows == 0;
  return moved;
}

bool DatasetPosition::ToLast(int rows) {
  const bool moved = rows > 0 && Place(rows - 1);
  eof_ = true;
  bof_ = rows == 0;
  return moved;
}

bool DatasetPosition::Back(int rows) {
  const bool moved = current_ > 0 && Place(current_ - 1);
  bof_ = !moved;
  eof_ = rows == 0;
  return moved;
}

bool DatasetPosition::Forward(int rows) {
  const bool moved = current_ + 1 < rows && Place(current_ + 1);
  eof_ = !moved;
  bof_ = rows == 0;
  return moved;
}

bool DatasetPosition::To(int row) {
  const bool moved = Place(row);
  bof_ = eof_ = false;
  return moved;
}

bool DatasetPosition::Refound(int row, int rows) {
  const bool moved = Place(row);
  bof_ = row <= 0;
  eof_ = rows == 0;
  return moved;
}

void DatasetPosition::Anchored(int rows) {
  // Row 0 of a window read mid-result is not the first end, hence the atStart_ test.
  bof_ = current_ <= 0 && atStart_;
  eof_ = rows == 0;
}

void DatasetPosition::Reset() {
  current_ = -1;
  letGo_ = false;
  bof_ = eof_ = true;
  FromStart();
}

void DatasetPosition::FromStart() {
  atStart_ = true;
  rowsBeforeWindow_ = -1;
  beforeCarried_ = false;
}

void DatasetPosition::Window(bool atStart, int current) {
  atStart_ = atStart;
  rowsBeforeWindow_ = -1;
  beforeCarried_ = false;
  current_ = current;
  letGo_ = false;
}

void DatasetPosition::RowsPrepended(int got, bool reachedStart) {
  // Comes before the early return, since a read that got no rows can still prove the start was
  // reached.
  if (reachedStart) atStart_ = true;
  if (got <= 0) return;
  if (rowsBeforeWindow_ >= 0) rowsBeforeWindow_ = qMax<qint64>(0, rowsBeforeWindow_ - got);
  if (current_ >= 0) current_ += got;
  if (letGo_) letGoPlace_ += got;
}

void DatasetPosition::FrontLetGo(int count) {
  if (count <= 0) return;
  // Taken before atStart_ is cleared: at the start it is 0, so letting 100 rows go gives 100,
  // where the stored -1 would lose the count.
  const qint64 before = RowsBeforeWindow();
  atStart_ = false;
  rowsBeforeWindow_ = before < 0 ? -1 : before + count;
  if (letGo_) {
    letGoPlace_ -= count;
  } else if (current_ >= count) {
    current_ -= count;
  } else if (current_ >= 0) {
    letGo_ = true;
    placeCarried_ = false;
    // With current_ 30 and count 100 the place becomes -70, that is, 70 rows before the new row 0.
    letGoPlace_ = current_ - count;
    current_ = -1;
  }
  bof_ = false;
}

void DatasetPosition::BackLetGo(int end) {
  if (letGo_ || current_ < end) return;
  letGo_ = true;
  placeCarried_ = false;
  letGoPlace_ = current_;
  current_ = -1;
  eof_ = false;
}

void DatasetPosition::Retaken(int row) {
  letGo_ = false;
  current_ = row;
}

void DatasetPosition::StaysLetGo(int place) {
  current_ = -1;
  letGo_ = true;
  letGoPlace_ = place;
  placeCarried_ = true;
  bof_ = eof_ = false;
}

void DatasetPosition::BeforeWindowCounted(qint64 rows) {
  rowsBeforeWindow_ = rows;
  beforeCarried_ = false;
}

void DatasetPosition::BeforeWindowCarried(qint64 rows) {
  rowsBeforeWindow_ = qMax<qint64>(0, rows);
  beforeCarried_ = true;
}

void DatasetPosition::CurrentCounted(qint64 rows, bool carried) {
  const qint64 before = RowsBeforeWindow();
  if (!letGo_ || before < 0) return;
  // 500 rows before the current one and 620 before row 0 give place -120.
  letGoPlace_ = static_cast<int>(rows - before);
  placeCarried_ = carried;
}

int DatasetPosition::BeginInsert() {
  const int at = current_ < 0 ? 0 : current_;
  current_ = at;
  letGo_ = false;
  bof_ = eof_ = false;
  return at;
}

bool DatasetPosition::StayNear(int removed, int rows) {
  // Removing row 4 of five leaves four rows, so row 3 becomes current.
  const bool moved = Place(rows == 0 ? -1 : qMin(removed, rows - 1));
  bof_ = eof_ = rows == 0;
  return moved;
}
