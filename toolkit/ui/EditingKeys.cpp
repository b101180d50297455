/*
 * Decides from the key press alone whether it would change an edit box's text, testing the
 * platform's shortcuts first, then the deletion keys, Enter and finally the typed character.
 */
#include "toolkit/ui/EditingKeys.h"

#include <QKeyEvent>
#include <QKeySequence>

bool IsEditingKey(const QKeyEvent& event, bool multiLine) {
  static const QKeySequence::StandardKey kEditing[] = {QKeySequence::Paste,
                                                       QKeySequence::Cut,
                                                       QKeySequence::Undo,
                                                       QKeySequence::Redo,
                                                       QKeySequence::Delete,
                                                       QKeySequence::DeleteEndOfWord,
                                                       QKeySequence::DeleteStartOfWord,
                                                       QKeySequence::DeleteEndOfLine,
                                                       QKeySequence::DeleteCompleteLine,
                                                       QKeySequence::Backspace};
  for (QKeySequence::StandardKey key : kEditing)
    if (event.matches(key)) return true;
  // Catches these two keys with modifiers that match no shortcut above.
  if (event.key() == Qt::Key_Backspace || event.key() == Qt::Key_Delete) return true;
  // Enter's text is a control character, which the last test would refuse.
  if (multiLine && (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter)) return true;
  const QString text = event.text();
  // Arrow keys carry no text and Escape carries a control character, so neither counts.
  return !text.isEmpty() && text.at(0).isPrint();
}
