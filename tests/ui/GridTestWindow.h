#pragma once
// Shows a test window that holds a data-aware grid, as a user would meet it: active, with the
// grid's first screen of rows asked for.

#include <QTest>
#include <QWidget>

#include "toolkit/ui/DBGrid.h"

// False when the window did not become active or the grid read no rows.
[[nodiscard]] inline bool ShowWithFirstScreen(QWidget& window, DBGrid& grid) {
  window.show();
  window.activateWindow();
  if (!QTest::qWaitForWindowActive(&window)) return false;
  // The view asks for its first screen of rows once it is laid out.
  DatasetTableModel* model = grid.DataModel();
  return QTest::qWaitFor([&] { return !model->canFetchMore({}) || model->rowCount() > 1; });
}
