#pragma once
// A multi-line edit of one text field (a text blob or a string column) of a data source's
// current record. Owns its data link only (through DBTextControl, which also runs its
// editing cycle, the same as DBEdit's); the data source and the dataset are not owned.
//
// Line breaks are kept as stored: a text the user does not edit is never written back, and an
// edited text stores every line break the way the shown text had them, CR LF when it held any
// CR LF, LF otherwise (so a new note stores LF). A note longer than the memo scrolls.
// Enter, Shift+Enter and Ctrl+Enter each type a line break (where the page makes Enter move on,
// the other two still do).

#include <QPlainTextEdit>

#include "toolkit/ui/DBTextControl.h"

class DBMemo : public DBTextControl<QPlainTextEdit> {
  Q_OBJECT
 public:
  explicit DBMemo(QWidget* parent = nullptr);
  ~DBMemo() override;

 signals:
  // Every key press, before the memo handles it (the key is not consumed).
  void keyDown(QKeyEvent* event);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void AnnounceKey(QKeyEvent* event) override { emit keyDown(event); }
  QString ShownText() const override;
  void ShowText(const QString& value) override;

  bool loading_ = false;  // the text changes because the memo shows it, not because of typing
  QString lineBreak_ = QStringLiteral("\n");  // as the shown text had them
};
