// Moving a dataset's current row (first, prior, next, last, to a row) and reading more rows
// after or before the held ones; where the held rows lie in the result.

#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Dataset.h"
#include "toolkit/db/DatasetAction_p.h"
#include "toolkit/db/DatasetCore_p.h"
#include "toolkit/db/LongCall.h"

void Dataset::First() try {
  const DatasetAction action(*this);
  DatasetCore& d = *core_;
  d.CheckActive();
  d.Settle();
  // Rows held from far away are let go: the first rows are read again (by the index; in an
  // order the engine sorts, by the places its sort gave them).
  if (!d.position.AtStart() || (d.Keyed() && d.RowCount() > d.settings.SequentialReach())) {
    if (!d.FirstWithoutSort()) {
      d.ReopenAtStart();
      d.position.ToFirst(d.RowCount());
    }
    d.Notify(DataEvent::DataSetChange);
    return;
  }
  if (d.RowCount() == 0) d.FetchRows(1, true);
  d.AnnounceMove(d.position.ToFirst(d.RowCount()));
} catch (const DatabaseError&) {
  const RetryAfterLoss retry(*this);
  return First();
}

void Dataset::Prior() try {
  const DatasetAction action(*this);
  DatasetCore& d = *core_;
  d.CheckActive();
  d.Settle();
  d.BringBackCurrent();
  if (d.Current() == 0) d.FetchBefore(kBatchBefore, true);
  d.AnnounceMove(d.position.Back(d.RowCount()));
  d.LetGoAhead(true);
} catch (const DatabaseError&) {
  const RetryAfterLoss retry(*this);
  return Prior();
}

void Dataset::Next() try {
  const DatasetAction action(*this);
  DatasetCore& d = *core_;
  d.CheckActive();
  d.Settle();
  d.BringBackCurrent();
  if (d.Current() + 1 >= d.RowCount()) d.FetchRows(1, true);
  d.AnnounceMove(d.position.Forward(d.RowCount()));
  d.LetGoBehind(true);
} catch (const DatabaseError&) {
  const RetryAfterLoss retry(*this);
  return Next();
}

void Dataset::Last() try {
  const DatasetAction action(*this);
  const LongCallTopic topic(QStringLiteral("Leyendo los últimos registros"));
  DatasetCore& d = *core_;
  d.CheckActive();
  d.Settle();
  if (!d.Keyed()) {
    d.FetchAll(true);
  } else {
    // A short way to the end is read; a long one is skipped: the last rows are asked for
    // (so are they when many rows are held: others may have added rows since). Where reads are
    // cut, every row read on costs a record read from its own place: the end is asked for.
    if (d.RowCount() <= d.settings.SequentialReach() && !d.CutsReads()) d.FetchWithinReach(true);
    if (d.ahead.IsOpen() || !d.position.AtStart() || d.RowCount() > d.settings.SequentialReach()) {
      d.JumpToEnd();
      d.position.ToLast(d.RowCount());
      d.Notify(DataEvent::DataSetChange);
      return;
    }
  }
  d.AnnounceMove(d.position.ToLast(d.RowCount()));
} catch (const DatabaseError&) {
  const RetryAfterLoss retry(*this);
  return Last();
}

void Dataset::MoveTo(int row) try {
  const DatasetAction action(*this);
  DatasetCore& d = *core_;
  d.CheckActive();
  d.Settle();
  while (row >= d.RowCount() && d.ahead.IsOpen()) d.FetchRows(row + 1 - d.RowCount(), true);
  if (row < 0 || row >= d.RowCount()) return;
  d.AnnounceMove(d.position.To(row));
} catch (const DatabaseError&) {
  const RetryAfterLoss retry(*this);
  return MoveTo(row);
}

bool Dataset::Bof() const {
  return core_->position.Bof();
}

bool Dataset::Eof() const {
  return core_->position.Eof();
}

bool Dataset::IsEmpty() const {
  return core_->RowCount() == 0;
}

int Dataset::RowCount() const {
  return Active() ? core_->RowCount() : 0;
}

bool Dataset::CanFetchMore() const {
  return Active() && core_->ahead.IsOpen();
}

int Dataset::FetchMore(int maxRows) try {
  const DatasetAction action(*this);
  if (!Active()) return 0;
  // A grid reads on for its screen, which shows the last row held.
  const int screen = core_->RowCount() - 1;
  const int got = core_->FetchRows(maxRows, true);
  core_->LetGoBehind(true, screen);
  return got;
} catch (const DatabaseError&) {
  const RetryAfterLoss retry(*this);
  return FetchMore(maxRows);
}

int Dataset::RecNo() const {
  return Active() ? core_->Current() : -1;
}

bool Dataset::CurrentLetGo() const {
  return Active() && core_->position.CurrentLetGo();
}

int Dataset::CurrentPlace() const {
  return Active() ? core_->position.Place() : -1;
}

bool Dataset::CurrentPlaceCarried() const {
  return Active() && core_->position.PlaceCarried();
}

void Dataset::HoldCurrent() try {
  const DatasetAction action(*this);
  if (Active()) core_->BringBackCurrent();
} catch (const DatabaseError&) {
  const RetryAfterLoss retry(*this);
  return HoldCurrent();
}

bool Dataset::KeyedPositioning() const {
  return Active() && core_->Keyed();
}

void Dataset::SetSequentialReach(int rows) {
  core_->settings.SetSequentialReach(rows);
}

void Dataset::SetHeldRows(int rows) {
  core_->settings.SetHeldRows(rows);
}

bool Dataset::CanFetchBefore() const {
  return Active() && core_->Keyed() && !core_->position.AtStart();
}

int Dataset::FetchBefore(int maxRows) try {
  const DatasetAction action(*this);
  const LongCallTopic topic(QStringLiteral("Leyendo los registros"));
  if (!Active()) return 0;
  // A grid reads back for its screen, which shows the first row held.
  const int got = core_->FetchBefore(maxRows, true);
  core_->LetGoAhead(true, got);
  return got;
} catch (const DatabaseError&) {
  const RetryAfterLoss retry(*this);
  return FetchBefore(maxRows);
}

int Dataset::FirstRowIndex() const {
  return Active() && core_->position.AtStart() ? 0 : -1;
}

bool Dataset::RowsBeforeWindowCarried() const {
  return Active() && core_->position.BeforeWindowCarried();
}

qint64 Dataset::RowsBeforeWindow(bool count) try {
  const DatasetAction action(*this);
  DatasetCore& d = *core_;
  if (!Active()) return -1;
  if (d.position.RowsBeforeWindow() < 0 && count)
    d.position.BeforeWindowCounted(d.CountBeforeWindow());
  return d.position.RowsBeforeWindow();
} catch (const DatabaseError&) {
  const RetryAfterLoss retry(*this);
  return RowsBeforeWindow(count);
}
