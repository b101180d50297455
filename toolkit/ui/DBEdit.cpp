#include "toolkit/ui/DBEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "toolkit/ui/ErrorDisplay.h"

namespace {

constexpr int kUnlimitedLength = 32767;  // QLineEdit's own default

}  // namespace

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent), TextFieldBinding(this, false) {
  connect(this, &QLineEdit::textEdited, this,
          [this](const QString& typed) { RunGuarded([&] { TextTyped(typed); }); });
  Reload();
}

DBEdit::~DBEdit() = default;

void DBEdit::FitToField(Field* field) {
  const bool sized = field && field->DataType() == FieldType::String && field->Size() > 0;
  // Setting the length, even the same one, sets the text again and drops the selection.
  const int length = sized ? field->Size() : kUnlimitedLength;
  if (maxLength() != length) setMaxLength(length);
}

void DBEdit::keyPressEvent(QKeyEvent* event) {
  RunGuarded([&] {
    if (KeyTaken(event, [&] { emit keyDown(event); })) return;
    QLineEdit::keyPressEvent(event);
  });
}

void DBEdit::focusOutEvent(QFocusEvent* event) {
  RunGuarded([&] { QLineEdit::focusOutEvent(event); });
  FocusLeft(event->reason());
}
