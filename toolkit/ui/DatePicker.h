#pragma once
// Gives a data-aware edit of a date a calendar: a small button just right of the edit, and
// Alt+Down or F4 in the edit, open a Spanish month calendar; the chosen day goes into the edit
// and into the record the way typed text does (starting an edit of the record when needed).
// Typing stays the main way in.
//
// The picker is a Qt child of the edit and goes with it; the button is the edit's sibling (so
// the edit keeps its own size) and the picker deletes it with itself. The button takes no
// focus, so the tab order is the edits' own.

#include <QObject>
#include <QPointer>
#include <QToolButton>

class CalendarPopup;
class DBEdit;

class DatePicker : public QObject {
  Q_OBJECT
 public:
  static constexpr int kButtonWidth = 17;

  // Attaches a picker to the edit; returns it (owned by the edit).
  static DatePicker* Attach(DBEdit* edit);
  ~DatePicker() override;

  QToolButton* Button() const { return button_; }
  // Opens the calendar on the edit's date (today when it holds none); nothing when the edit
  // is read-only.
  void Open();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  explicit DatePicker(DBEdit* edit);
  void PlaceButton();
  void MirrorVisibility();  // the button is shown or hidden as the edit is
  void Write(QDate day);

  DBEdit* edit_;
  QPointer<QToolButton> button_;
  CalendarPopup* popup_ = nullptr;  // made on first use, a child of the edit
};
