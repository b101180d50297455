#pragma once
// Private to the data layer: where a dataset stands. The current row among the rows held, the
// two ends a move can run into (Bof, Eof), and where the held rows lie in the whole result:
// whether row 0 is its first row and, when it is not, how many rows come before it.
//
// Only this class writes them. Each thing that happens to the rows (a move, a new window, rows
// read before the held ones, an insertion begun or cancelled, a row taken out) is one call
// that keeps them true together. The moves return whether the current row changed, so that
// the caller can announce it.
//
// The current row may be let go with the rows around it when the screen scrolled far from it
// (CurrentLetGo): it is still the current record, no held row is current (Current() is -1), and
// Place() says where it lies counted from row 0 (below 0 before the held rows, the count of
// held rows or more after them) until it is held again or the rows are read anew.

#include <QtGlobal>

class DatasetPosition {
 public:
  int Current() const { return current_; }  // -1 when no held row is current
  bool CurrentLetGo() const { return letGo_; }
  // The current row's place from row 0, held or let go; -1 when there is none held or let go.
  int Place() const { return letGo_ ? letGoPlace_ : current_; }
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool AtStart() const { return atStart_; }  // row 0 is the first row of the result
  // Rows of the result before row 0: 0 at the start, -1 while they are not counted.
  qint64 RowsBeforeWindow() const { return atStart_ ? 0 : rowsBeforeWindow_; }
  // The rows before the window were carried over a re-read of the same rows, not counted in
  // them: right unless other users added or took out rows before them meanwhile.
  bool BeforeWindowCarried() const { return !atStart_ && beforeCarried_; }
  // The current row, let go, keeps the place it had before the rows were read anew away from
  // it: right unless other users added or took out rows between it and the held ones.
  bool PlaceCarried() const { return letGo_ && placeCarried_; }

  // --- moves among the held rows (rows: how many are held)
  bool ToFirst(int rows);  // row 0, at the first end
  bool ToLast(int rows);   // the last held row, at the last end
  // One row back; on row 0 the position stays there, at the first end.
  bool Back(int rows);
  // One row on; on the last held row the position stays there, at the last end.
  bool Forward(int rows);
  bool To(int row);  // a row chosen among the held ones, at neither end
  // The row found again after the rows were read anew (-1: none), at the first end when it is
  // row 0.
  bool Refound(int row, int rows);
  // After the rows were read around a row (the window set the current row): at the first end
  // when nothing is before it.
  void Anchored(int rows);

  // --- the rows held
  void Reset();     // no rows, and none read yet
  void Dropped() {  // the held rows are let go
    current_ = -1;
    letGo_ = false;
  }
  void FromStart();  // the rows are read again from the first one of the result
  // The rows were read somewhere in the result: whether from its first row, and the current
  // row among them. The rows before them are not counted yet.
  void Window(bool atStart, int current);
  // Rows read before row 0 (got of them; reachedStart: the first row of the result is among
  // them): the current row and the rows before the window move by as many.
  void RowsPrepended(int got, bool reachedStart);
  // The first `count` held rows were let go: they join the rows before the window (still
  // counted when they were), and the current row moves up by as many (let go with them when
  // it was among them).
  void FrontLetGo(int count);
  // The held rows from `end` on were let go, the current row with them when it was among them.
  void BackLetGo(int end);
  // The current row, let go, is held again at this row.
  void Retaken(int row);
  // The rows were read anew away from the current row, which stays let go at this place from
  // the new row 0, carried over (PlaceCarried).
  void StaysLetGo(int place);
  // The database counted the rows before row 0.
  void BeforeWindowCounted(qint64 rows);
  // The rows were read again around the current row, which stands where it stood: as many
  // rows as before come before it, so far as this program knows.
  void BeforeWindowCarried(qint64 rows);
  // The database counted the rows before the current row, let go (after those before row 0,
  // when they are counted too): its place follows from the rows before row 0 as now known.
  // Counted from a place that may be out of date, it stays carried.
  void CurrentCounted(qint64 rows, bool carried);

  // --- insertion and removal
  // A new row goes in at the current row (at row 0 when there is none) and becomes current;
  // returns where.
  int BeginInsert();
  // The current row is taken out: no current row while that is announced.
  void TakenOut() { current_ = -1; }
  // After the row at `removed` was taken out (a cancelled insertion, a deleted row): the row
  // now in its place, or the last one when it was the last.
  bool StayNear(int removed, int rows);

 private:
  bool Place(int row);

  int current_ = -1;
  bool letGo_ = false;
  int letGoPlace_ = 0;
  bool bof_ = true;
  bool eof_ = true;
  bool atStart_ = true;
  qint64 rowsBeforeWindow_ = -1;
  bool beforeCarried_ = false;
  bool placeCarried_ = false;
};
