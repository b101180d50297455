#include "toolkit/ui/DBMemo.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "toolkit/ui/ErrorDisplay.h"

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent), TextFieldBinding(this, true) {
  setTabChangesFocus(true);  // Tab walks the record page like in the one-line edits
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    RunGuarded([&] {
      if (!loading_) TextTyped(toPlainText());
    });
  });
  Reload();
}

DBMemo::~DBMemo() = default;

void DBMemo::ShowText(const QString& value) {
  loading_ = true;
  setPlainText(value);
  loading_ = false;
}

void DBMemo::keyPressEvent(QKeyEvent* event) {
  RunGuarded([&] {
    if (KeyTaken(event, [&] { emit keyDown(event); })) return;
    QPlainTextEdit::keyPressEvent(event);
  });
}

void DBMemo::focusOutEvent(QFocusEvent* event) {
  RunGuarded([&] { QPlainTextEdit::focusOutEvent(event); });
  FocusLeft(event->reason());
}
