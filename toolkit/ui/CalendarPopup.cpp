/*
 * Fills a frameless popup window with one calendar, places it beside an anchor widget within that
 * widget's screen, and turns a chosen day into a signal.
 */
#include "toolkit/ui/CalendarPopup.h"

#include <QCalendarWidget>
#include <QScreen>
#include <QVBoxLayout>

CalendarPopup::CalendarPopup(QWidget* parent) : QFrame(parent, Qt::Popup) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
  calendar_ = new QCalendarWidget(this);
  calendar_->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
  calendar_->setFirstDayOfWeek(Qt::Monday);
  calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar_->setGridVisible(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->addWidget(calendar_);
  connect(calendar_, &QCalendarWidget::clicked, this, &CalendarPopup::Choose);
  connect(calendar_, &QCalendarWidget::activated, this, &CalendarPopup::Choose);
}

void CalendarPopup::Popup(QWidget* anchor, QDate day) {
  calendar_->setSelectedDate(day);
  calendar_->setCurrentPage(day.year(), day.month());
  // Sizes the still hidden popup first, since the placement below relies on its width and height.
  adjustSize();
  QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
  if (const QScreen* screen = anchor->screen()) {
    const QRect room = screen->availableGeometry();
    if (at.y() + height() > room.bottom()) at.setY(anchor->mapToGlobal(QPoint()).y() - height());
    // The inner qMax keeps qBound's upper limit from falling below its lower one when the popup is
    // wider than the screen. With room from 0 to 1919 and width 250, x = 1800 becomes 1669.
    at.setX(qBound(room.left(), at.x(), qMax(room.left(), room.right() - width())));
    at.setY(qMax(room.top(), at.y()));
  }
  move(at);
  show();
  calendar_->setFocus(Qt::PopupFocusReason);
}

void CalendarPopup::Choose(QDate day) {
  // Closes first, so slots connected directly to dayChosen run with the popup already hidden.
  close();
  emit dayChosen(day);
}
