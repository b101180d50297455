#include "toolkit/ui/DBEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "toolkit/ui/EditingKeys.h"
#include "toolkit/ui/ErrorDisplay.h"

namespace {

constexpr int kUnlimitedLength = 32767;  // QLineEdit's own default

bool ReasonWritesValue(Qt::FocusReason reason) {
  // A popup menu or another window taking the focus does not leave the control.
  return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

}  // namespace

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent) {
  link_.onActiveChange = [this] { Reload(); };
  link_.onStateChange = [this] { OnStateChange(); };
  link_.onDataChange = [this] {
    if (!writing_) Reload();
  };
  link_.onUpdateRecord = [this] { UpdateRecord(); };
  connect(this, &QLineEdit::textEdited, this,
          [this](const QString& text) { RunGuarded([&] { OnTextEdited(text); }); });
  Reload();
}

DBEdit::~DBEdit() = default;

DataSource* DBEdit::GetDataSource() const {
  return link_.GetDataSource();
}

void DBEdit::SetDataSource(DataSource* source) {
  link_.SetDataSource(source);
  Reload();
}

QString DBEdit::DataField() const {
  return link_.FieldName();
}

void DBEdit::SetDataField(const QString& name) {
  link_.SetFieldName(name);
  Reload();
}

Field* DBEdit::GetField() const {
  return link_.GetField();
}

void DBEdit::UpdateRecord() {
  Field* field = link_.GetField();
  if (!pending_ || !field || writing_) return;
  writing_ = true;
  try {
    field->SetText(text());
  } catch (...) {
    writing_ = false;
    throw;
  }
  writing_ = false;
  pending_ = false;
  Reload();  // shows the value as the field holds it
}

void DBEdit::Reload() {
  Field* field = link_.GetField();
  pending_ = false;
  const bool sized = field && field->DataType() == FieldType::String && field->Size() > 0;
  // Setting the length, even the same one, sets the text again and drops the selection.
  const int length = sized ? field->Size() : kUnlimitedLength;
  if (maxLength() != length) setMaxLength(length);
  const QString value = field ? field->EditText() : QString();
  // Setting the same text again would move the cursor away from where the user types.
  if (text() != value) setText(value);
  setReadOnly(field == nullptr);
}

void DBEdit::OnStateChange() {
  // A refused post stays in edit state with the typed text kept; any other move re-reads.
  if (writing_ || (pending_ && link_.Editing())) {
    setReadOnly(link_.GetField() == nullptr);
    return;
  }
  Reload();
}

void DBEdit::OnTextEdited(const QString& text) {
  if (link_.Editing()) {
    pending_ = true;
    return;
  }
  // Text changed without a key press (context menu, drop): start the edit now, keeping it.
  if (!link_.Edit()) {
    Reload();
    return;
  }
  if (this->text() != text) setText(text);
  pending_ = true;
}

void DBEdit::keyPressEvent(QKeyEvent* event) {
  RunGuarded([&] {
    const bool hadFocus = hasFocus();
    emit keyDown(event);
    // A handler that moved the focus on (Enter to the next control) has used the key up.
    if (hadFocus && !hasFocus()) {
      event->accept();
      return;
    }
    if (event->key() == Qt::Key_Escape && pending_) {
      Reload();
      event->accept();
      return;
    }
    if (IsEditingKey(*event, false) && !link_.Editing()) {
      bool editing = false;
      RunGuarded([&] { editing = link_.Edit(); });
      if (!editing) {
        event->accept();  // the record cannot change: the key is refused
        return;
      }
    }
    QLineEdit::keyPressEvent(event);
  });
}

void DBEdit::focusOutEvent(QFocusEvent* event) {
  RunGuarded([&] { QLineEdit::focusOutEvent(event); });
  if (!pending_ || writing_ || !ReasonWritesValue(event->reason())) return;
  if (!RunGuarded([&] { UpdateRecord(); })) {
    // The value does not fit: the user corrects it where it was typed.
    setFocus(Qt::OtherFocusReason);
    selectAll();
  }
}
