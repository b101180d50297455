/*
 * Gives Qt a factory that picks an accessible interface by class name; a null answer leaves the
 * object to Qt's other choices. A module frame's interface reads the widget's visibility at each
 * query, so showing or hiding the frame needs no update here. Installation happens once, however
 * often it is asked for.
 */
#include "app/AccessibleShell.h"

#include "framework/CustomModule.h"
#include "toolkit/ui/AccessibleFocus.h"

namespace {

// A module frame: what it holds counts only while it is on show.
class AccessibleModuleFrame : public TrueFocusAccessible {
 public:
  explicit AccessibleModuleFrame(QWidget* frame) : TrueFocusAccessible(frame) {}

  int childCount() const override { return Shown() ? QAccessibleWidget::childCount() : 0; }
  QAccessibleInterface* child(int index) const override {
    return Shown() ? TrueFocusAccessible::child(index) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return Shown() ? TrueFocusAccessible::indexOfChild(child) : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    return Shown() ? TrueFocusAccessible::childAt(x, y) : nullptr;
  }

 private:
  bool Shown() const { return widget()->isVisible(); }
};

QAccessibleInterface* ShellAccessibility(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (className == QLatin1String("TfrmCustomModule")) return new AccessibleModuleFrame(widget);
  // Qt also asks with base class names, so the object name is needed to single out scroll area
  // viewports among other widgets.
  if (className == QLatin1String("QWidget") &&
      widget->objectName() == QLatin1String("qt_scrollarea_viewport"))
    return new TrueFocusAccessible(widget);
  return nullptr;
}

}  // namespace

void InstallShellAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(ShellAccessibility);
}
