#include "toolkit/ui/DBMemo.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "toolkit/ui/EditingKeys.h"
#include "toolkit/ui/ErrorDisplay.h"

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setTabChangesFocus(true);  // Tab walks the record page like in the one-line edits
  link_.onActiveChange = [this] { Reload(); };
  link_.onStateChange = [this] { OnStateChange(); };
  link_.onDataChange = [this] {
    if (!writing_) Reload();
  };
  link_.onUpdateRecord = [this] { UpdateRecord(); };
  connect(this, &QPlainTextEdit::textChanged, this,
          [this] { RunGuarded([&] { OnTextChanged(); }); });
  Reload();
}

DBMemo::~DBMemo() = default;

DataSource* DBMemo::GetDataSource() const {
  return link_.GetDataSource();
}

void DBMemo::SetDataSource(DataSource* source) {
  link_.SetDataSource(source);
  Reload();
}

QString DBMemo::DataField() const {
  return link_.FieldName();
}

void DBMemo::SetDataField(const QString& name) {
  link_.SetFieldName(name);
  Reload();
}

Field* DBMemo::GetField() const {
  return link_.GetField();
}

void DBMemo::UpdateRecord() {
  Field* field = link_.GetField();
  if (!pending_ || !field || writing_) return;
  writing_ = true;
  try {
    field->SetText(toPlainText());
  } catch (...) {
    writing_ = false;
    throw;
  }
  writing_ = false;
  pending_ = false;
  Reload();
}

void DBMemo::Reload() {
  Field* field = link_.GetField();
  pending_ = false;
  const QString value = field ? field->EditText() : QString();
  if (toPlainText() != value) {
    loading_ = true;
    setPlainText(value);
    loading_ = false;
  }
  setReadOnly(field == nullptr);
}

void DBMemo::OnStateChange() {
  if (writing_ || (pending_ && link_.Editing())) {
    setReadOnly(link_.GetField() == nullptr);
    return;
  }
  Reload();
}

void DBMemo::OnTextChanged() {
  if (loading_) return;
  if (link_.Editing()) {
    pending_ = true;
    return;
  }
  // Text changed without a key press (context menu, drop): start the edit now, keeping it.
  const QString typed = toPlainText();
  if (!link_.Edit()) {
    Reload();
    return;
  }
  if (toPlainText() != typed) {
    loading_ = true;
    setPlainText(typed);
    loading_ = false;
  }
  pending_ = true;
}

void DBMemo::keyPressEvent(QKeyEvent* event) {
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
    if (IsEditingKey(*event, true) && !link_.Editing()) {
      bool editing = false;
      RunGuarded([&] { editing = link_.Edit(); });
      if (!editing) {
        event->accept();
        return;
      }
    }
    QPlainTextEdit::keyPressEvent(event);
  });
}

void DBMemo::focusOutEvent(QFocusEvent* event) {
  RunGuarded([&] { QPlainTextEdit::focusOutEvent(event); });
  const Qt::FocusReason reason = event->reason();
  if (!pending_ || writing_ || reason == Qt::PopupFocusReason ||
      reason == Qt::ActiveWindowFocusReason)
    return;
  if (!RunGuarded([&] { UpdateRecord(); })) setFocus(Qt::OtherFocusReason);
}
