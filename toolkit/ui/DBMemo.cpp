#include "toolkit/ui/DBMemo.h"

#include <QKeyEvent>
#include <QTextDocument>

#include "toolkit/ui/ErrorDisplay.h"

DBMemo::DBMemo(QWidget* parent) : DBTextControl(parent, true) {
  setTabChangesFocus(true);  // Tab walks the record page like in the one-line edits
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    RunGuarded([&] {
      if (!loading_) TextTyped(ShownText());
    });
  });
  Reload();
}

DBMemo::~DBMemo() = default;

QString DBMemo::ShownText() const {
  // The raw text keeps what the plain text would change (non-breaking spaces); its paragraph
  // separators and the line separators that Shift+Enter types are the line breaks.
  QString text = document()->toRawText();
  text.replace(QChar::ParagraphSeparator, lineBreak_);
  text.replace(QChar::LineSeparator, lineBreak_);
  return text;
}

void DBMemo::ShowText(const QString& value) {
  lineBreak_ =
      value.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
  loading_ = true;
  setPlainText(value);
  loading_ = false;
}

void DBMemo::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (!enter || !(event->modifiers() & Qt::ControlModifier)) {
    DBTextControl::keyPressEvent(event);
    return;
  }
  // The text edit itself ignores Ctrl+Enter: it types the line break of Shift+Enter here.
  QKeyEvent lineBreak(event->type(), event->key(),
                      (event->modifiers() & ~Qt::ControlModifier) | Qt::ShiftModifier,
                      event->text(), event->isAutoRepeat(), event->count());
  DBTextControl::keyPressEvent(&lineBreak);
  event->setAccepted(lineBreak.isAccepted());
}
