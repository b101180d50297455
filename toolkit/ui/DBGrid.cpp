#include "toolkit/ui/DBGrid.h"

#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>

#include "toolkit/ui/DBGridAccessible.h"
#include "toolkit/ui/DBGridTitles.h"
#include "toolkit/ui/Dialogs.h"
#include "toolkit/ui/ErrorDisplay.h"

namespace {

constexpr int kMaxColumnChars = 30;

int ColumnChars(const Field& field) {
  switch (field.DataType()) {
    case FieldType::String:
      return qBound(4, field.Size(), kMaxColumnChars);
    case FieldType::SmallInt:
      return 6;
    case FieldType::Integer:
      return 10;
    case FieldType::BigInt:
    case FieldType::Double:
      return 14;
    case FieldType::Date:
    case FieldType::Time:
      return 10;
    case FieldType::Timestamp:
      return 19;
    case FieldType::TextBlob:
    case FieldType::BinaryBlob:
      return 8;
  }
  return 10;
}

bool MovesTheCell(int key) {
  switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
      return true;
    default:
      return false;
  }
}

bool LeavesForReal(Qt::FocusReason reason) {
  // A popup or another window taking the focus does not leave the grid.
  return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

}  // namespace

DBGrid::DBGrid(QWidget* parent) : QTableView(parent), model_(new DatasetTableModel(this)) {
  DescribeGridsWithTrueFocus();
  setHorizontalHeader(new DBGridTitles(this));
  QFont gridFont(QStringLiteral("Tahoma"), 8);
  setFont(gridFont);
  QFont titleFont = gridFont;
  titleFont.setBold(true);
  horizontalHeader()->setFont(titleFont);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setHighlightSections(false);
  // The titles order the rows; the grid itself shows which way (sortingEnabled stays off, as
  // it is by default: the database orders, not the view; turning it off again would also hide
  // the indicator).
  horizontalHeader()->setSectionsClickable(true);
  horizontalHeader()->setSortIndicatorShown(true);
  horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  horizontalHeader()->viewport()->installEventFilter(this);
  horizontalHeader()->setStretchLastSection(false);

  // The vertical header is the record indicator: narrow, fixed rows (no per-row measuring,
  // which keeps a huge table as cheap as a small one).
  QHeaderView* indicator = verticalHeader();
  indicator->setSectionResizeMode(QHeaderView::Fixed);
  indicator->setDefaultSectionSize(fontMetrics().height() + 4);
  indicator->setFixedWidth(fontMetrics().horizontalAdvance(DatasetTableModel::kBrowseMark) + 10);
  indicator->setHighlightSections(false);

  setShowGrid(true);
  setGridStyle(Qt::SolidLine);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);  // rows to copy
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTabKeyNavigation(true);
  setWordWrap(false);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

  setModel(model_);
  connect(model_, &DatasetTableModel::currentRowChanged, this,
          [this](int row) { RunGuarded([&] { FollowDataset(row); }); });
  // Scrolling near the first held row brings the rows before it (a window of a large table).
  // Not at once: the scroll may come from inside a move of the current cell, which must finish
  // on the rows it started with.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (value > VisibleRows() || behindQueued_ || !model_->CanFetchBefore()) return;
    behindQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          behindQueued_ = false;
          if (verticalScrollBar()->value() <= VisibleRows()) RunGuarded([&] { FetchBehind(); });
        },
        Qt::QueuedConnection);
  });
  // Rows let go above the screen pull the shown ones up: scroll back by as many to keep them.
  // The current row may go with them, far from the screen: no cell is current meanwhile.
  connect(model_, &DatasetTableModel::rowsAboutToBeLetGo, this, [this](int first, int count) {
    topBeforeLetGo_ = verticalScrollBar()->value();
    const QModelIndex cell = currentIndex();
    if (cell.isValid() && cell.row() >= first && cell.row() < first + count) {
      const QScopedValueRollback following(following_, true);
      columnBeforeReset_ = cell.column();
      cellLetGo_ = true;
      selectionModel()->clearCurrentIndex();
    }
  });
  // Read again as the screen comes back to it, the current row is current in the grid again,
  // without moving the screen.
  connect(model_, &QAbstractItemModel::rowsInserted, this,
          [this] { RunGuarded([&] { RetakeCurrentCell(); }); });
  connect(model_, &DatasetTableModel::rowsLetGo, this, [this](int first, int count) {
    if (first > 0) return;
    updateGeometries();
    verticalScrollBar()->setValue(qMax(0, topBeforeLetGo_ - count));
  });
  connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
    resetting_ = true;
    RunGuarded([&] {
      RememberTopRow();
      if (currentIndex().isValid()) columnBeforeReset_ = currentIndex().column();
    });
  });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    // Rows read again away from a current row let go: it gets its cell back when read again.
    Dataset* dataset = model_->DataSet();
    cellLetGo_ = dataset && dataset->CurrentLetGo();
    RunGuarded([&] {
      SizeColumns();
      RestoreTopRow();
      ShowSortIndicator();
    });
    resetting_ = false;
  });
  // A width the user gave a column (dragging or double-clicking its title's edge) outlives the
  // rows being read anew: it is kept by the column's field.
  connect(horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int column, int, int width) {
            if (resetting_ || sizing_) return;
            if (Field* field = model_->ColumnField(column)) userWidths_[field->FieldName()] = width;
          });
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int column) { RunGuarded([&] { SortByTitle(column); }); });
}

DBGrid::~DBGrid() = default;

DataSource* DBGrid::GetDataSource() const {
  return model_->GetDataSource();
}

void DBGrid::SetDataSource(DataSource* source) {
  userWidths_.clear();
  model_->SetDataSource(source);
}

void DBGrid::DeleteCurrentRow() {
  Dataset* dataset = model_->DataSet();
  if (!dataset || dataset->IsEmpty()) return;
  MessageRequest request;
  request.caption = QStringLiteral("Confirm");
  request.text = QStringLiteral("Delete record?");
  request.icon = DialogIcon::Question;
  request.buttons = {OkButton(), CancelButton()};
  request.defaultButton = DialogButton::Ok;
  request.parent = window();
  if (CurrentDialogs().Message(request) != DialogButton::Ok) return;
  dataset->Delete();
}

void DBGrid::keyPressEvent(QKeyEvent* event) {
  RunGuarded([&] {
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    Dataset* dataset = model_->DataSet();
    if (LeavesByKey(*event)) return;
    if (event->matches(QKeySequence::Find)) {
      event->accept();
      emit findRequested(QString());
      return;
    }
    if (event->key() == Qt::Key_F3 && (modifiers & ~Qt::ShiftModifier) == 0) {
      event->accept();
      emit findNextRequested(modifiers != Qt::ShiftModifier);
      return;
    }
    if (event->matches(QKeySequence::Copy)) {
      event->accept();
      CopySelection();
      return;
    }
    const QString typed = event->text();
    if ((modifiers & (Qt::ControlModifier | Qt::AltModifier)) == 0 && !typed.trimmed().isEmpty() &&
        typed.at(0).isPrint()) {
      event->accept();  // typing searches; it never edits
      emit findRequested(typed);
      return;
    }
    if (event->key() == Qt::Key_Delete && modifiers == Qt::ControlModifier) {
      event->accept();
      DeleteCurrentRow();
      return;
    }
    if (event->key() == Qt::Key_Insert || event->key() == Qt::Key_Delete ||
        event->key() == Qt::Key_F2) {
      event->accept();  // no editing in the grid
      return;
    }
    if (dataset && modifiers == Qt::ControlModifier &&
        (event->key() == Qt::Key_Home || event->key() == Qt::Key_End)) {
      event->accept();
      if (event->key() == Qt::Key_Home)
        dataset->First();
      else
        dataset->Last();
      return;
    }
    // A move goes from the current row: let go far from the screen, it is read again first.
    if (dataset && dataset->CurrentLetGo() && MovesTheCell(event->key())) dataset->HoldCurrent();
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_PageDown) FetchAhead();
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp) &&
        currentIndex().row() <= VisibleRows())
      FetchBehind();
    QTableView::keyPressEvent(event);
  });
}

int DBGrid::VisibleRows() const {
  return qMax(1, viewport()->height() / qMax(1, verticalHeader()->defaultSectionSize()));
}

void DBGrid::FetchAhead() {
  // Moving down past the fetched rows brings the next batch first.
  const QModelIndex root;
  if (currentIndex().row() + VisibleRows() >= model_->rowCount() && model_->canFetchMore(root))
    model_->fetchMore(root);
}

void DBGrid::FetchBehind() {
  if (!model_->CanFetchBefore()) return;
  const int top = verticalScrollBar()->value();
  const int got = model_->FetchBefore();
  // The rows put in front push the shown ones down: scroll by as many to keep them in view.
  if (got <= 0) return;
  updateGeometries();  // the scroll range grows by the new rows first
  verticalScrollBar()->setValue(top + got);
}

void DBGrid::focusOutEvent(QFocusEvent* event) {
  RunGuarded([&] {
    QTableView::focusOutEvent(event);
    horizontalHeader()->viewport()->update();
    if (!LeavesForReal(event->reason())) return;
    Dataset* dataset = model_->DataSet();
    if (dataset && dataset->State() == DatasetState::Insert && !dataset->Modified())
      dataset->Cancel();
  });
}

bool DBGrid::focusNextPrevChild(bool next) {
  // Hidden or disabled, the grid lets the focus go as any widget does.
  if (!isVisible() || !isEnabled()) return QTableView::focusNextPrevChild(next);
  RunGuarded([&] { MoveCell(next); });
  return true;
}

void DBGrid::MoveCell(bool forward) {
  if (Dataset* dataset = model_->DataSet(); dataset && dataset->CurrentLetGo())
    dataset->HoldCurrent();
  const int columns = model_->columnCount();
  if (columns == 0 || model_->rowCount() == 0) return;
  QModelIndex current = currentIndex();
  int row = current.isValid() ? current.row() : qMax(0, model_->CurrentRow());
  int column = current.isValid() ? current.column() : 0;
  if (forward) {
    if (++column >= columns) {
      if (row + 1 >= model_->rowCount() && model_->canFetchMore(QModelIndex()))
        model_->fetchMore(QModelIndex());
      if (row + 1 < model_->rowCount()) {
        column = 0;
        ++row;
      } else {
        column = columns - 1;  // the last cell: Tab stays there
      }
    }
  } else if (--column < 0) {
    if (row > 0) {
      column = columns - 1;
      --row;
    } else {
      column = 0;
    }
  }
  // A row another user just deleted, still shown, is passed over.
  while (model_->Gone(row)) row += forward ? 1 : -1;
  if (row < 0 || row >= model_->rowCount()) return;  // nothing beyond it: the cell stays
  setCurrentIndex(model_->index(row, column));
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (current.column() != previous.column()) horizontalHeader()->viewport()->update();
  // Rows removed or re-read move the view's current cell by themselves; only the user's moves
  // go to the dataset.
  if (following_ || !current.isValid() || model_->HandlingDatasetEvent()) return;
  Dataset* dataset = model_->DataSet();
  // Scrolling to the cell may have let rows above it go: its row is the one it has now.
  const int row = model_->DatasetRow(currentIndex().row());
  if (!dataset || row == dataset->RecNo()) return;
  bool moved = false;
  if (row >= 0) {
    // The view is making this move and selects as the user asked (Ctrl, Shift).
    const QScopedValueRollback user(userMoving_, true);
    moved = RunGuarded([&] { dataset->MoveTo(row); });
  }
  if (!moved) {
    // The move was refused (a pending edit that cannot be posted): back to the dataset's row,
    // once the selection model has finished with this change.
    QMetaObject::invokeMethod(
        this, [this] { RunGuarded([&] { FollowDataset(model_->CurrentRow()); }); },
        Qt::QueuedConnection);
  }
}

void DBGrid::RetakeCurrentCell() {
  const int row = model_->CurrentRow();
  if (!cellLetGo_ || row < 0) return;
  cellLetGo_ = false;
  const bool autoScrolls = hasAutoScroll();
  setAutoScroll(false);
  FollowDataset(row, false);
  setAutoScroll(autoScrolls);
}

void DBGrid::FollowDataset(int row, bool scroll) {
  if (userMoving_) return;
  const QScopedValueRollback following(following_, true);
  if (row < 0 || row >= model_->rowCount()) {
    selectionModel()->clearSelection();
    return;
  }
  // The rows read anew (a jump far away) keep the cell's column, which a search goes by.
  const int column =
      qMax(0, currentIndex().isValid() ? currentIndex().column() : columnBeforeReset_);
  const QModelIndex target = model_->index(row, qMin(column, model_->columnCount() - 1));
  if (!target.isValid()) return;
  if (currentIndex() != target)
    selectionModel()->setCurrentIndex(
        target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  else if (!selectionModel()->isRowSelected(row, QModelIndex()))
    selectionModel()->select(target,
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (scroll) scrollTo(target);
}

void DBGrid::keyboardSearch(const QString&) {
  // Typing changes nothing in this grid, not even the current row.
}

void DBGrid::mousePressEvent(QMouseEvent* event) {
  RunGuarded([&] { QTableView::mousePressEvent(event); });
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  RunGuarded([&] { QTableView::mouseDoubleClickEvent(event); });
}

void DBGrid::SizeColumns() {
  const QScopedValueRollback sizing(sizing_, true);
  const QFontMetrics titles(horizontalHeader()->font());
  const int charWidth = fontMetrics().averageCharWidth();
  for (int column = 0; column < model_->columnCount(); ++column) {
    Field* field = model_->ColumnField(column);
    if (!field) continue;
    const auto dragged = userWidths_.constFind(field->FieldName());
    const int width = dragged != userWidths_.cend()
                          ? *dragged
                          : qMax(titles.horizontalAdvance(field->FieldName()) + 12,
                                 ColumnChars(*field) * charWidth + 8);
    setColumnWidth(column, width);
  }
}

void DBGrid::RememberTopRow() {
  topRowBeforeReset_ = rowAt(0);
}

void DBGrid::RestoreTopRow() {
  // Re-read rows keep the scroll position where they can, and the current row in sight.
  const int top = topRowBeforeReset_;
  topRowBeforeReset_ = -1;
  doItemsLayout();
  if (top > 0 && top < model_->rowCount())
    scrollTo(model_->index(top, 0), QAbstractItemView::PositionAtTop);
  FollowDataset(model_->CurrentRow());
}
