#pragma once
// The question put to the user when another user changed the row being saved or deleted:
// overwrite, discard the own changes (and see the other user's values) or go on editing.
// Asked through the dialogs seam; owns nothing.

#include <QString>

#include "toolkit/db/RowConflict.h"

class Dataset;

// The question's text: what happened, the other user's values, the three ways out.
QString RowConflictText(const RowConflict& conflict);
ConflictChoice AskAboutRowConflict(Dataset& dataset, const RowConflict& conflict);
