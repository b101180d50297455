#pragma once
// A month calendar in a popup window, in Spanish (month and day names of Spain, weeks starting
// on Monday). Owns its calendar widget; the caller owns the popup.
//
// A click on a day or Enter chooses that day and closes the popup; Escape or a click outside
// closes it without a choice.

#include <QDate>
#include <QFrame>

class QCalendarWidget;

class CalendarPopup : public QFrame {
  Q_OBJECT
 public:
  explicit CalendarPopup(QWidget* parent = nullptr);

  // Shows the popup below the anchor (above it when the screen has no room below), with the
  // day selected and the keyboard in the calendar.
  void Popup(QWidget* anchor, QDate day);

  QCalendarWidget* Calendar() const { return calendar_; }

 signals:
  void dayChosen(QDate day);

 private:
  void Choose(QDate day);

  QCalendarWidget* calendar_;
};
