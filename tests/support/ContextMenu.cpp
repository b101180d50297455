/*
 * Finds an open menu through QApplication::activePopupWidget() and picks its entry by caption.
 * ChooseFromContextMenu builds on OpenContextMenu and clicks the entry with the mouse, which needs
 * a menu that lets the caller run on. ChooseFromBlockingMenu queues its choice before it sends the
 * event, because the call that opens such a menu returns only after the menu has closed.
 */
#include "tests/support/ContextMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

QMenu* OpenContextMenu(QWidget* control) {
  // Through the window, so the click arrives as the window system delivers it and becomes
  // the context-menu request on its way.
  QTest::mouseClick(control->window()->windowHandle(), Qt::RightButton, {},
                    control->mapTo(control->window(), control->rect().center()));
  const auto popup = [] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); };
  return QTest::qWaitFor([&] { return popup() != nullptr; }) ? popup() : nullptr;
}

void ChooseFromContextMenu(QWidget* control, const QString& caption) {
  QMenu* menu = OpenContextMenu(control);
  QVERIFY2(menu, "no context menu opened");
  for (QAction* action : menu->actions()) {
    // Works on a copy of the text with '&' taken out, so an entry "&Copy" matches the caption
    // "Copy".
    if (QString(action->text()).remove('&') != caption) continue;
    QVERIFY2(action->isEnabled(), qPrintable(caption + " is disabled"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    QTRY_VERIFY(!menu->isVisible());
    return;
  }
  QFAIL(qPrintable("no entry " + caption));
}

void ChooseFromBlockingMenu(QWidget* widget, const QPoint& at, const QString& caption) {
  bool chosen = false;
  // Armed before sendEvent, which stays inside the menu's own loop; that loop fires the timer.
  QTimer::singleShot(0, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* action : menu->actions())
      if (QString(action->text()).remove(QLatin1Char('&')) == caption) {
        chosen = true;
        menu->close();
        action->trigger();
        return;
      }
    // Without an entry to trigger, the menu must still close, or sendEvent below would not return.
    menu->close();
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
  QApplication::sendEvent(widget, &event);
  QVERIFY2(chosen, qPrintable("no entry " + caption));
}
