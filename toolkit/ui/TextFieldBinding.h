#pragma once
// The editing cycle of a data-aware text control, one-line or multi-line alike. A base of the
// control, beside its Qt widget class, which it calls back for the text shown; owns its data
// link (through FieldBinding), not the control, the data source nor the dataset.
//
// The first key that changes the text starts an edit of the record (refused when the record
// cannot be edited); the typed value reaches the record when the control loses the focus or
// when the record is posted, and only then does the dataset count as modified.

#include <QString>
#include <Qt>
#include <functional>

#include "toolkit/ui/FieldBinding.h"

class QKeyEvent;
class QWidget;

class TextFieldBinding : public FieldBinding {
 public:
  // True while the control holds typed text that has not reached the record yet.
  bool HasPendingValue() const { return pending_; }
  // Writes a pending value into the record; raises the field's error when it does not fit.
  void UpdateRecord();
  // Shows the field's value again, dropping a pending value.
  void Reload();

 protected:
  // control: the widget this binding is a base of. multiLine: Enter types a line break.
  TextFieldBinding(QWidget* control, bool multiLine);
  ~TextFieldBinding() override;

  // The control's side.
  virtual QString ShownText() const = 0;
  // Shows text without counting it as typed.
  virtual void ShowText(const QString& text) = 0;
  virtual void ShowReadOnly(bool readOnly) = 0;
  // After a refused value: the control has the focus back; marks the text to correct.
  virtual void SelectForCorrection();

  // The control's handlers call these.
  // The user changed the text to typed (keys, context menu, drop).
  void TextTyped(const QString& typed);
  // Before the control handles a key: announce tells the listeners (the control's key-down
  // signal). True when the key is used up and the control must not handle it.
  bool KeyTaken(QKeyEvent* event, const std::function<void()>& announce);
  // After the control's own focus-out handling.
  void FocusLeft(Qt::FocusReason reason);

 private:
  void FieldRebound() override { Reload(); }
  void OnStateChange();

  QWidget* control_;
  bool multiLine_;
  bool pending_ = false;
  bool writing_ = false;
};
