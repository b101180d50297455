/*
 * Stacks the grid, find bar and counter in one column and joins them by signals: the grid asks for
 * a search, and the bar carries it out on that same grid.
 */
#include "toolkit/ui/DBGridPanel.h"

#include <QVBoxLayout>

#include "toolkit/ui/ErrorDisplay.h"
#include "toolkit/ui/GridFindBar.h"
#include "toolkit/ui/RecordCounter.h"

// The bar's initialiser reads grid_, so grid_ has to stay declared before findBar_ in the class.
DBGridPanel::DBGridPanel(QWidget* parent)
    : QWidget(parent),
      grid_(new DBGrid(this)),
      findBar_(new GridFindBar(grid_, this)),
      counter_(new RecordCounter(this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Only the grid has a stretch factor, so spare height goes to it.
  column->addWidget(grid_, 1);
  column->addWidget(findBar_);
  column->addWidget(counter_);
  findBar_->hide();
  connect(grid_, &DBGrid::findRequested, this,
          [this](const QString& typed) { RunGuarded([&] { findBar_->Open(typed); }); });
  connect(grid_, &DBGrid::findNextRequested, this,
          [this](bool forward) { RunGuarded([&] { findBar_->FindNext(forward); }); });
  // The bar's buttons follow the dataset (a filter set or taken off from the grid's menu).
  connect(grid_->DataModel(), &QAbstractItemModel::modelReset, findBar_,
          [this] { RunGuarded([&] { findBar_->UpdateState(); }); });
}

void DBGridPanel::SetDataSource(DataSource* source) {
  grid_->SetDataSource(source);
  counter_->SetDataSource(source);
}
