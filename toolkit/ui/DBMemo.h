#pragma once
// A multi-line edit of one text field (a text blob or a string column) of a data source's
// current record. Owns its data link only; the data source and the dataset are not owned.
//
// Same cycle as DBEdit: the first key that changes the text starts an edit of the record; the
// text reaches the record when the memo loses the focus or when the record is posted.

#include <QPlainTextEdit>

#include "toolkit/ui/FieldDataLink.h"

class DBMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit DBMemo(QWidget* parent = nullptr);
  ~DBMemo() override;

  DataSource* GetDataSource() const;
  void SetDataSource(DataSource* source);
  QString DataField() const;
  void SetDataField(const QString& name);
  Field* GetField() const;  // nullptr when inactive or not found

  bool HasPendingValue() const { return pending_; }
  void UpdateRecord();  // raises the field's error when the text does not fit
  void Reload();

 signals:
  // Every key press, before the memo handles it (the key is not consumed).
  void keyDown(QKeyEvent* event);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void OnStateChange();
  void OnTextChanged();

  FieldDataLink link_;
  bool pending_ = false;
  bool writing_ = false;
  bool loading_ = false;
};
