#pragma once
// The main window's menu bar: its top-level menus in order, each entry marked with an access key
// no other entry of the same menu (or of the bar) uses yet, and the lookup of a category's menu.
// Does not own the menu bar or its menus (Qt children of the window).

#include <QList>
#include <QString>

#include "app/MenuAccelerators.h"

class QAction;
class QMenu;
class QMenuBar;

class MainMenus {
 public:
  explicit MainMenus(QMenuBar* bar) : bar_(bar) {}

  // Appends a top-level menu after those already there.
  QMenu* AddMenu(const QString& caption);
  // Appends an entry to one of this bar's menus.
  QAction* AddEntry(QMenu* menu, const QString& caption);
  // The first top-level menu whose caption equals categoryName when "&" marks are removed from
  // both and ASCII case is ignored; null when none does.
  QMenu* FindMenu(const QString& categoryName) const;

 private:
  QMenuBar* bar_;
  MenuAccelerators barAccelerators_;
  // The top-level menus in menu-bar order and each one's access keys.
  QList<QMenu*> menus_;
  QList<MenuAccelerators> menuAccelerators_;
};
