/*
 * Passes a dataset's events to its observers at once or, while disabled, keeps only the fact that
 * some came, for Enable to sum up.
 */
#include "toolkit/db/DatasetNotifier_p.h"

void DatasetNotifier::Add(DatasetObserver* observer) {
  if (observer && !observers_.contains(observer)) observers_.append(observer);
}

void DatasetNotifier::Notify(DataEvent event, Field* field, int row, int count) {
  if (disableCount_ > 0) {
    heldEvents_ = true;
    if (event == DataEvent::StateChange) heldStateChange_ = true;
    return;
  }
  // No field event reaches the controls while they are the ones writing the values.
  if (updatingRecord_ && event == DataEvent::FieldChange) return;
  const DataEventArgs args{event, field, row, count};
  // Observers may come or go while being told: the loop runs over a copy, and one removed
  // meanwhile is skipped.
  const QList<DatasetObserver*> copy = observers_;
  for (DatasetObserver* o : copy)
    if (observers_.contains(o)) o->OnDataEvent(args);
}

void DatasetNotifier::Enable() {
  if (disableCount_ == 0) return;
  if (--disableCount_ > 0 || !heldEvents_) return;
  const bool state = heldStateChange_;
  // Cleared before notifying, so that what an observer causes to be held again is kept.
  heldEvents_ = heldStateChange_ = false;
  if (state) Notify(DataEvent::StateChange);
  Notify(DataEvent::DataSetChange);
}
