/*
 * Looks the field up by name at each call and keeps no pointer to it, so reopening the dataset
 * leaves nothing stale here. Dataset events arrive in OnDataEvent and run at most one hook each;
 * an unset hook is skipped.
 */
#include "toolkit/ui/FieldDataLink.h"

Field* FieldDataLink::GetField() const {
  Dataset* dataset = DataSet();
  if (!dataset || !dataset->Active() || fieldName_.isEmpty()) return nullptr;
  return dataset->FindField(fieldName_);
}

DatasetState FieldDataLink::State() const {
  return GetDataSource() ? GetDataSource()->State() : DatasetState::Inactive;
}

// Insert counts as editing too, because a new record accepts changes just as an existing one does.
bool FieldDataLink::Editing() const {
  const DatasetState state = State();
  return state == DatasetState::Edit || state == DatasetState::Insert;
}

bool FieldDataLink::Edit() {
  if (!GetField()) return false;
  return GetDataSource()->Edit();
}

void FieldDataLink::OnDataEvent(const DataEventArgs& args) {
  switch (args.event) {
    case DataEvent::ActiveChange:
      Call(onActiveChange);
      break;
    case DataEvent::StateChange:
      Call(onStateChange);
      break;
    case DataEvent::FieldChange:
    case DataEvent::RecordChange:
      // An event without a field concerns any control; one naming a field is passed on only when
      // it is the field bound here.
      if (args.field == nullptr || args.field == GetField()) Call(onDataChange);
      break;
    case DataEvent::Scroll:
    case DataEvent::DataSetChange:
    case DataEvent::RowInserted:
    case DataEvent::RowRemoved:
      // Inserting or removing a row may also change which row is current.
      Call(onDataChange);
      break;
    case DataEvent::UpdateRecord:
      Call(onUpdateRecord);
      break;
    case DataEvent::RowsFetched:
    case DataEvent::RowsLetGo:
      break;
  }
}
