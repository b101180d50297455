#pragma once
// A read-only grid of a data source's dataset: one row per fetched row, every visible field as
// a column, a record indicator on the left. Owns its model (Qt child); the data source and the
// dataset are not owned.
//
// The grid's current row follows the dataset and moves it; Tab walks the cells without leaving
// the grid, Ctrl+Tab and Ctrl+Shift+Tab leave it, Ctrl+PgUp and Ctrl+PgDn go to the pages
// around it (a tab widget's keys); Ctrl+Del deletes the current row after the grid's own question;
// a new row left unchanged is cancelled when the focus leaves the grid. Nothing is edited in the
// grid itself.
//
// A click on a column title orders the rows by that column (again: the other way round;
// Ctrl+click: the table's own order), made by the database. Typing or Ctrl+F asks for the find
// bar (findRequested; DBGridPanel shows it), F3 and Shift+F3 ask for the next and previous
// match. Ctrl+C copies the selected rows as tab-separated text under the column titles. The
// context menu holds the order, find, copy and CSV export entries.
//
// With the focus, the current cell wears a frame and its column's title a bar: the cell and the
// column that find, filter and sort act on.
//
// The ordering is in DBGridSort.cpp; copying, the CSV export and the context menu are in
// DBGridCopyExportMenu.cpp.

#include <QHash>
#include <QTableView>

class QMenu;

#include "toolkit/ui/DatasetTableModel.h"

class DBGrid : public QTableView {
  Q_OBJECT
 public:
  explicit DBGrid(QWidget* parent = nullptr);
  ~DBGrid() override;

  DataSource* GetDataSource() const;
  void SetDataSource(DataSource* source);
  DatasetTableModel* DataModel() const { return model_; }

  // Ctrl+Del: asks "Delete record?" and deletes the current row on OK.
  void DeleteCurrentRow();

  // Orders by the field of column (a blob column cannot be); a click on a title runs it.
  void SortByColumn(int column, bool descending);
  void SortByTitle(int column);  // ascending, or the other way round when already so
  void ClearSort();              // the table's own order
  // The field a search looks at: the ordered column's, else the focused cell's.
  Field* FindField() const;
  // The selected rows (the current one when none is selected) as tab-separated text, titles
  // first; also placed on the clipboard by CopySelection.
  QString SelectionText() const;
  void CopySelection();
  // Asks where to write (the dialogs seam) and writes every row of the current order and
  // filter there as CSV, with a progress dialog that can cancel it.
  void ExportToCsv();
  // The context menu for a column (-1: the current one); the caller owns it.
  QMenu* CreateContextMenu(int column);

 signals:
  void findRequested(const QString& typed);  // typed: the text that opened it, may be empty
  void findNextRequested(bool forward);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void keyboardSearch(const QString& search) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Ctrl+Tab, Ctrl+Shift+Tab, Ctrl+PgUp, Ctrl+PgDn: the keys that leave the grid. True when the
  // key was one of them (then handled, or ignored for the widgets around to take it).
  bool LeavesByKey(QKeyEvent& event);
  void FollowDataset(int row, bool scroll = true);
  // The current row, let go far from the screen and now read again, gets its cell back.
  void RetakeCurrentCell();
  void MoveCell(bool forward);
  void FetchAhead();
  void FetchBehind();  // the rows before the first held one, keeping the view where it is
  int VisibleRows() const;
  void SizeColumns();
  void RememberTopRow();
  void RestoreTopRow();
  void ShowSortIndicator();

  DatasetTableModel* model_;
  bool following_ = false;
  bool userMoving_ = false;
  int topRowBeforeReset_ = -1;
  int columnBeforeReset_ = -1;                 // the current cell's column, kept through a reset
  Qt::KeyboardModifiers titlePressModifiers_;  // of the press that a title click ends
  bool behindQueued_ = false;
  bool resetting_ = false;          // between the model's reset and the columns sized again
  bool sizing_ = false;             // the grid itself sets the widths
  QHash<QString, int> userWidths_;  // by field name: the widths the user gave columns
  int topBeforeLetGo_ = 0;          // the scroll position before the dataset let rows go
  bool cellLetGo_ = false;          // the current cell went with rows the dataset let go
};
