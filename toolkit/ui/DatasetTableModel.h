#pragma once
// A table model over the dataset of a data source: one row per fetched row, one column per
// visible field, in field order. Owns its data link; the data source and the dataset are not
// owned.
//
// Rows come on demand: the view asks canFetchMore/fetchMore as it scrolls, and the model
// fetches a batch from the dataset; rows before the held ones come through FetchBefore. Row
// numbers are the dataset's: they count from the first row it holds. Reading a cell never moves the
// current row. The vertical header is the record indicator of the current row.

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QSet>
#include <QStringList>

#include "toolkit/ui/DataSource.h"

class DatasetTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  static constexpr int kFetchBatch = 256;
  // Record indicator texts of the current row, by state.
  static const QString kBrowseMark;
  static const QString kEditMark;
  static const QString kInsertMark;

  explicit DatasetTableModel(QObject* parent = nullptr);
  ~DatasetTableModel() override;

  DataSource* GetDataSource() const;
  void SetDataSource(DataSource* source);
  Dataset* DataSet() const;  // nullptr when there is no dataset or it is closed

  Field* ColumnField(int column) const;  // nullptr outside the columns
  int CurrentRow() const;                // the model row of the dataset's current one, -1: none
  // True while the model follows a dataset event: view changes then are not the user's moves.
  bool HandlingDatasetEvent() const { return handling_ > 0; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  // The dataset holds a window of its rows (after a jump by key): the rows before the first
  // one come in front of it, as a batch. Returns how many rows came.
  bool CanFetchBefore() const;
  int FetchBefore();

  // Rows another user added or changed (the dataset's numbers), tinted with colour until
  // ClearMarks or until the rows are read anew, inserted or removed (their numbers no longer
  // hold then). Marked takes a model row.
  void MarkRows(const QList<int>& rows, const QColor& colour);
  void ClearMarks();
  bool Marked(int row) const { return marks_.contains(DatasetRow(row)); }

  // Rows another user deleted, kept in their places for a moment: their last texts, struck
  // through and tinted with colour, neither enabled nor selectable, never the dataset's. They
  // go with ClearMarks, or as soon as the dataset's rows are read anew or put in between.
  struct GoneRow {
    int before = 0;     // the dataset row it stood before (the row count: after the last one)
    QStringList texts;  // one per column
  };
  void ShowGoneRows(const QList<GoneRow>& rows, const QColor& colour);
  bool Gone(int row) const { return row >= 0 && row < rowCount() && DatasetRow(row) < 0; }
  // The dataset's row a model row shows, -1 for a gone one (and for the row being removed
  // while the views are told); and the other way round.
  int DatasetRow(int modelRow) const;
  int ModelRow(int datasetRow) const;

 signals:
  // The dataset's current row moved (or the rows were re-read); -1 when there is none.
  void currentRowChanged(int row);
  // Rows [first, first + count), far from the current one, were let go by the dataset; the
  // rows after them moved up by count.
  void rowsAboutToBeLetGo(int first, int count);
  void rowsLetGo(int first, int count);

 private:
  class Link;
  void OnDataEvent(const DataEventArgs& args);
  void Reset();
  void SyncRowCount();  // follows rows that arrived without their own event
  void RowsArrived(int row, int count);
  void RowInserted(int row);
  void RowRemoved(int row);
  void RowsLetGo(int row, int count);
  void RefreshRow(int row, Field* field);
  void RefreshIndicator();
  void DropGoneRows();
  QVariant GoneData(const QModelIndex& index, int role) const;
  int CurrentDatasetRow() const;

  // The dataset announces a row inserted or removed after the fact; while the views are told
  // (between begin and end), the model's rows still show the old order.
  struct RowShift {
    int row = -1;
    int delta = 0;  // rows inserted (> 0), removed (< 0), 0 none
  } shift_;

  std::unique_ptr<Link> link_;
  QList<int> columns_;  // field index of each column
  int rows_ = 0;        // the dataset's rows the views know of (gone rows come on top)
  int indicatorRow_ = -1;
  int handling_ = 0;
  QSet<int> marks_;  // dataset rows
  QColor markColour_;
  struct Shown {
    int row;  // model row
    QStringList texts;
  };
  QList<Shown> gone_;  // by row, ascending
  QColor goneColour_;
};
