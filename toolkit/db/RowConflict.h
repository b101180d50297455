#pragma once
// What a dataset reports when another user changed a row between the moment it was read and
// the moment this user writes it, and what the user may choose then. Plain values.

#include <QList>
#include <QString>
#include <QVariant>

struct RowConflictField {
  QString name;
  QVariant theirs;  // the value the other user saved (blobs: their content)
  QVariant start;   // the value this user started from
};

struct RowConflict {
  bool deleting = false;           // the write was a delete, not a save
  QList<RowConflictField> fields;  // the columns the other user changed
};

enum class ConflictChoice {
  Overwrite,    // write this user's row (or delete it) all the same
  Discard,      // drop this user's changes and show the other user's values
  KeepEditing,  // write nothing now; the typed values stay
};
