// The calendar of a date edit: opened by its button, Alt+Down or F4, in Spanish with Monday
// first; the chosen day goes into the edit and the record as typed text does; Escape changes
// nothing; the button sits right of the edit and follows it.

#include <QApplication>
#include <QCalendarWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "tests/ui/UiTestDatabase.h"
#include "toolkit/db/TableDataset.h"
#include "toolkit/ui/CalendarPopup.h"
#include "toolkit/ui/DBEdit.h"
#include "toolkit/ui/DatePicker.h"

namespace {

// Opens a date edit's calendar by key or button, then checks the edit's text, the dataset's state
// and the stored row. init() builds a table, a dataset, a source and a visible page holding the
// edit with its picker; each test sends input, gets the popup from OpenPopup() and drives the
// calendar's inner table view. OpenPopup() waits for the popup and returns null on timeout, so
// callers verify it before use. CellOf() finds where to click for a day.
CalendarPopup* OpenPopup() {
  CalendarPopup* popup = nullptr;
  // The condition also stores the popup; the cast gives null for a popup of another class, so the
  // wait goes on.
  const bool opened = QTest::qWaitFor(
      [&] { return (popup = qobject_cast<CalendarPopup*>(QApplication::activePopupWidget())); });
  return opened ? popup : nullptr;
}

// The cell of a day of the month shown (not a neighbouring month's day).
QRect CellOf(QCalendarWidget* calendar, int day) {
  auto* view = calendar->findChild<QTableView*>();
  QAbstractItemModel* model = view->model();
  // Row 0 holds the names of the weekdays, so days start at row 1.
  for (int row = 1; row < model->rowCount(); ++row)
    for (int column = 0; column < model->columnCount(); ++column) {
      const QModelIndex index = model->index(row, column);
      if (model->data(index).toInt() != day) continue;
      // The same number can appear twice: a 28 in row 1 belongs to the previous month and a 5 in
      // row 6 to the next. A 12 passes in whatever row it stands.
      if ((row < 3 && day > 20) || (row > 3 && day < 10)) continue;
      // visualRect() is relative to the viewport; the result is moved to the calendar's
      // coordinates, and the caller maps it back before clicking.
      return view->visualRect(index).translated(view->viewport()->mapTo(calendar, QPoint()));
    }
  return {};
}

}  // namespace

class TestDatePicker : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    db_ = std::make_unique<UiTestDatabase>();
    db_->Exec("create table DAYS (ID integer not null primary key, FECHA timestamp)");
    db_->Exec("insert into DAYS values (1, '1991-02-11 00:00:00')");
    // The second row differs only in its time of day, to show that choosing another day keeps it.
    db_->Exec("insert into DAYS values (2, '1991-02-11 08:30:00')");
    days_ = std::make_unique<TableDataset>();
    days_->SetDatabase(&db_->fixture().database());
    days_->SetTransaction(&db_->fixture().transaction());
    days_->SetTableName("DAYS");
    days_->Open();
    source_.SetDataSet(days_.get());
    page_ = std::make_unique<QWidget>();
    edit_ = new DBEdit(page_.get());
    edit_->setObjectName("fieldFECHA");
    edit_->SetDataSource(&source_);
    edit_->SetDataField("FECHA");
    edit_->setGeometry(128, 142, 81, 21);
    picker_ = DatePicker::Attach(edit_);
    page_->resize(300, 200);
    page_->show();
    page_->activateWindow();
    // Focus and key handling depend on an active window, so no test starts before the page is one.
    QVERIFY(QTest::qWaitForWindowActive(page_.get()));
    edit_->setFocus();
  }
  void cleanup() {
    // The order matters: the page goes first with the edit that uses the source, then the source
    // lets go of the dataset, and the database goes last because the dataset works through its
    // connection and transaction.
    page_.reset();
    source_.SetDataSet(nullptr);
    days_.reset();
    db_.reset();
  }

  void buttonSitsRightOfTheEdit() {
    QToolButton* button = picker_->Button();
    QCOMPARE(edit_->geometry(), QRect(128, 142, 81, 21));
    QCOMPARE(button->parentWidget(), page_.get());
    // The button starts where the edit ends, 128 + 81 = 209, with the same top and height; after
    // the move below it is 20 + 81 = 101.
    QCOMPARE(button->geometry(), QRect(209, 142, DatePicker::kButtonWidth, 21));
    QVERIFY(button->isVisible());
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    edit_->move(20, 30);
    QCOMPARE(button->geometry().topLeft(), QPoint(101, 30));
    edit_->hide();
    QVERIFY(!button->isVisible());
    edit_->show();
    QVERIFY(button->isVisible());
  }

  void calendarIsSpanishWithMondayFirst() {
    QTest::keyClick(edit_, Qt::Key_F4);
    CalendarPopup* popup = OpenPopup();
    QVERIFY(popup);
    QCalendarWidget* calendar = popup->Calendar();
    QCOMPARE(calendar->selectedDate(), QDate(1991, 2, 11));
    QAbstractItemModel* days = calendar->findChild<QTableView*>()->model();
    QCOMPARE(days->data(days->index(0, 0)).toString(), QStringLiteral("lun"));
    QCOMPARE(days->data(days->index(0, 6)).toString(), QStringLiteral("dom"));
    auto* month = calendar->findChild<QToolButton*>("qt_calendar_monthbutton");
    QVERIFY(month);
    QCOMPARE(month->text(), QStringLiteral("febrero"));
    QTest::keyClick(calendar->findChild<QTableView*>(), Qt::Key_Escape);
    QTRY_VERIFY(!popup->isVisible());
  }

  void chosenDayIsWrittenAsTyped_data() {
    QTest::addColumn<QString>("open");
    QTest::addColumn<bool>("click");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    // Both rows start on 11 February, so one step right, or a click on the 12th, gives the 12th in
    // every case.
    QTest::newRow("F4, Enter") << "F4" << false << 1 << "12/02/1991";
    QTest::newRow("Alt+Down, Enter") << "Alt+Down" << false << 1 << "12/02/1991";
    QTest::newRow("button, click on the day") << "button" << true << 1 << "12/02/1991";
    QTest::newRow("time of day kept") << "F4" << false << 2 << "12/02/1991 08:30:00";
  }
  void chosenDayIsWrittenAsTyped() {
    QFETCH(QString, open);
    QFETCH(bool, click);
    QFETCH(int, id);
    QFETCH(QString, text);
    QVERIFY(days_->Locate("ID", id));
    if (open == "F4")
      QTest::keyClick(edit_, Qt::Key_F4);
    else if (open == "Alt+Down")
      QTest::keyClick(edit_, Qt::Key_Down, Qt::AltModifier);
    else
      QTest::mouseClick(picker_->Button(), Qt::LeftButton);
    CalendarPopup* popup = OpenPopup();
    QVERIFY(popup);
    // Opening the calendar must not start an edit; only choosing a day does.
    QCOMPARE(days_->State(), DatasetState::Browse);
    QCalendarWidget* calendar = popup->Calendar();
    if (click) {
      const QRect cell = CellOf(calendar, 12);
      QVERIFY(cell.isValid());
      QTest::mouseClick(
          calendar->findChild<QTableView*>()->viewport(), Qt::LeftButton, {},
          calendar->findChild<QTableView*>()->viewport()->mapFrom(calendar, cell.center()));
    } else {
      QTest::keyClick(calendar->findChild<QTableView*>(), Qt::Key_Right);
      QTest::keyClick(calendar->findChild<QTableView*>(), Qt::Key_Return);
    }
    QTRY_VERIFY(!popup->isVisible());
    QCOMPARE(edit_->text(), text);
    QCOMPARE(QApplication::focusWidget(), edit_);
    // The edit started by itself and the value is in the record already.
    QCOMPARE(days_->State(), DatasetState::Edit);
    QVERIFY(days_->Modified());
    // Only the date is compared, since the second row also has a time; the text check above covers
    // that.
    QCOMPARE(days_->FieldByName("FECHA").Value().toDateTime().date(), QDate(1991, 2, 12));
    days_->Post();
    db_->fixture().transaction().CommitRetaining();
    QCOMPARE(db_->fixture()
                 .scalar(QStringLiteral("select FECHA from DAYS where ID = %1").arg(id))
                 .toDateTime()
                 .date(),
             QDate(1991, 2, 12));
  }

  void escapeChangesNothing() {
    QTest::keyClick(edit_, Qt::Key_Down, Qt::AltModifier);
    CalendarPopup* popup = OpenPopup();
    QVERIFY(popup);
    // Moves the selection to the 12th first; without this, an Escape that wrote the selected day
    // would leave the same text and go unnoticed.
    QTest::keyClick(popup->Calendar()->findChild<QTableView*>(), Qt::Key_Right);
    QTest::keyClick(popup->Calendar()->findChild<QTableView*>(), Qt::Key_Escape);
    QTRY_VERIFY(!popup->isVisible());
    QCOMPARE(edit_->text(), QStringLiteral("11/02/1991"));
    QCOMPARE(days_->State(), DatasetState::Browse);
  }

 private:
  std::unique_ptr<UiTestDatabase> db_;
  std::unique_ptr<TableDataset> days_;
  // A plain member that lives through all the tests, unlike the dataset, which is why cleanup()
  // has to detach it.
  DataSource source_;
  std::unique_ptr<QWidget> page_;
  // Owned by page_ as its parent, so it is valid only between init() and the page's reset in
  // cleanup().
  DBEdit* edit_ = nullptr;
  DatePicker* picker_ = nullptr;
};

QTEST_MAIN(TestDatePicker)
#include "tst_DatePicker.moc"
