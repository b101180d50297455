/*
 * Marks and looks up menu captions, with menus_ and menuAccelerators_ as parallel lists that
 * AddMenu must extend together.
 */
#include "app/MainMenus.h"

#include <QMenu>
#include <QMenuBar>

#include "framework/Modules.h"

namespace {

QString WithoutMarks(QString caption) {
  return caption.remove(QLatin1Char('&'));
}

}  // namespace

QMenu* MainMenus::AddMenu(const QString& caption) {
  QMenu* menu = bar_->addMenu(barAccelerators_.Mark(caption));
  menus_.append(menu);
  menuAccelerators_.append(MenuAccelerators());
  return menu;
}

QAction* MainMenus::AddEntry(QMenu* menu, const QString& caption) {
  // The menu must come from AddMenu: for any other, indexOf gives -1, which is no valid index.
  return menu->addAction(menuAccelerators_[menus_.indexOf(menu)].Mark(caption));
}

QMenu* MainMenus::FindMenu(const QString& categoryName) const {
  const QString wanted = WithoutMarks(categoryName);
  for (QMenu* menu : menus_)
    if (SameTextAscii(WithoutMarks(menu->title()), wanted)) return menu;
  return nullptr;
}
