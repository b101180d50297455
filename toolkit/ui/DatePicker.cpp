/*
 * Puts a calendar button beside a date edit and writes the chosen day back through the edit. An
 * event filter on the edit opens the calendar on its keys and makes the button follow the edit's
 * place, visibility, enabled state and parent. Open reads the edit's text to choose the day shown,
 * and the popup's dayChosen signal leads to Write, which replaces the text and updates the record.
 */
#include "toolkit/ui/DatePicker.h"

#include <QKeyEvent>
#include <QToolButton>

#include "toolkit/ui/CalendarPopup.h"
#include "toolkit/ui/DBEdit.h"
#include "toolkit/ui/ErrorDisplay.h"

namespace {

// The date at the start of the text as a Spanish user types it; invalid when there is none.
QDate DateOf(const QString& text) {
  // Cuts at the first space to leave out a time: "5/3/2024 10:30" is read as 5 March 2024. An
  // impossible day such as 31/2/2024 fails all three formats.
  const QString day = text.trimmed().section(' ', 0, 0);
  for (const char* format : {"d/M/yyyy", "d-M-yyyy", "d.M.yyyy"}) {
    const QDate date = QDate::fromString(day, QLatin1String(format));
    if (date.isValid()) return date;
  }
  return {};
}

// Alt is tested as a bit, so Down on the keypad, which carries a modifier of its own, works too.
bool OpensCalendar(const QKeyEvent& key) {
  return key.key() == Qt::Key_F4 ||
         (key.key() == Qt::Key_Down && (key.modifiers() & Qt::AltModifier));
}

}  // namespace

DatePicker* DatePicker::Attach(DBEdit* edit) {
  return new DatePicker(edit);
}

DatePicker::DatePicker(DBEdit* edit) : QObject(edit), edit_(edit) {
  button_ = new QToolButton(edit->parentWidget());
  button_->setObjectName(edit->objectName() + QStringLiteral("_calendario"));
  button_->setArrowType(Qt::DownArrow);
  button_->setFocusPolicy(Qt::NoFocus);
  button_->setToolTip(QStringLiteral("Elegir la fecha en el calendario (Alt+Abajo)"));
  button_->setAccessibleName(QStringLiteral("Elegir fecha"));
  // Needed at the start because Qt does not show a child added to a parent that is already
  // visible.
  MirrorVisibility();
  button_->setEnabled(edit->isEnabled());
  connect(button_, &QToolButton::clicked, this, [this] { RunGuarded([&] { Open(); }); });
  edit->installEventFilter(this);
  PlaceButton();
}

DatePicker::~DatePicker() {
  // The parent widget may have deleted the button first; the QPointer is then null and the delete
  // does nothing.
  delete button_.data();
}

void DatePicker::PlaceButton() {
  if (!button_) return;
  const QRect at = edit_->geometry();
  // QRect::right() is the last column inside: an edit at x 10 and 100 wide gives 109, so the
  // button starts at 110.
  button_->setGeometry(at.right() + 1, at.top(), kButtonWidth, at.height());
}

void DatePicker::MirrorVisibility() {
  if (!button_) return;
  // A widget never shown nor hidden by hand shows with its parent: so must the button.
  if (!edit_->isHidden())
    button_->show();
  else if (edit_->testAttribute(Qt::WA_WState_ExplicitShowHide))
    button_->hide();
}

bool DatePicker::eventFilter(QObject* watched, QEvent* event) {
  if (watched != edit_) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
      if (OpensCalendar(*static_cast<QKeyEvent*>(event))) {
        RunGuarded([&] { Open(); });
        // Keeps the key from the edit; the other events go on to it.
        return true;
      }
      break;
    case QEvent::Move:
    case QEvent::Resize:
      PlaceButton();
      break;
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
      MirrorVisibility();
      break;
    case QEvent::EnabledChange:
      if (button_) button_->setEnabled(edit_->isEnabled());
      break;
    case QEvent::ParentChange:
      if (button_) {
        // Qt hides a widget when its parent changes, so the button must be shown again, and placed
        // in the new parent's coordinates.
        button_->setParent(edit_->parentWidget());
        MirrorVisibility();
        PlaceButton();
      }
      break;
    default:
      break;
  }
  return false;
}

void DatePicker::Open() {
  if (edit_->isReadOnly() || !edit_->isEnabled()) return;
  // Connected only when the popup is made, so each chosen day is written once however often the
  // calendar opens.
  if (!popup_) {
    popup_ = new CalendarPopup(edit_);
    connect(popup_, &CalendarPopup::dayChosen, this,
            [this](QDate day) { RunGuarded([&] { Write(day); }); });
  }
  const QDate shown = DateOf(edit_->text());
  popup_->Popup(edit_, shown.isValid() ? shown : QDate::currentDate());
}

void DatePicker::Write(QDate day) {
  edit_->setFocus(Qt::OtherFocusReason);
  // A time of day after the date stays as it was.
  const QString time = edit_->text().trimmed().section(' ', 1);
  QString text = day.toString(QStringLiteral("dd/MM/yyyy"));
  // Kept only behind a real date: "5/3/2024 10:30" keeps 10:30, while "abc 10:30" becomes the bare
  // date. The edit still holds its old text here.
  if (!time.isEmpty() && DateOf(edit_->text()).isValid()) text += ' ' + time;
  // As a paste: the edit starts the record's edit by itself, then the value goes in at once.
  edit_->selectAll();
  edit_->insert(text);
  // Skipped when the insert left the edit with nothing to write.
  if (edit_->HasPendingValue()) edit_->UpdateRecord();
}
