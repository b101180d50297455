/*
 * Turns raw key events into the window's shared key actions. The functions keep no state;
 * MenuBarKeys does, and must see presses, releases and mouse clicks in order to tell a lone Alt
 * from a combination. The keypad modifier is removed before modifiers are compared, so it does not
 * spoil a match.
 */
#include "app/ShellKeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QKeySequence>

#include "framework/ActionManager.h"

AccessKeyMatch MatchAccessKey(const TActionManager& manager, const QKeyEvent& key) {
  const QKeySequence pressed(
      QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(key.key())));
  AccessKeyMatch match;
  for (int i = 0; i < manager.ActionCount(); ++i) {
    QAction* action = manager.ActionByIndex(i);
    // A caption marked "&Volver" has the mnemonic Alt+V; one without a mark gives an empty
    // sequence, which matches no key.
    if (!action->isVisible() || QKeySequence::mnemonic(action->text()) != pressed) continue;
    if (!action->isEnabled()) {
      // The search goes on, since a later enabled action may share the key.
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

bool MenuBarKeys::Opens(const QEvent& event) {
  const QEvent::Type type = event.type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) {
    if (type == QEvent::MouseButtonPress) altAlone_ = false;
    return false;
  }
  const auto& key = static_cast<const QKeyEvent&>(event);
  const Qt::KeyboardModifiers others = key.modifiers() & ~(Qt::KeypadModifier | Qt::AltModifier);
  if (key.key() == Qt::Key_Alt) {
    // A key press repeats while Alt is held: still alone. The release ends it.
    if (type == QEvent::KeyPress && others == Qt::NoModifier && !key.isAutoRepeat())
      altAlone_ = true;
    if (type == QEvent::KeyRelease) {
      const bool alone = altAlone_;
      altAlone_ = false;
      return alone;
    }
    return false;
  }
  // Another key spoils a lone Alt: Alt down, F down, Alt up gives false at the release, while Alt
  // down, Alt up gives true.
  altAlone_ = false;
  // Only a plain F10 counts, which leaves Shift+F10 to IsContextMenuKey.
  return type == QEvent::KeyPress && key.key() == Qt::Key_F10 &&
         (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool IsContextMenuKey(const QKeyEvent& key) {
  const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
  return (key.key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
         (key.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

bool OpenContextMenuFromKeyboard(QWidget* widget) {
  if (!widget) return false;
  const QPoint middle = widget->rect().center();
  QContextMenuEvent request(QContextMenuEvent::Keyboard, middle, widget->mapToGlobal(middle));
  // sendEvent delivers before it returns, so the event can live on the stack.
  QApplication::sendEvent(widget, &request);
  return true;
}
