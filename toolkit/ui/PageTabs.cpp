/*
 * Describes a tab bar to assistive technology as a list of tab objects, and adds page switching by
 * keyboard. Building the first PageTabBar installs a factory that Qt asks for the accessible
 * object of a widget; it answers for both classes here. The bar's object creates its tab objects
 * on demand, registers them and deletes them when it goes. Focus is reported on the current tab,
 * so the bar withholds its own.
 */
#include "toolkit/ui/PageTabs.h"

#include "toolkit/ui/AccessibleFocus.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPointer>
#include <QVector>

namespace {

class AccessibleTabBar;

// One tab of a tab bar.
class AccessibleTab : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  AccessibleTab(AccessibleTabBar* bar, QTabBar* tabs, int index)
      : bar_(bar), tabs_(tabs), index_(index) {}

  void* interface_cast(QAccessible::InterfaceType type) override {
    // The cast matters: with two base classes the action part lies at another address than the
    // object, and the caller receives a bare void pointer.
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
  }
  // The index is fixed, so the object stands for a position and not for a page: with three tabs,
  // removing the first makes object 0 describe the former second, and object 2 becomes invalid.
  bool isValid() const override { return tabs_ && index_ < tabs_->count(); }
  QObject* object() const override { return nullptr; }
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessible::Role role() const override { return QAccessible::PageTab; }
  QString text(QAccessible::Text t) const override {
    if (!isValid()) return {};
    if (t == QAccessible::Name) return QString(tabs_->tabText(index_)).remove(QLatin1Char('&'));
    if (t == QAccessible::Description) return tabs_->tabToolTip(index_);
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect at = tabs_->tabRect(index_);
    // Accessibility rectangles are in screen coordinates, while tabRect is relative to the bar.
    return QRect(tabs_->mapToGlobal(at.topLeft()), at.size());
  }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    const bool current = tabs_->currentIndex() == index_;
    state.focusable = true;
    state.selectable = true;
    state.selected = current;
    // The current tab stays selected when the focus is elsewhere, but is focused only while the
    // bar has it.
    state.focused = current && tabs_->hasFocus();
    state.invisible = !tabs_->isVisible() || !tabs_->isTabVisible(index_);
    state.disabled = !tabs_->isTabEnabled(index_);
    return state;
  }

  QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
  void doAction(const QString& name) override {
    if (!isValid() || !tabs_->isTabEnabled(index_)) return;
    // Focusing a tab also selects it, since the bar's focus is reported on the current tab alone.
    if (name == pressAction() || name == setFocusAction()) tabs_->setCurrentIndex(index_);
    if (name == setFocusAction()) tabs_->setFocus(Qt::OtherFocusReason);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  AccessibleTabBar* bar_;
  QPointer<QTabBar> tabs_;
  int index_;
};

// A tab bar whose children are its tabs; the focus is reported on the current tab.
class AccessibleTabBar : public QAccessibleWidget {
 public:
  explicit AccessibleTabBar(QTabBar* tabs) : QAccessibleWidget(tabs, QAccessible::PageTabList) {}
  ~AccessibleTabBar() override {
    // The tabs have no QObject whose destruction would drop them from Qt's registry, so they are
    // deleted here by id.
    for (QAccessible::Id id : std::as_const(tabIds_))
      if (id) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return Tabs()->count(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= Tabs()->count()) return nullptr;
    // New places are filled with 0, which marks a tab whose object has not been created yet.
    if (tabIds_.size() <= index) tabIds_.resize(index + 1);
    if (!tabIds_[index]) {
      auto* tab = new AccessibleTab(const_cast<AccessibleTabBar*>(this), Tabs(), index);
      tabIds_[index] = QAccessible::registerAccessibleInterface(tab);
    }
    return QAccessible::accessibleInterface(tabIds_[index]);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
    return int(tabIds_.indexOf(id));
  }
  QAccessibleInterface* focusChild() const override {
    return Tabs()->hasFocus() && Tabs()->currentIndex() >= 0 ? child(Tabs()->currentIndex())
                                                             : nullptr;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // tabAt answers -1 for a point beside the tabs, which becomes nullptr below.
    const int index = Tabs()->tabAt(Tabs()->mapFromGlobal(QPoint(x, y)));
    return index >= 0 ? child(index) : nullptr;
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    // The focus is on the current tab, not on the bar as well.
    if (Tabs()->currentIndex() >= 0) state.focused = false;
    return state;
  }

 private:
  QTabBar* Tabs() const { return static_cast<QTabBar*>(widget()); }

  mutable QVector<QAccessible::Id> tabIds_;
};

// Defined down here because converting bar_ to its base needs the complete AccessibleTabBar.
QAccessibleInterface* AccessibleTab::parent() const {
  return bar_;
}

QAccessibleInterface* AccessiblePageTabBar(const QString& className, QObject* object) {
  if (!object || !object->isWidgetType()) return nullptr;
  if (className == QLatin1String("PageTabBar"))
    return new AccessibleTabBar(static_cast<QTabBar*>(object));
  // The tab widget passes the focus on to its tab bar.
  if (className == QLatin1String("PageTabs"))
    return new TrueFocusAccessible(static_cast<QWidget*>(object));
  // A null answer lets Qt go on to other factories and to the base class names.
  return nullptr;
}

}  // namespace

PageTabBar::PageTabBar(QWidget* parent) : QTabBar(parent) {
  // Factories are global to the program, so a static initializer installs this one once, however
  // many bars are built.
  static const bool described = [] {
    QAccessible::installFactory(AccessiblePageTabBar);
    return true;
  }();
  Q_UNUSED(described);
}

PageTabs::PageTabs(QWidget* parent) : QTabWidget(parent) {
  // QTabWidget requires its tab bar to be replaced before any page is added.
  setTabBar(new PageTabBar(this));
}

void PageTabs::keyPressEvent(QKeyEvent* event) {
  // The keypad flag is ignored, so PgUp and PgDn on the numeric keypad work too; Shift or Alt
  // besides Ctrl does not match.
  const bool ctrlOnly = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
  const bool next = event->key() == Qt::Key_PageDown;
  if (!ctrlOnly || (!next && event->key() != Qt::Key_PageUp) || count() < 2) {
    QTabWidget::keyPressEvent(event);
    return;
  }
  event->accept();
  // Going back adds count() - 1 to avoid a negative remainder: with three pages, back from 0 gives
  // (0 + 2) % 3 = 2, and forward from 2 gives 3 % 3 = 0.
  setCurrentIndex((currentIndex() + (next ? 1 : count() - 1)) % count());
}
