#pragma once
// Private to the data layer: the check before a changed or deleted row is written. In the
// writing transaction it re-reads the row under a row lock ("with lock", so no one else can
// change it until the commit that follows the write) and compares three versions of each
// column: as this dataset read it, as this user edited it, and as it is stored now.
//
// - Another user changed a column this user left alone: their value is taken into the edit
//   and the save goes on (a merge).
// - Both changed the same column to different values (or the row is being deleted and anything
//   changed): a conflict. The lock is let go before the user is asked, so that nobody waits on
//   a person; an answer to write all the same is applied by a new check of its own, from the
//   values the user saw (a change made meanwhile asks again).
//
// Comparison: exactly as read (floating-point numbers bit for bit, text by its characters);
// blobs by id, and by content when the ids differ (an unchanged blob that a save passed on gets
// a new id). Owns nothing.

#include <QList>

#include "toolkit/db/DatasetCore_p.h"
#include "toolkit/db/RowConflict.h"

struct WriteStatement;

// Returns when the write may go on, with the row locked, the stored row as it is now and the
// edit holding the other users' values of every column this user did not change; the result
// lists the columns other users changed that the write keeps. Raises the lock-conflict error
// when another transaction holds the row, the "deleted by another user" error when it is gone,
// and a SilentAbort when the user chose to discard or to go on editing (after the other user's
// values were taken, for a discard). No check statement: no check, nothing merged.
QList<RowConflictField> CheckRowBeforeWrite(Dataset& dataset, DatasetCore& d, WriteStatement* check,
                                            bool deleting);

// The columns whose edited value differs from the stored row (blobs: set while editing), in
// layout order; the dataset's internal columns are left out.
std::vector<int> EditedColumns(const DatasetCore& d);
