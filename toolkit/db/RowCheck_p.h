#pragma once
// Private to the data layer: the check before a changed or deleted row is written. In the
// writing transaction it re-reads the row under a row lock ("with lock", so no one else can
// change it until the commit that follows the write) and compares it with the row as this
// dataset read it. Owns nothing.
//
// Comparison: every column the check reads that the dataset also holds, exactly as read
// (floating-point numbers bit for bit, text by its characters); blobs by id, and by content
// when the ids differ (an unchanged blob that a save passed on gets a new id).

#include "toolkit/db/DatasetCore_p.h"

struct WriteStatement;

// Returns when the write may go on. Raises the lock-conflict error when another transaction
// holds the row, the "deleted by another user" error when it is gone, and a SilentAbort when
// the user chose to discard or to go on editing (after the other user's values were taken, for
// a discard). No check statement: no check.
void CheckRowBeforeWrite(Dataset& dataset, DatasetCore& d, WriteStatement* check, bool deleting);
