#pragma once
// Private to the data layer: counts that tell a reader of a dataset whether what it worked out
// still holds. The result's count goes up each time the rows are read anew (an open, a
// refresh); the shape's each time the select itself changes (an open, a new order or filter).
// Only this class writes them.

#include <QtGlobal>

class ResultGenerations {
 public:
  quint64 Result() const { return result_; }
  quint64 Shape() const { return shape_; }

  void Opened() {
    ++result_;
    ++shape_;
  }
  void ReadAgain() { ++result_; }
  void Reshaped() { ++shape_; }

 private:
  quint64 result_ = 0;
  quint64 shape_ = 0;
};
