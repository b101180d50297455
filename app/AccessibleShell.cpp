#include "app/AccessibleShell.h"

#include <QAccessibleWidget>

#include "framework/CustomModule.h"

namespace {

// A module frame: what it holds counts only while it is on show.
class AccessibleModuleFrame : public QAccessibleWidget {
 public:
  explicit AccessibleModuleFrame(QWidget* frame) : QAccessibleWidget(frame) {}

  int childCount() const override { return Shown() ? QAccessibleWidget::childCount() : 0; }
  QAccessibleInterface* child(int index) const override {
    return Shown() ? QAccessibleWidget::child(index) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return Shown() ? QAccessibleWidget::indexOfChild(child) : -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    return Shown() ? QAccessibleWidget::childAt(x, y) : nullptr;
  }

 private:
  bool Shown() const { return widget()->isVisible(); }
};

QAccessibleInterface* ShellAccessibility(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (className == QLatin1String("TfrmCustomModule")) return new AccessibleModuleFrame(widget);
  return nullptr;
}

}  // namespace

void InstallShellAccessibility() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  QAccessible::installFactory(ShellAccessibility);
}
