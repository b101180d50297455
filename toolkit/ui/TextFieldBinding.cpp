#include "toolkit/ui/TextFieldBinding.h"

#include <QKeyEvent>
#include <QWidget>

#include "toolkit/ui/EditingKeys.h"
#include "toolkit/ui/ErrorDisplay.h"

namespace {

bool ReasonWritesValue(Qt::FocusReason reason) {
  // A popup menu or another window taking the focus does not leave the control.
  return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

}  // namespace

TextFieldBinding::TextFieldBinding(QWidget* control, bool multiLine)
    : control_(control), multiLine_(multiLine) {
  link_.onActiveChange = [this] { Reload(); };
  link_.onStateChange = [this] { OnStateChange(); };
  link_.onDataChange = [this] {
    if (!writing_) Reload();
  };
  link_.onUpdateRecord = [this] { UpdateRecord(); };
}

TextFieldBinding::~TextFieldBinding() = default;

void TextFieldBinding::SelectForCorrection() {}

void TextFieldBinding::UpdateRecord() {
  Field* field = link_.GetField();
  if (!pending_ || !field || writing_) return;
  writing_ = true;
  try {
    field->SetText(ShownText());
  } catch (...) {
    writing_ = false;
    throw;
  }
  writing_ = false;
  pending_ = false;
  Reload();  // shows the value as the field holds it
}

void TextFieldBinding::Reload() {
  Field* field = link_.GetField();
  pending_ = false;
  const QString value = field ? field->EditText() : QString();
  // Setting the same text again would move the cursor away from where the user types.
  if (ShownText() != value) ShowText(value);
  ShowReadOnly(field == nullptr);
}

void TextFieldBinding::OnStateChange() {
  // A refused post stays in edit state with the typed text kept; any other move re-reads.
  if (writing_ || (pending_ && link_.Editing())) {
    ShowReadOnly(link_.GetField() == nullptr);
    return;
  }
  Reload();
}

void TextFieldBinding::TextTyped(const QString& typed) {
  if (link_.Editing()) {
    pending_ = true;
    return;
  }
  // Text changed without a key press (context menu, drop): start the edit now, keeping it.
  if (!link_.Edit()) {
    Reload();
    return;
  }
  if (ShownText() != typed) ShowText(typed);
  pending_ = true;
}

bool TextFieldBinding::KeyTaken(QKeyEvent* event, const std::function<void()>& announce) {
  const bool hadFocus = control_->hasFocus();
  announce();
  // A handler that moved the focus on (Enter to the next control) has used the key up.
  if (hadFocus && !control_->hasFocus()) {
    event->accept();
    return true;
  }
  if (event->key() == Qt::Key_Escape && pending_) {
    Reload();
    event->accept();
    return true;
  }
  if (IsEditingKey(*event, multiLine_) && !link_.Editing()) {
    bool editing = false;
    RunGuarded([&] { editing = link_.Edit(); });
    if (!editing) {
      event->accept();  // the record cannot change: the key is refused
      return true;
    }
  }
  return false;
}

void TextFieldBinding::FocusLeft(Qt::FocusReason reason) {
  if (!pending_ || writing_ || !ReasonWritesValue(reason)) return;
  if (!RunGuarded([&] { UpdateRecord(); })) {
    // The value does not fit: the user corrects it where it was typed.
    control_->setFocus(Qt::OtherFocusReason);
    SelectForCorrection();
  }
}
