/*
 * Shows the rows a dataset has fetched to Qt views and turns the dataset's events, which come
 * after the fact, into Qt's begin/end row calls. Link passes each event to OnDataEvent, which
 * holds handling_ up so that nothing is fetched meanwhile, runs the matching row handler and then
 * refreshes the record indicator. rows_ is the count the views were told, and it can lag behind
 * the dataset's own until a handler or SyncRowCount catches up. Model and dataset rows differ
 * while shift_ or gone_ is in use, so numbers go through DatasetRow and ModelRow. When an event
 * does not fit the known count, Reset rebuilds everything.
 */
#include "toolkit/ui/DatasetTableModel.h"

#include <QFont>
#include <QScopedValueRollback>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "toolkit/db/Database.h"
#include "toolkit/ui/ErrorDisplay.h"

const QString DatasetTableModel::kBrowseMark = QStringLiteral("\u25B6");
const QString DatasetTableModel::kEditMark = QStringLiteral("I");
const QString DatasetTableModel::kInsertMark = QStringLiteral("*");

// Passes events on to the model's private OnDataEvent. The reference stays valid because the model
// owns the link.
class DatasetTableModel::Link final : public DataLink {
 public:
  explicit Link(DatasetTableModel& model) : model_(model) {}
  void OnDataEvent(const DataEventArgs& args) override { model_.OnDataEvent(args); }

 private:
  DatasetTableModel& model_;
};

namespace {

// How soon rows asked for while the connection was busy are asked again.
constexpr int kBusyRetryMs = 50;

bool IsNumeric(FieldType type) {
  switch (type) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::BigInt:
    case FieldType::Double:
      return true;
    default:
      return false;
  }
}

}  // namespace

DatasetTableModel::DatasetTableModel(QObject* parent)
    : QAbstractTableModel(parent), link_(std::make_unique<Link>(*this)) {}

// Defined here, where Link is a complete type, because the unique_ptr needs that to delete it.
DatasetTableModel::~DatasetTableModel() = default;

DataSource* DatasetTableModel::GetDataSource() const {
  return link_->GetDataSource();
}

// Links first, so that Reset reads columns and rows from the new source. A null source leaves the
// model empty.
void DatasetTableModel::SetDataSource(DataSource* source) {
  link_->SetDataSource(source);
  Reset();
}

Dataset* DatasetTableModel::DataSet() const {
  Dataset* dataset = link_->DataSet();
  return dataset && dataset->Active() ? dataset : nullptr;
}

// Columns skip hidden fields: with fields 0, 1, 2 and field 1 hidden, columns_ is {0, 2} and
// column 1 gives field 2.
Field* DatasetTableModel::ColumnField(int column) const {
  Dataset* dataset = DataSet();
  if (!dataset || column < 0 || column >= columns_.size()) return nullptr;
  return dataset->Fields(columns_[column]);
}

int DatasetTableModel::CurrentDatasetRow() const {
  Dataset* dataset = DataSet();
  if (!dataset) return -1;
  const int row = dataset->RecNo();
  // The dataset may stand on a row the views have not been told of yet: with rows_ at 256, record
  // 256 counts as no row until the count is synced.
  return row < rows_ ? row : -1;
}

int DatasetTableModel::CurrentRow() const {
  const int row = CurrentDatasetRow();
  return row < 0 ? -1 : ModelRow(row);
}

int DatasetTableModel::rowCount(const QModelIndex& parent) const {
  // Answers with rows_ rather than the dataset's own count, since Qt allows the count to change
  // only between begin and end calls. A valid parent gets 0 because the table has no children.
  return parent.isValid() ? 0 : rows_ + int(gone_.size());
}

int DatasetTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DatasetTableModel::data(const QModelIndex& index, int role) const {
  Dataset* dataset = DataSet();
  if (!dataset || !index.isValid() || index.row() >= rowCount() ||
      index.column() >= columns_.size())
    return {};
  const int fieldIndex = columns_[index.column()];
  const int row = DatasetRow(index.row());
  // Also taken by a row in the middle of being removed; GoneData finds no entry for that one and
  // returns nothing.
  if (row < 0) return GoneData(index, role);
  // Painting must not raise: a cell that cannot be read shows empty.
  try {
    switch (role) {
      case Qt::DisplayRole:
        return dataset->DisplayText(row, fieldIndex);
      case Qt::BackgroundRole:
        return marks_.contains(row) ? QVariant(markColour_) : QVariant();
      case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            Qt::AlignVCenter |
            (IsNumeric(dataset->Fields(fieldIndex)->DataType()) ? Qt::AlignRight : Qt::AlignLeft));
      default:
        return {};
    }
  } catch (...) {
    return {};
  }
}

QVariant DatasetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal) {
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    Field* field = ColumnField(section);
    return field ? field->FieldName() : QVariant();
  }
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignCenter);
  if (role != Qt::DisplayRole) return {};
  const int current = CurrentDatasetRow();
  // An empty string keeps the other rows blank, where the base class would give a row number.
  if (current < 0 || DatasetRow(section) != current) return QString();
  switch (GetDataSource()->State()) {
    case DatasetState::Edit:
      return kEditMark;
    case DatasetState::Insert:
      return kInsertMark;
    default:
      return kBrowseMark;
  }
}

Qt::ItemFlags DatasetTableModel::flags(const QModelIndex& index) const {
  // Never editable: rows change only through the dataset's own operations. A gone row is no
  // row to go to.
  return index.isValid() && !Gone(index.row()) ? Qt::ItemIsEnabled | Qt::ItemIsSelectable
                                               : Qt::NoItemFlags;
}

bool DatasetTableModel::canFetchMore(const QModelIndex& parent) const {
  // Not while the model follows one of the dataset's own events: the dataset is not to be
  // re-entered from its notifications; the view asks again once they are done.
  Dataset* dataset = DataSet();
  return !parent.isValid() && handling_ == 0 && dataset && dataset->CanFetchMore();
}

void DatasetTableModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid() || handling_ > 0) return;
  // Asked from a wait for a call of the user's: the rows come once the connection is free.
  Dataset* busy = DataSet();
  if (busy && busy->GetDatabase() && busy->GetDatabase()->CallInFlight()) {
    // Everything is asked again when the timer fires: the dataset may have closed or run out by
    // then, and a connection still busy simply sets another timer. With this as context, the timer
    // dies with the model.
    QTimer::singleShot(kBusyRetryMs, this, [this] {
      if (canFetchMore(QModelIndex())) fetchMore(QModelIndex());
    });
    return;
  }
  RunGuarded([&] {
    if (Dataset* dataset = DataSet()) {
      dataset->FetchMore(kFetchBatch);
      // Does nothing when an event has already brought rows_ up to date during the fetch.
      SyncRowCount();
    }
  });
}

bool DatasetTableModel::CanFetchBefore() const {
  Dataset* dataset = DataSet();
  return handling_ == 0 && dataset && dataset->CanFetchBefore();
}

int DatasetTableModel::FetchBefore() {
  if (!CanFetchBefore()) return 0;
  int got = 0;
  // No sync here: the views learn of these rows from the RowsFetched event, through RowsArrived.
  RunGuarded([&] { got = DataSet()->FetchBefore(kFetchBatch); });
  return got;
}

void DatasetTableModel::MarkRows(const QList<int>& rows, const QColor& colour) {
  // This drops gone rows as well, so a caller wanting both must call ShowGoneRows after MarkRows.
  ClearMarks();
  markColour_ = colour;
  for (int row : rows)
    if (row >= 0 && row < rows_) marks_.insert(row);
  for (int row : std::as_const(marks_)) {
    const int shown = ModelRow(row);
    emit dataChanged(index(shown, 0), index(shown, int(columns_.size()) - 1), {Qt::BackgroundRole});
  }
}

void DatasetTableModel::ClearMarks() {
  // Goes first: without gone rows, model and dataset numbers are equal, and the loop below can use
  // the marked numbers as they are.
  DropGoneRows();
  // Emptied before the signals, so that a view reading the colour in response already finds no
  // tint.
  const QSet<int> marked = std::exchange(marks_, {});
  for (int row : marked)
    if (row < rows_)
      emit dataChanged(index(row, 0), index(row, int(columns_.size()) - 1), {Qt::BackgroundRole});
}

void DatasetTableModel::ShowGoneRows(const QList<GoneRow>& rows, const QColor& colour) {
  DropGoneRows();
  goneColour_ = colour;
  QList<GoneRow> sorted = rows;
  // Ascending order keeps gone_ sorted, which DatasetRow and ModelRow rely on. With five rows,
  // gone rows before 2, 2 and 4 land on model rows 2, 3 and 6; the stable sort keeps the caller's
  // order for the two equal ones.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const GoneRow& a, const GoneRow& b) { return a.before < b.before; });
  for (const GoneRow& gone : std::as_const(sorted)) {
    if (gone.before < 0 || gone.before > rows_) continue;
    // Those put in before it stand above it.
    const int row = gone.before + int(gone_.size());
    beginInsertRows(QModelIndex(), row, row);
    gone_.append({row, gone.texts});
    if (indicatorRow_ >= row) ++indicatorRow_;
    endInsertRows();
  }
}

void DatasetTableModel::DropGoneRows() {
  // Works from the last one back, so the stored places of those still shown stay right.
  while (!gone_.isEmpty()) {
    const int row = gone_.constLast().row;
    beginRemoveRows(QModelIndex(), row, row);
    gone_.removeLast();
    if (indicatorRow_ > row) --indicatorRow_;
    endRemoveRows();
  }
}

QVariant DatasetTableModel::GoneData(const QModelIndex& index, int role) const {
  const auto it = std::find_if(gone_.cbegin(), gone_.cend(),
                               [&](const Shown& gone) { return gone.row == index.row(); });
  if (it == gone_.cend()) return {};
  switch (role) {
    case Qt::DisplayRole:
      return it->texts.value(index.column());
    case Qt::BackgroundRole:
      return goneColour_;
    case Qt::FontRole: {
      QFont font;
      font.setStrikeOut(true);
      return font;
    }
    case Qt::TextAlignmentRole: {
      Field* field = ColumnField(index.column());
      return QVariant::fromValue(
          Qt::AlignVCenter |
          (field && IsNumeric(field->DataType()) ? Qt::AlignRight : Qt::AlignLeft));
    }
    default:
      return {};
  }
}

void DatasetTableModel::OnDataEvent(const DataEventArgs& args) {
  // A counter, so nested events keep it above zero; the rollback restores it on the early returns
  // too.
  const QScopedValueRollback handling(handling_, handling_ + 1);
  // Rows fetched at or after rows_ are appended and leave the old numbers alone, so marks survive
  // them; a batch put in front does not spare them. Gone rows must go before the handlers run,
  // because DatasetRow ignores shift_ while there are any and the handlers use dataset numbers as
  // model rows.
  if (args.event == DataEvent::RowInserted || args.event == DataEvent::RowRemoved ||
      args.event == DataEvent::RowsLetGo ||
      (args.event == DataEvent::RowsFetched && args.row < rows_)) {
    marks_.clear();  // the marked numbers now stand for other rows
    DropGoneRows();  // and the gone rows' places for other places
  }
  switch (args.event) {
    case DataEvent::ActiveChange:
    case DataEvent::DataSetChange:
      // Reset sets the indicator and emits currentRowChanged itself, hence the return.
      Reset();
      return;
    case DataEvent::RowInserted:
      RowInserted(args.row);
      break;
    case DataEvent::RowRemoved:
      RowRemoved(args.row);
      break;
    case DataEvent::RowsFetched:
      RowsArrived(args.row, args.count);
      break;
    case DataEvent::RowsLetGo:
      RowsLetGo(args.row, args.count);
      break;
    case DataEvent::RecordChange:
    case DataEvent::FieldChange:
      // Synced first, so that a current row beyond the old count is known by the time it is
      // refreshed.
      SyncRowCount();
      RefreshRow(CurrentRow(), args.field);
      break;
    case DataEvent::Scroll:
    case DataEvent::StateChange:
      SyncRowCount();
      break;
    case DataEvent::UpdateRecord:
      return;
  }
  RefreshIndicator();
  // Sent once rows and indicator are settled. A handler that fell back on Reset has already sent
  // it, so listeners can get the same row twice.
  if (args.event == DataEvent::Scroll || args.event == DataEvent::RowInserted ||
      args.event == DataEvent::RowRemoved)
    emit currentRowChanged(CurrentRow());
}

void DatasetTableModel::Reset() {
  beginResetModel();
  marks_.clear();
  gone_.clear();
  columns_.clear();
  rows_ = 0;
  if (Dataset* dataset = DataSet()) {
    for (int i = 0; i < dataset->FieldCount(); ++i)
      if (dataset->Fields(i)->Visible()) columns_.append(i);
    rows_ = dataset->RowCount();
  }
  // Comes after rows_ is set, since CurrentDatasetRow checks against it.
  indicatorRow_ = CurrentRow();
  endResetModel();
  emit currentRowChanged(indicatorRow_);
}

void DatasetTableModel::SyncRowCount() {
  Dataset* dataset = DataSet();
  const int rows = dataset ? dataset->RowCount() : 0;
  if (rows == rows_) return;
  // Fewer rows without an event of their own: which ones went is unknown, so all is read again.
  if (rows < rows_) {
    Reset();
    return;
  }
  // Fetches only ever append, after any gone row.
  const int shown = rowCount();
  // From 256 to 512 rows with two gone rows on show, the new model rows are 258 to 513.
  beginInsertRows(QModelIndex(), shown, shown + rows - rows_ - 1);
  rows_ = rows;
  endInsertRows();
}

void DatasetTableModel::RowsArrived(int row, int count) {
  if (row >= rows_ || count <= 0) {
    SyncRowCount();  // appended
    return;
  }
  Dataset* dataset = DataSet();
  // The dataset must already hold exactly the announced rows: 256 known and 256 put in front means
  // 512.
  if (!dataset || row < 0 || dataset->RowCount() != rows_ + count) {
    Reset();
    return;
  }
  // Put in front: the rows the views know move down with their indicator.
  shift_ = {row, count};
  // While this call runs, shift_ maps the old model rows to where the dataset now has them: after
  // 256 rows at 0, model row 10 reads dataset row 266.
  beginInsertRows(QModelIndex(), row, row + count - 1);
  rows_ += count;
  if (indicatorRow_ >= row) indicatorRow_ += count;
  // Cleared before the end call, in which the views start reading the new layout.
  shift_ = {};
  endInsertRows();
}

void DatasetTableModel::RowInserted(int row) {
  Dataset* dataset = DataSet();
  // More rows than expected are accepted, since the sync at the end appends them; row may equal
  // rows_ for an insert at the end.
  if (!dataset || dataset->RowCount() < rows_ + 1 || row < 0 || row > rows_) {
    Reset();
    return;
  }
  shift_ = {row, +1};
  beginInsertRows(QModelIndex(), row, row);
  ++rows_;
  shift_ = {};
  endInsertRows();
  SyncRowCount();  // rows the dataset fetched on the way
}

void DatasetTableModel::RowRemoved(int row) {
  Dataset* dataset = DataSet();
  // The dataset may have refilled itself: 256 known rows, one removed and one fetched still makes
  // 256. rows_ drops to 255 and the sync appends the last.
  if (!dataset || dataset->RowCount() < rows_ - 1 || row < 0 || row >= rows_) {
    Reset();
    return;
  }
  shift_ = {row, -1};
  beginRemoveRows(QModelIndex(), row, row);
  --rows_;
  shift_ = {};
  endRemoveRows();
  SyncRowCount();  // a row fetched to fill the gap at the end
}

void DatasetTableModel::RowsLetGo(int row, int count) {
  Dataset* dataset = DataSet();
  if (!dataset || row < 0 || count <= 0 || row + count > rows_ ||
      dataset->RowCount() != rows_ - count) {
    Reset();
    return;
  }
  // Sent while the model's rows still have their old numbers, and rowsLetGo once they have the
  // new, so a listener can note a position and then correct it.
  emit rowsAboutToBeLetGo(row, count);
  shift_ = {row, -count};
  beginRemoveRows(QModelIndex(), row, row + count - 1);
  rows_ -= count;
  // Letting go of rows 0 to 99 moves an indicator on 150 to 50; one inside the range has no row
  // left.
  if (indicatorRow_ >= row + count)
    indicatorRow_ -= count;
  else if (indicatorRow_ >= row)
    indicatorRow_ = -1;
  shift_ = {};
  endRemoveRows();
  emit rowsLetGo(row, count);
}

int DatasetTableModel::DatasetRow(int modelRow) const {
  if (!gone_.isEmpty()) {
    int above = 0;
    // With gone rows at 2, 3 and 6, model row 5 has two above it and shows dataset row 3.
    for (const Shown& gone : gone_) {
      if (gone.row == modelRow) return -1;
      if (gone.row > modelRow) break;
      ++above;
    }
    return modelRow - above;
  }
  if (shift_.delta == 0 || modelRow < shift_.row) return modelRow;
  if (shift_.delta > 0) return modelRow + shift_.delta;
  // For 100 rows let go from 0, model rows 0 to 99 no longer have a dataset row, and 150 reads row
  // 50.
  return modelRow < shift_.row - shift_.delta ? -1 : modelRow + shift_.delta;
}

int DatasetTableModel::ModelRow(int datasetRow) const {
  int row = datasetRow;
  // Compares with the running row, not the original, because each gone row passed pushes it
  // further down: with gone rows at 2, 3 and 6, dataset row 4 becomes 5, 6 and finally 7.
  for (const Shown& gone : gone_) {
    if (gone.row > row) break;
    ++row;
  }
  return row;
}

void DatasetTableModel::RefreshRow(int row, Field* field) {
  if (row < 0 || row >= rowCount() || columns_.isEmpty()) return;
  int first = 0;
  int last = int(columns_.size()) - 1;
  if (field) {
    const int column = int(columns_.indexOf(field->Index()));
    // A hidden field has no column, so there is nothing to repaint.
    if (column < 0) return;
    first = last = column;
  }
  emit dataChanged(index(row, first), index(row, last));
}

void DatasetTableModel::RefreshIndicator() {
  const int row = CurrentRow();
  const int old = indicatorRow_;
  indicatorRow_ = row;
  // The old row is repainted to lose its mark, if it still exists. The new one is repainted even
  // when the row is the same, since its mark also depends on the state.
  if (old >= 0 && old < rowCount() && old != row) emit headerDataChanged(Qt::Vertical, old, old);
  if (row >= 0) emit headerDataChanged(Qt::Vertical, row, row);
}
