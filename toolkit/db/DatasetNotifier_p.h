#pragma once
// Private to the data layer: how a dataset tells its observers what happened. Owns the list of
// observers (watched, never owned) and the guards of the protocol: a count that holds events
// back during bulk work, and a flag that keeps field events from the controls that are writing
// their values back.

#include <QList>

#include "toolkit/db/DataEvents.h"

class DatasetNotifier {
 public:
  void Add(DatasetObserver* observer);
  void Remove(DatasetObserver* observer) { observers_.removeAll(observer); }
  void RemoveAll() { observers_.clear(); }

  void Notify(DataEvent event, Field* field = nullptr, int row = -1, int count = 0);

  void Disable() { ++disableCount_; }
  // At the matching call, one StateChange (when one was held) and one DataSetChange.
  void Enable();

  // While set, field events are not passed on.
  bool UpdatingRecord() const { return updatingRecord_; }
  void SetUpdatingRecord(bool on) { updatingRecord_ = on; }

 private:
  QList<DatasetObserver*> observers_;
  int disableCount_ = 0;
  bool heldEvents_ = false;
  bool heldStateChange_ = false;
  bool updatingRecord_ = false;
};
