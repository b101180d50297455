/*
 * Puts a thin layer between assistive technology and Qt's own table interfaces, so that the
 * current cell is reported as focused only while the grid has the keyboard focus. Qt asks the
 * installed factory for a grid's interface; the factory has Qt build its standard one and puts an
 * AccessibleGrid around it, which wraps the cells it hands out as children in AccessibleGridCell.
 * Both wrappers pass most calls straight on and correct the focus flag in state(). They keep ids
 * instead of pointers to Qt's interfaces and look them up in Qt's accessibility cache at each use.
 */
#include "toolkit/ui/DBGridAccessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QHash>
#include <QPointer>

namespace {

class AccessibleGrid;

// One cell: Qt's own, but focused only while its grid has the focus.
class AccessibleGridCell : public QAccessibleInterface {
 public:
  AccessibleGridCell(const AccessibleGrid* grid, QAbstractItemView* view, QAccessible::Id cell)
      : grid_(grid), view_(view), cell_(cell) {}

  // Null once Qt has dropped the cell's interface from its cache, so callers test it each time; a
  // stored pointer would dangle instead.
  QAccessibleInterface* Inner() const { return QAccessible::accessibleInterface(cell_); }

  bool isValid() const override { return view_ && Inner() && Inner()->isValid(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return Inner() ? Inner()->window() : nullptr; }
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    return Inner() ? Inner()->relations(match)
                   : QList<QPair<QAccessibleInterface*, QAccessible::Relation>>();
  }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override;
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    return Inner() ? Inner()->text(t) : QString();
  }
  void setText(QAccessible::Text t, const QString& text) override {
    if (Inner()) Inner()->setText(t, text);
  }
  QRect rect() const override { return Inner() ? Inner()->rect() : QRect(); }
  QAccessible::Role role() const override { return Inner() ? Inner()->role() : QAccessible::Cell; }
  QAccessible::State state() const override {
    QAccessible::State state;
    // This check comes first because the lines below use view_ and Inner() without testing them.
    if (!isValid()) {
      state.invalid = true;
      return state;
    }
    state = Inner()->state();
    if (!view_->hasFocus()) state.focused = false;
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return Inner() ? Inner()->interface_cast(type) : nullptr;
  }

  QAccessible::Id CellId() const { return cell_; }

 private:
  // Not owned: the grid deletes its wrappers in its destructor, so they do not outlive this plain
  // pointer.
  const AccessibleGrid* grid_;
  QPointer<QAbstractItemView> view_;
  QAccessible::Id cell_;
};

// The grid: Qt's table description, its cells wrapped, and no focus of its own while a cell
// holds it.
class AccessibleGrid : public QAccessibleInterface {
 public:
  // uniqueId registers the standard interface in Qt's cache if it is not there yet; from then on
  // the id stands for it, until the destructor removes it.
  AccessibleGrid(QAbstractItemView* view, QAccessibleInterface* standard)
      : view_(view), table_(QAccessible::uniqueId(standard)) {}
  ~AccessibleGrid() override {
    for (QAccessible::Id id : std::as_const(wrapped_)) QAccessible::deleteAccessibleInterface(id);
    QAccessible::deleteAccessibleInterface(table_);
  }

  QAccessibleInterface* Table() const { return QAccessible::accessibleInterface(table_); }

  bool isValid() const override { return view_ && Table() && Table()->isValid(); }
  QObject* object() const override { return view_; }
  QWindow* window() const override { return Table() ? Table()->window() : nullptr; }
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    return Table() ? Table()->relations(match)
                   : QList<QPair<QAccessibleInterface*, QAccessible::Relation>>();
  }
  QAccessibleInterface* focusChild() const override {
    return Table() ? Wrap(Table()->focusChild()) : nullptr;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    return Table() ? Wrap(Table()->childAt(x, y)) : nullptr;
  }
  QAccessibleInterface* parent() const override { return Table() ? Table()->parent() : nullptr; }
  QAccessibleInterface* child(int index) const override {
    return Table() ? Wrap(Table()->child(index)) : nullptr;
  }
  int childCount() const override { return Table() ? Table()->childCount() : 0; }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (!Table()) return -1;
    // Qt's table knows only its own cells, so a wrapper is exchanged for the cell inside it; a
    // header was never wrapped and is looked up as it is.
    if (const auto* cell = dynamic_cast<const AccessibleGridCell*>(child))
      return Table()->indexOfChild(cell->Inner());
    return Table()->indexOfChild(child);
  }
  QString text(QAccessible::Text t) const override {
    return Table() ? Table()->text(t) : QString();
  }
  void setText(QAccessible::Text t, const QString& text) override {
    if (Table()) Table()->setText(t, text);
  }
  QRect rect() const override { return Table() ? Table()->rect() : QRect(); }
  QAccessible::Role role() const override { return QAccessible::Table; }
  QAccessible::State state() const override {
    QAccessible::State state = Table() ? Table()->state() : QAccessible::State();
    // The current cell has the focus, not the grid as well.
    if (view_ && view_->currentIndex().isValid()) state.focused = false;
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return Table() ? Table()->interface_cast(type) : nullptr;
  }

 private:
  // The wrapper of one of Qt's children (a cell or a header); headers are what they are.
  QAccessibleInterface* Wrap(QAccessibleInterface* inner) const {
    if (!inner || inner->role() != QAccessible::Cell) return inner;
    const QAccessible::Id innerId = QAccessible::uniqueId(inner);
    // One wrapper per cell of Qt's, so asking twice for a cell gives the same interface. A cell
    // met for the first time gets an entry of 0, which is no id; an entry whose wrapper has left
    // the cache is filled anew.
    QAccessible::Id& id = wrapped_[innerId];
    if (!id || !QAccessible::accessibleInterface(id))
      id = QAccessible::registerAccessibleInterface(
          new AccessibleGridCell(this, view_.data(), innerId));
    return QAccessible::accessibleInterface(id);
  }

  QPointer<QAbstractItemView> view_;
  QAccessible::Id table_;
  mutable QHash<QAccessible::Id, QAccessible::Id> wrapped_;  // Qt's cell -> its wrapper
};

// Defined down here because turning the grid into a QAccessibleInterface needs its complete type.
QAccessibleInterface* AccessibleGridCell::parent() const {
  return grid_ ? const_cast<AccessibleGrid*>(grid_) : nullptr;
}

QAccessibleInterface* GridDescription(const QString& className, QObject* object) {
  // Set while Qt's own interface is being asked for. That query comes back into this factory and
  // would recurse without end; the null it gets makes Qt go on to the base class's description.
  static bool describingStandard = false;
  if (describingStandard || className != QLatin1String("DBGrid")) return nullptr;
  auto* view = qobject_cast<QAbstractItemView*>(object);
  if (!view) return nullptr;
  // Qt's own description first (asked for again, this factory stays out of the way).
  describingStandard = true;
  QAccessibleInterface* standard = QAccessible::queryAccessibleInterface(object);
  describingStandard = false;
  return standard ? new AccessibleGrid(view, standard) : nullptr;
}

}  // namespace

void DescribeGridsWithTrueFocus() {
  // A static initializer runs once, so the factory is installed by the first grid and later calls
  // do nothing.
  static const bool installed = [] {
    QAccessible::installFactory(GridDescription);
    return true;
  }();
  Q_UNUSED(installed);
}
