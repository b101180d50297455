#pragma once
// A widget's description for assistive technology that reports the focus only where it really
// is: Qt says a widget has the focus also when it merely passes it on (a focus proxy, a scroll
// area's viewport), and a reader then hears of several focused objects at once. Owns nothing.

#include <QAccessibleWidget>
#include <QApplication>

class TrueFocusAccessible : public QAccessibleWidget {
 public:
  explicit TrueFocusAccessible(QWidget* widget, QAccessible::Role role = QAccessible::Client)
      : QAccessibleWidget(widget, role) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    if (QApplication::focusWidget() != widget()) state.focused = false;
    // What passes the focus on is no stop of its own: its proxy is.
    if (widget()->focusProxy()) state.focusable = false;
    return state;
  }
};
