#pragma once
// The question put to the user when another user changed the row being saved or deleted:
// overwrite, discard the own changes (and see the other user's values) or go on editing.
// Asked through the dialogs seam. And the note in the status bar when a save kept another
// user's changes to other columns. Owns nothing.

#include <QString>

#include "toolkit/db/RowConflict.h"

class Dataset;

// The question's text: what happened, the other user's values, the three ways out.
QString RowConflictText(const RowConflict& conflict);
ConflictChoice AskAboutRowConflict(Dataset& dataset, const RowConflict& conflict);
// The status bar note after a save that kept other users' changes (the columns they changed).
QString OthersChangesKeptText(const QList<RowConflictField>& kept);
void TellOthersChangesKept(Dataset& dataset, const QList<RowConflictField>& kept);
