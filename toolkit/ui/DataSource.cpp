/*
 * Passes one dataset's events to the attached links, then reports them as Qt signals. Link and
 * source point at each other without owning, so whichever is destroyed first unties the other. A
 * change of dataset reaches the links as ActiveChange.
 */
#include "toolkit/ui/DataSource.h"

DataLink::~DataLink() {
  SetDataSource(nullptr);
}

void DataLink::SetDataSource(DataSource* source) {
  if (source_ == source) return;
  if (source_) source_->links_.removeOne(this);
  source_ = source;
  if (source_) source_->links_.append(this);
}

Dataset* DataLink::DataSet() const {
  return source_ ? source_->DataSet() : nullptr;
}

DataSource::DataSource(QObject* parent) : QObject(parent) {}

DataSource::~DataSource() {
  // Cleared directly, because SetDataSource would remove entries from links_ during this loop.
  for (DataLink* link : std::as_const(links_)) link->source_ = nullptr;
  links_.clear();
  if (dataset_) {
    disconnect(dataset_, nullptr, this, nullptr);
    dataset_->RemoveObserver(this);
  }
}

Dataset* DataSource::DataSet() const {
  return dataset_.data();
}

void DataSource::SetDataSet(Dataset* dataset) {
  if (dataset_ == dataset) return;
  if (dataset_) {
    disconnect(dataset_, nullptr, this, nullptr);
    dataset_->RemoveObserver(this);
  }
  dataset_ = dataset;
  if (dataset_) {
    dataset_->AddObserver(this);
    // A dataset destroyed under us leaves the controls on an inactive source.
    connect(dataset_, &QObject::destroyed, this, [this] { DatasetGone(); });
  }
  // The links see a new dataset the way they see one that opens or closes.
  FanOut(DataEventArgs{DataEvent::ActiveChange});
  NoteState();
}

DatasetState DataSource::State() const {
  return dataset_ ? dataset_->State() : DatasetState::Inactive;
}

bool DataSource::AutoEdit() const {
  return autoEdit_;
}

void DataSource::SetAutoEdit(bool on) {
  autoEdit_ = on;
}

// True means the record can be written now. With autoEdit_ off, Browse gives false, but a dataset
// already in Edit or Insert still gives true.
bool DataSource::Edit() {
  if (!dataset_) return false;
  if (autoEdit_ && dataset_->State() == DatasetState::Browse) dataset_->Edit();
  // Read again after Edit(), so the answer rests on the state actually reached.
  const DatasetState state = State();
  return state == DatasetState::Edit || state == DatasetState::Insert;
}

void DataSource::OnDataEvent(const DataEventArgs& args) {
  // Links come first, so they have handled the event before any slot of the signals runs.
  // UpdateRecord goes to the links alone.
  FanOut(args);
  switch (args.event) {
    case DataEvent::RecordChange:
    case DataEvent::FieldChange:
    case DataEvent::Scroll:
    case DataEvent::DataSetChange:
      NoteState();
      emit dataChanged(args.field);
      break;
    case DataEvent::UpdateRecord:
      break;
    default:
      NoteState();
      break;
  }
}

void DataSource::FanOut(const DataEventArgs& args) {
  // A link may detach (its control destroyed) while an earlier one handles the event.
  const QList<DataLink*> links = links_;
  // Walks the copy but checks the live list, so a detached link is skipped; one attached meanwhile
  // misses this event.
  for (DataLink* link : links)
    if (links_.contains(link)) link->OnDataEvent(args);
}

void DataSource::NoteState() {
  const DatasetState state = State();
  if (state == lastState_) return;
  // Stored before the signal, so a slot that leads back here does not announce the same state
  // twice.
  lastState_ = state;
  emit stateChanged();
}

void DataSource::DatasetGone() {
  FanOut(DataEventArgs{DataEvent::ActiveChange});
  NoteState();
}
