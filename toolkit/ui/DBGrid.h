#pragma once
// A read-only grid of a data source's dataset: one row per fetched row, every visible field as
// a column, a record indicator on the left. Owns its model (Qt child); the data source and the
// dataset are not owned.
//
// The grid's current row follows the dataset and moves it; Tab walks the cells without leaving
// the grid; Ctrl+Del deletes the current row after the grid's own question; a new row left
// unchanged is cancelled when the focus leaves the grid. Nothing is edited in the grid itself.

#include <QTableView>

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

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void keyboardSearch(const QString& search) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void FollowDataset(int row);
  void MoveCell(bool forward);
  void FetchAhead();
  void SizeColumns();
  void RememberTopRow();
  void RestoreTopRow();

  DatasetTableModel* model_;
  bool following_ = false;
  int topRowBeforeReset_ = -1;
};
