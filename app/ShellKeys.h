#pragma once
// Keys the main window handles the same way in every module: the actions' access keys and
// Enter on a focused button. Owns nothing.

class QAction;
class QKeyEvent;
class QWidget;
class TActionManager;

// The visible actions whose caption marks the key as their access key.
struct AccessKeyMatch {
  QAction* enabled = nullptr;  // the first enabled one, which the key runs
  bool disabled = false;       // a disabled one answers to the key too
};
AccessKeyMatch MatchAccessKey(const TActionManager& manager, const QKeyEvent& key);

// Enter (Return or keypad) on a focused, enabled button clicks it, as Space does. True when it
// did.
bool PressFocusedButton(QWidget* widget, const QKeyEvent& key);
