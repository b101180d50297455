#pragma once
// Keys the main window handles the same way in every module: the actions' access keys, Enter
// on a focused button, the keys of the menu bar and of context menus. Owns nothing.

class QAction;
class QEvent;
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

// F10, or Alt pressed and released with nothing else between: the desktop's keys for the menu
// bar. Sees the window's key events (and mouse presses, which spoil a lone Alt).
class MenuBarKeys {
 public:
  // True when event is the one that opens the menu bar now.
  bool Opens(const QEvent& event);

 private:
  bool altAlone_ = false;
};

// Shift+F10 and the menu key: the keyboard's way to a control's context menu.
bool IsContextMenuKey(const QKeyEvent& key);
// Asks widget for its context menu as the keyboard does, at its middle. True when it took it.
bool OpenContextMenuFromKeyboard(QWidget* widget);
