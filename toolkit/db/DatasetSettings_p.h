#pragma once
// Private to the data layer: what a dataset's user and kind set before (or while) it is open:
// the fields asked for and hidden, the columns read but never shown and those that identify a
// row, the select's own parameters, how far rows are read in sequence and how many are held,
// and the kind's select with a filter and an order. Only these setters write them; the limits
// keep their floors here.

#include <QStringList>
#include <QVariant>
#include <QtGlobal>
#include <functional>
#include <utility>
#include <vector>

class DatasetSettings {
 public:
  using OrderedSelectFn = std::function<QString(const QString& where, const QString& orderBy)>;

  const QStringList& FieldNames() const { return fieldNames_; }
  const QStringList& HiddenFields() const { return hiddenFields_; }
  // Columns the dataset reads but never exposes as fields (a table's row identifier).
  const QStringList& InternalColumns() const { return internalColumns_; }
  // Columns that identify a row again after a re-read; empty: by position.
  const QStringList& KeyColumns() const { return keyColumns_; }
  // The select's own parameter; null when none was given.
  QVariant SelectParam(int index) const {
    return index < static_cast<int>(selectParams_.size())
               ? selectParams_[static_cast<size_t>(index)]
               : QVariant();
  }
  int SequentialReach() const { return sequentialReach_; }
  // Rows held while the user scrolls on or back before those far from the current row are
  // let go (read again by key when needed).
  int HeldRows() const { return heldRows_; }
  // The kind's select with a filter and an order; empty when the kind cannot give one.
  bool HasOrderedSelect() const { return static_cast<bool>(orderedSelect_); }
  QString OrderedSelect(const QString& where, const QString& orderBy) const {
    return orderedSelect_ ? orderedSelect_(where, orderBy) : QString();
  }

  void SetFieldNames(const QStringList& names) { fieldNames_ = names; }
  void SetHiddenFields(const QStringList& names) { hiddenFields_ = names; }
  void SetInternalColumns(const QStringList& columns) { internalColumns_ = columns; }
  void SetKeyColumns(const QStringList& columns) { keyColumns_ = columns; }
  void SetSelectParam(int index, const QVariant& value) {
    if (static_cast<size_t>(index) >= selectParams_.size())
      selectParams_.resize(static_cast<size_t>(index) + 1);
    selectParams_[static_cast<size_t>(index)] = value;
  }
  void SetSequentialReach(int rows) { sequentialReach_ = qMax(1, rows); }
  void SetHeldRows(int rows) { heldRows_ = qMax(8, rows); }
  void SetOrderedSelect(OrderedSelectFn select) { orderedSelect_ = std::move(select); }

 private:
  QStringList fieldNames_;
  QStringList hiddenFields_;
  QStringList internalColumns_;
  QStringList keyColumns_;
  std::vector<QVariant> selectParams_;
  int sequentialReach_ = 10000;
  int heldRows_ = 20000;
  OrderedSelectFn orderedSelect_;
};
