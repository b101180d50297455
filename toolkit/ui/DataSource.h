#pragma once
// Links one dataset to data-aware controls and to the module that shows them. Does not own
// its dataset (watched through QPointer) nor its links; both sides detach in their destructors.
//
// The dataset raises one event; the data source fans it out to its links (each maps it onto a
// virtual hook) and turns state and data events into the two Qt signals below.

#include <QList>
#include <QObject>
#include <QPointer>

#include "toolkit/db/DataEvents.h"
#include "toolkit/db/Dataset.h"

class DataSource;

// Base of every data-aware control's link. Not owned by the data source.
class DataLink {
 public:
  virtual ~DataLink();
  DataSource* GetDataSource() const { return source_; }
  void SetDataSource(DataSource* source);
  Dataset* DataSet() const;
  virtual void OnDataEvent(const DataEventArgs& args) = 0;

 private:
  friend class DataSource;  // clears source_ when the data source goes first
  DataSource* source_ = nullptr;
};

class DataSource : public QObject, public DatasetObserver {
  Q_OBJECT
 public:
  explicit DataSource(QObject* parent = nullptr);
  ~DataSource() override;

  Dataset* DataSet() const;
  void SetDataSet(Dataset* dataset);  // nullptr detaches; fires stateChanged when the state moves

  DatasetState State() const;  // Inactive without a dataset

  bool AutoEdit() const;
  void SetAutoEdit(bool on);  // on by default
  // For a control about to change a value: starts an edit when AutoEdit is on and the state is
  // Browse. Returns whether the dataset is now in edit or insert state.
  bool Edit();

  void OnDataEvent(const DataEventArgs& args) override;

 signals:
  void stateChanged();
  void dataChanged(Field* field);  // field is nullptr when the whole record changed

 private:
  friend class DataLink;
  void FanOut(const DataEventArgs& args);
  void NoteState();  // emits stateChanged when the state moved since the last look
  void DatasetGone();

  QPointer<Dataset> dataset_;
  QList<DataLink*> links_;
  DatasetState lastState_ = DatasetState::Inactive;
  bool autoEdit_ = true;
};
