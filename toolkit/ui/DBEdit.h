#pragma once
// A one-line edit of one field of a data source's current record. Owns its data link only
// (through DBTextControl, which also runs its editing cycle); the data source and the dataset
// are not owned.
//
// It takes text of any length: a text longer than its column is refused by the field, with
// its error, when it is written to the record. Text that reaches it by typing, pasting or
// dropping is made one line: line breaks and tabs become spaces, other control characters
// are dropped.

#include <QLineEdit>

#include "toolkit/ui/DBTextControl.h"

class DBEdit : public DBTextControl<QLineEdit> {
  Q_OBJECT
 public:
  explicit DBEdit(QWidget* parent = nullptr);
  ~DBEdit() override;

 signals:
  // Every key press, before the edit handles it (the key is not consumed).
  void keyDown(QKeyEvent* event);

 private:
  void AnnounceKey(QKeyEvent* event) override { emit keyDown(event); }
  QString ShownText() const override { return text(); }
  void ShowText(const QString& value) override;
  void SelectForCorrection() override { selectAll(); }
};
