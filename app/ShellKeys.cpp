#include "app/ShellKeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>

#include "framework/ActionManager.h"

AccessKeyMatch MatchAccessKey(const TActionManager& manager, const QKeyEvent& key) {
  const QKeySequence pressed(
      QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key())));
  AccessKeyMatch match;
  for (int i = 0; i < manager.ActionCount(); ++i) {
    QAction* action = manager.ActionByIndex(i);
    if (!action->isVisible() || QKeySequence::mnemonic(action->text()) != pressed) continue;
    if (!action->isEnabled()) {
      match.disabled = true;
    } else if (!match.enabled) {
      match.enabled = action;
    }
  }
  return match;
}

bool PressFocusedButton(QWidget* widget, const QKeyEvent& key) {
  if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) return false;
  if ((key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  auto* button = qobject_cast<QAbstractButton*>(widget);
  if (!button || !button->hasFocus() || !button->isEnabled()) return false;
  button->click();
  return true;
}
