#pragma once
// Which key presses change the text of an edit box, so a data-aware edit can start an edit of
// the record before the key is applied. Hands out nothing.

class QKeyEvent;

// multiLine: Enter inserts text too (memos).
bool IsEditingKey(const QKeyEvent& event, bool multiLine);
