#pragma once
// A data-aware grid with what goes under it: the find bar (hidden until typing, Ctrl+F or F3
// in the grid ask for it) and the record counter. Owns its widgets (Qt children); the data
// source is not owned.

#include <QWidget>

#include "toolkit/ui/DBGrid.h"

class GridFindBar;
class RecordCounter;

class DBGridPanel : public QWidget {
  Q_OBJECT
 public:
  explicit DBGridPanel(QWidget* parent = nullptr);

  void SetDataSource(DataSource* source);
  DBGrid* Grid() const { return grid_; }
  GridFindBar* FindBar() const { return findBar_; }
  RecordCounter* Counter() const { return counter_; }

 private:
  DBGrid* grid_;
  GridFindBar* findBar_;
  RecordCounter* counter_;
};
