/*
 * Answers a button's shortcut event with a synchronous click, so directly connected handlers have
 * finished when it returns true.
 */
#include "app/ButtonAccessKeys.h"

#include <QAbstractButton>
#include <QShortcutEvent>

bool ClickButtonAtOnce(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Shortcut) return false;
  auto* button = qobject_cast<QAbstractButton*>(watched);
  if (!button || !button->isEnabled() || static_cast<QShortcutEvent*>(event)->isAmbiguous())
    return false;
  button->click();
  return true;
}
