#pragma once
// Private to the data layer: what a dataset's current record is doing (the dataset closed, the
// record browsed, edited or being inserted) and whether its edit has changed a value yet.
//
// Only this class writes them. A change of state is announced by the dataset, not here: Set
// says whether there was one, so that the caller can announce it once the rows match.

#include "toolkit/db/DataEvents.h"

class RecordState {
 public:
  DatasetState State() const { return state_; }
  bool Active() const { return state_ != DatasetState::Inactive; }
  bool Editing() const { return state_ == DatasetState::Edit || Inserting(); }
  bool Inserting() const { return state_ == DatasetState::Insert; }
  bool Modified() const { return modified_; }

  // Whether the state changed.
  bool Set(DatasetState next) {
    if (state_ == next) return false;
    state_ = next;
    return true;
  }
  void SetModified(bool on) { modified_ = on; }

 private:
  DatasetState state_ = DatasetState::Inactive;
  bool modified_ = false;
};
