#pragma once
// The main window's action bar: one button per action of the action manager (image and caption),
// between two separators, at a fixed height, in the bar's own font and cream colour. Actions
// that do not fit the bar's width stay reachable through a button at its right end that pops up
// a list of them. Also holds the bar's context menu.
// Owns its buttons and menus (Qt children); does not own the actions.

#include <QList>
#include <QWidget>

class QAction;
class QMenu;
class QToolButton;
class TActionManager;

class ActionBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 27;

  ActionBar(const TActionManager& manager, QWidget* parent);

  // Every action of the manager, in index order; popped up by a right-click on the bar when at
  // least one of them is visible.
  QMenu* ContextMenu() const { return contextMenu_; }
  // The button of one of the manager's actions; null for any other action.
  QToolButton* ButtonFor(const QAction* action) const;
  // The button that lists the actions the bar has no room for; hidden when all fit.
  QToolButton* OverflowButton() const { return overflow_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void actionEvent(QActionEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // A disabled button takes a right-click without passing it on: the bar answers it.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Places the buttons of the visible actions from the left, as many as fit.
  void Relayout();
  void FillOverflowMenu();
  void PopUpContextMenu(const QPoint& at);
  int RequiredWidth() const;

  const TActionManager& manager_;
  QList<QToolButton*> buttons_;  // one per action, index order
  QList<QWidget*> separators_;   // before the first and after the last button
  // Null until the constructor has made them; events before that change nothing.
  QToolButton* overflow_ = nullptr;
  QMenu* overflowMenu_ = nullptr;
  QMenu* contextMenu_ = nullptr;
  QList<QAction*> overflowing_;
};
