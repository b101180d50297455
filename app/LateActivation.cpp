#include "app/LateActivation.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

QWidget* WidgetOf(const QWindow* window) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowHandle() == window) return top;
  return nullptr;
}

// The visible window a closed one was opened over, else the main window while it shows.
QWidget* WindowToReturnTo(const QWindow* closed, QWidget* mainWindow) {
  if (const QWidget* widget = WidgetOf(closed); widget && widget->parentWidget()) {
    QWidget* over = widget->parentWidget()->window();
    if (over->isVisible()) return over;
  }
  return mainWindow && mainWindow->isVisible() ? mainWindow : nullptr;
}

}  // namespace

void ReturnLateActivations(QWidget* mainWindow) {
  QPointer<QWidget> main(mainWindow);
  QObject::connect(qApp, &QGuiApplication::focusWindowChanged, mainWindow,
                   [main](QWindow* focused) {
                     // A popup still open takes no activation anyway; an application left for
                     // another one (no focused window) is not pulled back.
                     if (!focused || focused->isVisible() || QApplication::activePopupWidget())
                       return;
                     if (QWidget* back = WindowToReturnTo(focused, main)) back->activateWindow();
                   });
}
