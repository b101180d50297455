// The grid's ordering: a click on a column title orders by it, the indicator shows the order,
// and the field a search looks at follows the order.
#include "toolkit/ui/DBGrid.h"

#include <QHeaderView>
#include <QMouseEvent>

// Shows only the first field of the dataset's order, matched without regard to case. Section stays
// -1, meaning no arrow, when there is no order or no column shows that field.
void DBGrid::ShowSortIndicator() {
  Dataset* dataset = model_->DataSet();
  const SortOrder order = dataset ? dataset->Order() : SortOrder();
  int section = -1;
  for (int column = 0; !order.isEmpty() && column < model_->columnCount(); ++column)
    if (model_->ColumnField(column)->FieldName().compare(order.first().field,
                                                         Qt::CaseInsensitive) == 0)
      section = column;
  QHeaderView* titles = horizontalHeader();
  // Setting the indicator makes the header emit a signal; blocked, it cannot be taken for a
  // request to sort.
  const QSignalBlocker quiet(titles);
  titles->setSortIndicator(
      section, section >= 0 && order.first().descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void DBGrid::SortByColumn(int column, bool descending) {
  Dataset* dataset = model_->DataSet();
  Field* field = model_->ColumnField(column);
  if (dataset && field && !field->IsBlob()) dataset->SetOrder({{field->FieldName(), descending}});
  // Runs even when a blob or missing field was refused, so the titles show the dataset's actual
  // order.
  ShowSortIndicator();
}

// Ctrl+click drops the order. Otherwise a first click on a title gives ascending, a second finds
// it already ascending and passes descending = true, and a third goes back to ascending.
void DBGrid::SortByTitle(int column) {
  if (titlePressModifiers_ & Qt::ControlModifier) {
    ClearSort();
    return;
  }
  Dataset* dataset = model_->DataSet();
  Field* field = model_->ColumnField(column);
  if (!dataset || !field) return;
  const SortOrder order = dataset->Order();
  const bool already = !order.isEmpty() && !order.first().descending &&
                       order.first().field.compare(field->FieldName(), Qt::CaseInsensitive) == 0;
  SortByColumn(column, already);
}

void DBGrid::ClearSort() {
  if (Dataset* dataset = model_->DataSet()) dataset->SetOrder({});
  ShowSortIndicator();
}

// Tries the field ordered by, then the current column unless it is a blob, then the first non-blob
// column; null when none fits.
Field* DBGrid::FindField() const {
  Dataset* dataset = model_->DataSet();
  if (!dataset) return nullptr;
  const SortOrder order = dataset->Order();
  if (!order.isEmpty())
    if (Field* sorted = dataset->FindField(order.first().field)) return sorted;
  Field* focused = model_->ColumnField(currentIndex().column());
  if (focused && !focused->IsBlob()) return focused;
  for (int column = 0; column < model_->columnCount(); ++column)
    if (!model_->ColumnField(column)->IsBlob()) return model_->ColumnField(column);
  return nullptr;
}

bool DBGrid::eventFilter(QObject* watched, QEvent* event) {
  // SortByTitle receives only a column, so the modifiers are kept from the press that precedes it.
  if (watched == horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonPress)
    titlePressModifiers_ = static_cast<QMouseEvent*>(event)->modifiers();
  return QTableView::eventFilter(watched, event);
}
