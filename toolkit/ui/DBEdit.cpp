#include "toolkit/ui/DBEdit.h"

#include "toolkit/ui/ErrorDisplay.h"

namespace {

bool IsLineBreak(QChar ch) {
  return ch == u'\n' || ch == u'\r' || ch == QChar(0x2028) || ch == QChar(0x2029) ||
         ch == QChar(0x85);
}

// A one-line edit holds one line of text: a line break (CR LF counting as one) or a tab
// becomes a space, any other control character is dropped. cursor is moved along with the
// text before it.
QString SingleLineText(const QString& text, int* cursor) {
  QString result;
  result.reserve(text.size());
  int newCursor = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (i == *cursor) newCursor = static_cast<int>(result.size());
    const QChar ch = text.at(i);
    if (ch == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') continue;
    if (IsLineBreak(ch) || ch == u'\t')
      result.append(QLatin1Char(' '));
    else if (ch.category() != QChar::Other_Control)
      result.append(ch);
  }
  if (*cursor >= text.size()) newCursor = static_cast<int>(result.size());
  *cursor = newCursor;
  return result;
}

}  // namespace

DBEdit::DBEdit(QWidget* parent) : DBTextControl(parent, false) {
  connect(this, &QLineEdit::textEdited, this, [this](const QString& typed) {
    RunGuarded([&] {
      int cursor = cursorPosition();
      const QString clean = SingleLineText(typed, &cursor);
      if (clean != typed) {
        setText(clean);
        setCursorPosition(cursor);
      }
      TextTyped(clean);
    });
  });
  Reload();
}

DBEdit::~DBEdit() = default;

void DBEdit::ShowText(const QString& value) {
  setText(value);
  // Shown without the focus, a value wider than the edit is read from its start.
  if (!hasFocus()) setCursorPosition(0);
}
