#pragma once
// The notification protocol between a dataset and whatever watches it (data sources).
// The dataset raises one event; observers never own the dataset.

class Field;

enum class DatasetState { Inactive, Browse, Edit, Insert };

enum class DataEvent {
  ActiveChange,   // opened or closed
  StateChange,    // State() changed
  FieldChange,    // field's value in the current record changed
  RecordChange,   // the current record's values changed (field null: all of them)
  Scroll,         // the current row moved
  DataSetChange,  // rows re-read (open, refresh): everything must be redrawn
  RowsFetched,    // rows [row, row + count) appended at the end by a fetch
  RowInserted,    // a row was inserted at index row (Insert)
  RowRemoved,     // the row at index row went away (Delete, Cancel of an insert)
  UpdateRecord,   // before a post: controls write their pending values into the record now
  RowsLetGo,      // rows [row, row + count), far from the current one, let go (read again
                  // when needed); the rows after them move up by count
};

struct DataEventArgs {
  DataEvent event;
  Field* field = nullptr;
  int row = -1;
  int count = 0;
};

class DatasetObserver {
 public:
  virtual ~DatasetObserver() = default;
  virtual void OnDataEvent(const DataEventArgs& args) = 0;
};
