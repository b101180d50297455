#pragma once
// Drives a control's context menu the way a user does: a right-click on the control, then a
// click on an entry. Hands out nothing it owns.

#include <QPoint>
#include <QString>

class QMenu;
class QWidget;

// Right-clicks the middle of the control and waits for its popup menu; nullptr when none opened.
QMenu* OpenContextMenu(QWidget* control);
// Opens the menu and clicks the entry whose caption (access-key marks left out) is caption;
// fails the test when there is none or it is disabled.
void ChooseFromContextMenu(QWidget* control, const QString& caption);
// For a control whose menu runs its own loop until closed (QMenu::exec): asks for the menu at
// a point of the widget and triggers the entry once it shows; the entry's work runs before
// this returns. Fails the test when the menu has no such entry.
void ChooseFromBlockingMenu(QWidget* widget, const QPoint& at, const QString& caption);
