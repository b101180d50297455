#pragma once
// What the data-aware text controls (DBEdit, DBMemo) share: a Qt text widget with the editing
// cycle of TextFieldBinding wired to its key and focus handlers. Owns what TextFieldBinding
// owns; the data source and the dataset are not owned.
//
// The concrete control announces each key press (its keyDown signal) through AnnounceKey,
// before the key is handled.

#include <QFocusEvent>
#include <QKeyEvent>

#include "toolkit/ui/ErrorDisplay.h"
#include "toolkit/ui/TextFieldBinding.h"

template <class TextWidget>
class DBTextControl : public TextWidget, public TextFieldBinding {
 protected:
  DBTextControl(QWidget* parent, bool multiLine)
      : TextWidget(parent), TextFieldBinding(this, multiLine) {}

  // Tells the listeners of the control about a key press before it is handled.
  virtual void AnnounceKey(QKeyEvent* event) = 0;

  void keyPressEvent(QKeyEvent* event) override {
    RunGuarded([&] {
      if (KeyTaken(event, [&] { AnnounceKey(event); })) return;
      TextWidget::keyPressEvent(event);
    });
  }

  void focusOutEvent(QFocusEvent* event) override {
    RunGuarded([&] { TextWidget::focusOutEvent(event); });
    FocusLeft(event->reason());
  }

  void ShowReadOnly(bool readOnly) override { this->setReadOnly(readOnly); }
};
