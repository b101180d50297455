#pragma once
// A one-line edit of one field of a data source's current record. Owns its data link only;
// the data source and the dataset are not owned.
//
// The first key that changes the text starts an edit of the record (refused when the record
// cannot be edited); the typed value reaches the record when the edit loses the focus or when
// the record is posted, and only then does the dataset count as modified.

#include <QLineEdit>

#include "toolkit/ui/FieldDataLink.h"

class DBEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit DBEdit(QWidget* parent = nullptr);
  ~DBEdit() override;

  DataSource* GetDataSource() const;
  void SetDataSource(DataSource* source);
  QString DataField() const;
  void SetDataField(const QString& name);
  Field* GetField() const;  // nullptr when inactive or not found

  // True while the edit holds typed text that has not reached the record yet.
  bool HasPendingValue() const { return pending_; }
  // Writes a pending value into the record; raises the field's error when it does not fit.
  void UpdateRecord();
  // Shows the field's value again, dropping a pending value.
  void Reload();

 signals:
  // Every key press, before the edit handles it (the key is not consumed).
  void keyDown(QKeyEvent* event);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void OnStateChange();
  void OnTextEdited(const QString& text);

  FieldDataLink link_;
  bool pending_ = false;
  bool writing_ = false;
};
