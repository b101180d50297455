// What another desktop commits shows in an open browser by itself: the real browsers on one
// database served by a Firebird server, the other desktop a connection of its own (or
// isql-fb), and the browser told by the database's events.

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProcess>
#include <QScrollBar>
#include <QStatusBar>
#include <QWheelEvent>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "data/ChangeEvents.h"
#include "data/Schema.h"
#include "framework/dmActions.h"
#include "tests/modules/BrowserFixture.h"
#include "tests/server/SharedDesk.h"
#include "tests/support/server/FirebirdServer.h"
#include "toolkit/db/Statement.h"
#include "toolkit/ui/RecordCounter.h"
#include "toolkit/ui/WorkerCallRunner.h"

class LiveUpdatesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void othersCommitsReachTheGrid_data();
  void othersCommitsReachTheGrid();
  void othersCommitsKeepComingWhileCallsWaitInTheEventLoop();
  void deletedRowStaysStruckThroughForAMoment();
  void screenFarFromTheCurrentRowStays_data();
  void screenFarFromTheCurrentRowStays();
  void draggedColumnWidthsOutliveTheReRead();
  void pendingEditWaitsAndStillMeetsTheConflict();
  void saveKeepsAnotherUsersOtherColumns();
  void ownSavesAreNoNews();
  void counterTrustsItsCountUntilAnotherUsersChange_data();
  void counterTrustsItsCountUntilAnotherUsersChange();
  void outsideClientsCommit();
  void embeddedAttachmentsShareTheEngine();
  void databaseWithoutTriggers();
  void blockedEventPort();
  void scriptAddsTheTriggersOnce();

 private:
  // A browser of the served database, shown, on the employee of that number.
  TTableBrowser* OpenEmployees(BrowserFixture& fixture, int empno, bool byName = false);
  FirebirdServer server_;
  int databases_ = 0;  // databases of their own made so far
};

namespace {

constexpr int kArrives = 5000;  // generous: the event comes at once, the machine may be slow

// The grid row that shows the employee of that number, -1 when none does.
int GridRowOf(TTableBrowser* browser, int empno) {
  const DatasetTableModel* model = browser->Grid()->DataModel();
  for (int row = 0; row < model->rowCount(); ++row)
    if (model->data(model->index(row, 0)).toInt() == empno) return row;
  return -1;
}

QString GridText(TTableBrowser* browser, int empno, int column) {
  const DatasetTableModel* model = browser->Grid()->DataModel();
  const int row = GridRowOf(browser, empno);
  return row < 0 ? QString() : model->data(model->index(row, column)).toString();
}

int CurrentEmpno(TTableBrowser* browser) {
  return browser->Grid()->DataModel()->CurrentRow() < 0
             ? -1
             : browser->dsGeneral()->DataSet()->FieldByName("EMPNO").Value().toInt();
}

// A loopback port held listening by this process until it goes.
class HeldPort {
 public:
  HeldPort() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd_, 1) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
  }
  ~HeldPort() {
    if (fd_ >= 0) close(fd_);
  }
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;
  quint16 port() const { return port_; }

 private:
  int fd_;
  quint16 port_ = 0;
};

void Commit(SharedDesk& desk, const QString& sql) {
  Statement::ExecuteImmediate(desk.database, desk.transaction, sql);
  desk.transaction.CommitRetaining();
}

// The wheel turned over the grid's rows (notches below 0: down).
void Wheel(DBGrid* grid, int notches) {
  QWidget* rows = grid->viewport();
  const QPoint at = rows->rect().center();
  QWheelEvent event(at, rows->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(rows, &event);
  QApplication::processEvents();  // the rows before the screen come queued
}

// The employees on the grid's screen, from its first row down.
QList<int> ShownEmpnos(DBGrid* grid) {
  QList<int> shown;
  const DatasetTableModel* model = grid->DataModel();
  const int bottom = grid->rowAt(grid->viewport()->height() - 1);
  for (int row = qMax(grid->rowAt(0), 0); row < model->rowCount() && (bottom < 0 || row <= bottom);
       ++row)
    shown << model->data(model->index(row, 0)).toInt();
  return shown;
}

}  // namespace

void LiveUpdatesTest::initTestCase() {
  const QString unavailable = FirebirdServer::UnavailableReason();
  if (!unavailable.isEmpty()) QSKIP(qPrintable(unavailable));
  QVERIFY2(server_.Start(), qPrintable(server_.error()));
  qputenv("ISC_PASSWORD", server_.password().toUtf8());
  BrowserFixture::InstallOnce();
}

TTableBrowser* LiveUpdatesTest::OpenEmployees(BrowserFixture& fixture, int empno, bool byName) {
  fixture.conexion().ibConexion->SetDatabaseName(server_.databaseName());
  TTableBrowser* browser = fixture.Make(BrowserKind::Employee);
  if (!browser || !browser->LiveUpdates() || !browser->LiveUpdates()->Active()) return nullptr;
  if (byName) browser->Grid()->SortByColumn(1, false);  // LASTNAME, as a click on its title
  if (!browser->dsGeneral()->DataSet()->Locate("EMPNO", empno)) return nullptr;
  QApplication::processEvents();
  return browser;
}

void LiveUpdatesTest::othersCommitsReachTheGrid_data() {
  QTest::addColumn<QString>("change");
  QTest::addColumn<bool>("byName");  // the grid ordered by a click on LASTNAME
  QTest::addColumn<int>("empno");    // the employee the other desktop works on
  int empno = 700;
  for (bool byName : {false, true})
    for (const char* change : {"insert", "update", "delete"})
      QTest::newRow(
          qPrintable(QStringLiteral("%1, %2").arg(change, byName ? "grid order" : "table order")))
          << QString(change) << byName << empno++;
}

void LiveUpdatesTest::othersCommitsReachTheGrid() {
  QFETCH(QString, change);
  QFETCH(bool, byName);
  QFETCH(int, empno);
  SharedDesk other(server_.databaseName(), "EMPLOYEE");
  // Rows the other desktop changes or deletes are there before the browser opens; a name
  // starting with "A" puts them above the current row in the name order.
  if (change != "insert")
    Commit(other, QStringLiteral("insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME) values "
                                 "(%1, 'Aalto', 'Antes')")
                      .arg(empno));
  BrowserFixture fixture(false, false);
  const int current = 20;
  TTableBrowser* browser = OpenEmployees(fixture, current, byName);
  QVERIFY(browser);
  const int shownAt = browser->Grid()->DataModel()->CurrentRow();

  if (change == "insert")
    Commit(other, QStringLiteral("insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME) values "
                                 "(%1, 'Aalto', 'Nuevo')")
                      .arg(empno));
  else if (change == "update")
    Commit(
        other,
        QStringLiteral("update EMPLOYEE set FIRSTNAME = 'Cambiado' where EMPNO = %1").arg(empno));
  else
    Commit(other, QStringLiteral("delete from EMPLOYEE where EMPNO = %1").arg(empno));

  // Nothing is pressed: the grid shows it by itself.
  if (change == "delete")
    QTRY_VERIFY_WITH_TIMEOUT(GridRowOf(browser, empno) < 0, kArrives);
  else
    QTRY_COMPARE_WITH_TIMEOUT(GridText(browser, empno, 2),
                              QString(change == "insert" ? "Nuevo" : "Cambiado"), kArrives);
  QCOMPARE(CurrentEmpno(browser), current);
  QCOMPARE(browser->dsGeneral()->State(), DatasetState::Browse);
  QCOMPARE(browser->LiveUpdates()->UnseenChanges(), 1);
  QCOMPARE(browser->LiveUpdates()->Note(), BrowserLiveUpdates::NoteFor(1));
  QVERIFY(fixture.Errors().isEmpty());
  if (change != "delete") {
    // The row is tinted for a moment, the others not.
    const DatasetTableModel* model = browser->Grid()->DataModel();
    const int row = GridRowOf(browser, empno);
    QVERIFY(model->Marked(row));
    QVERIFY(model->data(model->index(row, 0), Qt::BackgroundRole).value<QColor>().isValid());
    QVERIFY(!model->Marked(model->CurrentRow()));
    QTRY_VERIFY_WITH_TIMEOUT(!model->Marked(row), BrowserLiveUpdates::kMarkMilliseconds * 3);
  }
  // In the name order the row came (or went) above the current one, which stays where the
  // user saw it in the window.
  if (byName) {
    const int expected = shownAt + (change == "insert" ? 1 : change == "delete" ? -1 : 0);
    QCOMPARE(browser->Grid()->DataModel()->CurrentRow(), expected);
  }
  // A key in the browser is a look: the count starts again.
  QTest::keyClick(browser->Grid(), Qt::Key_Down);
  QCOMPARE(browser->LiveUpdates()->UnseenChanges(), 0);
  QVERIFY(browser->LiveUpdates()->Note().isEmpty());
}

void LiveUpdatesTest::othersCommitsKeepComingWhileCallsWaitInTheEventLoop() {
  // As through a busy server: each call, the one asking for the events too, waits in the event
  // loop. The events were posted before, so the server answers that request at once, and the
  // answer can come while the call still waits. Whether it does is the engine's timing: a few
  // desktops in a row, each of which must be told.
  WorkerCallRunner::SetAlwaysWaitInEventLoop(true);
  const auto restore = qScopeGuard([] { WorkerCallRunner::SetAlwaysWaitInEventLoop(false); });
  SharedDesk other(server_.databaseName(), "EMPLOYEE");
  Commit(other, QStringLiteral("update EMPLOYEE set FIRSTNAME = FIRSTNAME where EMPNO = 20"));
  for (int empno = 730; empno < 736; ++empno) {
    BrowserFixture fixture(false, false);
    TTableBrowser* browser = OpenEmployees(fixture, 20);
    QVERIFY(browser);
    Commit(other, QStringLiteral("insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME) values "
                                 "(%1, 'Aalto', 'Esperando')")
                      .arg(empno));
    QTRY_COMPARE_WITH_TIMEOUT(GridText(browser, empno, 2), QString("Esperando"), kArrives);
    QCOMPARE(browser->LiveUpdates()->UnseenChanges(), 1);
  }
}

void LiveUpdatesTest::deletedRowStaysStruckThroughForAMoment() {
  SharedDesk other(server_.databaseName(), "EMPLOYEE");
  // Between employees 42 and 45 of the sample.
  for (int empno = 43; empno <= 44; ++empno)
    Commit(other, QStringLiteral("insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME) values "
                                 "(%1, 'Borrable', 'Fila')")
                      .arg(empno));
  BrowserFixture fixture(false, false);
  TTableBrowser* browser = OpenEmployees(fixture, 42);
  QVERIFY(browser);
  DBGrid* grid = browser->Grid();
  const DatasetTableModel* model = grid->DataModel();
  // The rows around the current one on screen, as after scrolling a little.
  grid->scrollTo(model->index(model->CurrentRow(), 0), QAbstractItemView::PositionAtCenter);
  auto* counter = browser->findChild<QLabel*>(QStringLiteral("labRegistro"));
  QVERIFY(counter);
  const QRegularExpression counted(QStringLiteral("^Registro (\\d+) de (\\d+)$"));
  QTRY_VERIFY(counted.match(counter->text()).hasMatch());
  const QRegularExpressionMatch shown = counted.match(counter->text());
  const int position = shown.captured(1).toInt();
  const int total = shown.captured(2).toInt();

  Commit(other, QStringLiteral("delete from EMPLOYEE where EMPNO = 43"));
  QTRY_VERIFY_WITH_TIMEOUT(model->Gone(GridRowOf(browser, 43)), kArrives);
  // The row is shown as it was, struck through and tinted, and is no row to be on.
  const int goneRow = GridRowOf(browser, 43);
  const QModelIndex gone = model->index(goneRow, 1);
  QCOMPARE(gone.data().toString(), QString("Borrable"));
  QVERIFY(gone.data(Qt::FontRole).value<QFont>().strikeOut());
  QVERIFY(gone.data(Qt::BackgroundRole).value<QColor>().isValid());
  QCOMPARE(model->flags(gone), Qt::NoItemFlags);
  // Meanwhile the current row, the record indicator and the counter are right.
  QCOMPARE(CurrentEmpno(browser), 42);
  QCOMPARE(model->CurrentRow(), goneRow - 1);
  QCOMPARE(model->headerData(goneRow - 1, Qt::Vertical).toString(), DatasetTableModel::kBrowseMark);
  QCOMPARE(model->headerData(goneRow, Qt::Vertical).toString(), QString());
  QTRY_COMPARE_WITH_TIMEOUT(
      counter->text(), QStringLiteral("Registro %1 de %2").arg(position).arg(total - 1), kArrives);
  // Keys pass over it, both ways, and leave it shown.
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Down);
  QCOMPARE(CurrentEmpno(browser), 44);
  QCOMPARE(grid->currentIndex().row(), goneRow + 1);
  QTest::keyClick(grid, Qt::Key_Up);
  QCOMPARE(CurrentEmpno(browser), 42);
  QCOMPARE(grid->currentIndex().row(), goneRow - 1);
  QTest::keyClick(grid, Qt::Key_Down);
  QCOMPARE(CurrentEmpno(browser), 44);
  QVERIFY(model->Gone(goneRow));
  QVERIFY(fixture.Errors().isEmpty());

  // Then it goes, and the rows close up around the current one.
  QTRY_VERIFY_WITH_TIMEOUT(GridRowOf(browser, 43) < 0, BrowserLiveUpdates::kMarkMilliseconds * 3);
  QCOMPARE(CurrentEmpno(browser), 44);
  QCOMPARE(model->CurrentRow(), goneRow);
  QCOMPARE(grid->currentIndex().row(), goneRow);
  QCOMPARE(model->data(model->index(goneRow - 1, 0)).toInt(), 42);
}

void LiveUpdatesTest::screenFarFromTheCurrentRowStays_data() {
  QTest::addColumn<bool>("byName");  // the grid ordered by a click on LASTNAME
  QTest::addColumn<QString>("change");
  for (bool byName : {false, true})
    for (const char* change : {"update", "insert", "delete", "delete the current row",
                               "insert between", "delete between"})
      QTest::newRow(
          qPrintable(QStringLiteral("%1, %2").arg(change, byName ? "name order" : "table order")))
          << byName << QString(change);
}

void LiveUpdatesTest::screenFarFromTheCurrentRowStays() {
  // The user scrolled the grid far below the current row with the wheel, so that the current
  // row went with the rows around it. Another desktop's commit to a row on that screen shows
  // there, the screen stays where the user looks, and the current row stays the current
  // record with its number; a current row the other desktop deleted gives way to the next.
  // On a database with only the primary key's index and BYNAME, every last name beginning
  // alike.
  QFETCH(bool, byName);
  QFETCH(QString, change);
  constexpr int kEmployees = 3000;
  const QString name = server_.databaseNameOf(QStringLiteral("lejos%1.fdb").arg(++databases_));
  Database::CreateDatabaseFile(name);
  {
    Database db;
    db.SetDatabaseName(name);
    Transaction t;
    t.SetDefaultDatabase(&db);
    for (const QString& sql : SchemaStatements())
      if (!sql.contains("BYNAME_EMPNO") && !sql.contains("EMPLOYEE0_DESC"))
        Statement::ExecuteImmediate(db, t, sql);
    t.Commit();
    Statement::ExecuteImmediate(
        db, t,
        QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                       "insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME) values (:i * 10, "
                       "'Fernández ' || lpad(mod(:i * 7, 3001), 4, '0'), 'Ana'); i = i + 1; "
                       "end end")
            .arg(kEmployees));
    t.Commit();
  }
  BrowserFixture fixture(false, false);
  fixture.conexion().ibConexion->SetDatabaseName(name);
  TTableBrowser* browser = fixture.Make(BrowserKind::Employee);
  QVERIFY(browser && browser->LiveUpdates() && browser->LiveUpdates()->Active());
  Dataset* dataset = browser->dsGeneral()->DataSet();
  dataset->SetHeldRows(200);
  DBGrid* grid = browser->Grid();
  if (byName) grid->SortByColumn(1, false);
  dataset->First();
  const DatasetTableModel* model = grid->DataModel();
  const int current = dataset->FieldByName("EMPNO").Value().toInt();
  auto* counter = browser->findChild<RecordCounter*>();
  QVERIFY(counter);
  QTRY_COMPARE(counter->text(), QStringLiteral("Registro 1 de %1").arg(kEmployees));

  for (int steps = 0;
       steps < 500 && !(dataset->CurrentLetGo() && dataset->RowsBeforeWindow(false) > 1000);
       ++steps)
    Wheel(grid, -10);
  QVERIFY(dataset->CurrentLetGo());

  const QList<int> shown = ShownEmpnos(grid);
  QVERIFY(shown.size() > 4);
  const int target = shown[shown.size() / 2];

  SharedDesk other(name, "EMPLOYEE");
  int total = kEmployees;
  if (change == "update") {
    Commit(other,
           QStringLiteral("update EMPLOYEE set PHONEEXT = '999' where EMPNO = %1").arg(target));
    QTRY_COMPARE_WITH_TIMEOUT(GridText(browser, target, 3), QString("999"), kArrives);
  } else if (change == "insert") {
    // Right after the target in both orders: the same name, the next number.
    Commit(other, QStringLiteral("insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME) select "
                                 "EMPNO + 1, LASTNAME, FIRSTNAME from EMPLOYEE where EMPNO = %1")
                      .arg(target));
    ++total;
    QTRY_VERIFY_WITH_TIMEOUT(GridRowOf(browser, target + 1) >= 0, kArrives);
    QCOMPARE(GridRowOf(browser, target + 1), GridRowOf(browser, target) + 1);
  } else if (change == "delete") {
    Commit(other, QStringLiteral("delete from EMPLOYEE where EMPNO = %1").arg(target));
    --total;
    QTRY_VERIFY_WITH_TIMEOUT(model->Gone(GridRowOf(browser, target)), kArrives);
  } else if (change.endsWith(" between")) {
    // Rows between the current row and the screen: once the counter counted them again, the
    // current row keeps its number.
    QStringList rows;
    for (int place : {20, 100, 200, 300})
      rows << (byName ? QStringLiteral("'Fernández %1'").arg(place + 1, 4, 10, QChar('0'))
                      : QString::number(10 * (place + 1)));
    const QString which = (byName ? "LASTNAME in (" : "EMPNO in (") + rows.join(',') + ")";
    const bool insert = change.startsWith("insert");
    Commit(other, insert ? "insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME) select EMPNO + 1, "
                           "LASTNAME, FIRSTNAME from EMPLOYEE where " +
                               which
                         : "delete from EMPLOYEE where " + which);
    total += insert ? 4 : -4;
    counter->SetRecountPause(0);
    QTRY_COMPARE_WITH_TIMEOUT(counter->text(), QStringLiteral("Registro 1 de %1").arg(total),
                              kArrives);
  } else {
    Commit(other, QStringLiteral("delete from EMPLOYEE where EMPNO = %1").arg(current));
    --total;
    // The row after it is the current one, held again and shown.
    QTRY_VERIFY_WITH_TIMEOUT(dataset->FieldByName("EMPNO").Value().toInt() != current, kArrives);
    QVERIFY(!dataset->CurrentLetGo());
    QVERIFY(ShownEmpnos(grid).contains(dataset->FieldByName("EMPNO").Value().toInt()));
    QCOMPARE(model->data(grid->currentIndex()).toInt(),
             dataset->FieldByName("EMPNO").Value().toInt());
    QTRY_COMPARE(counter->text(), QStringLiteral("Registro 1 de %1").arg(total));
    QVERIFY(fixture.Errors().isEmpty());
    return;
  }
  // The screen as the user left it, the current row still let go far above it, with its
  // number; what was read is what the screen needs.
  if (change.endsWith(" between")) QTRY_VERIFY(!counter->CountAhead());
  QCOMPARE(ShownEmpnos(grid).first(), shown.first());
  QVERIFY(ShownEmpnos(grid).contains(shown[shown.size() - 2]));
  QVERIFY(dataset->CurrentLetGo());
  QCOMPARE(dataset->FieldByName("EMPNO").Value().toInt(), current);
  QVERIFY(dataset->RowsBeforeWindow(false) > 1000);
  QTRY_COMPARE_WITH_TIMEOUT(counter->text(), QStringLiteral("Registro 1 de %1").arg(total),
                            4 * kArrives);
  QVERIFY(fixture.Errors().isEmpty());

  // The current row comes back as the grid's current cell: with the wheel all the way back up
  // in the table order; by a key (the first row: Up moves nowhere) in the name order, whose
  // rows read back through the server cost much more.
  if (byName) {
    QTest::keyClick(grid, Qt::Key_Up);
  } else {
    for (int steps = 0; steps < 500 && !ShownEmpnos(grid).contains(current); ++steps)
      Wheel(grid, 10);
  }
  QVERIFY(ShownEmpnos(grid).contains(current));
  QVERIFY(!dataset->CurrentLetGo());
  QCOMPARE(grid->currentIndex().row(), model->CurrentRow());
  QCOMPARE(model->data(grid->currentIndex()).toInt(), current);
  QCOMPARE(model->headerData(model->CurrentRow(), Qt::Vertical).toString(),
           DatasetTableModel::kBrowseMark);
  QCOMPARE(counter->text(), QStringLiteral("Registro 1 de %1").arg(total));
}

void LiveUpdatesTest::draggedColumnWidthsOutliveTheReRead() {
  BrowserFixture fixture(false, false);
  TTableBrowser* browser = OpenEmployees(fixture, 40);
  QVERIFY(browser);
  DBGrid* grid = browser->Grid();
  QHeaderView* titles = grid->horizontalHeader();
  const int column = 1;  // LASTNAME
  const int before = grid->columnWidth(column);
  const int neighbour = grid->columnWidth(column + 1);
  // The user drags the right edge of the column's title 60 pixels to the right.
  const int edge = titles->sectionViewportPosition(column) + titles->sectionSize(column) - 1;
  const QPoint from(edge, titles->height() / 2);
  const QPoint to = from + QPoint(60, 0);
  QWidget* area = titles->viewport();
  const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, area->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(area, &event);
  };
  send(QEvent::MouseMove, from, Qt::NoButton);
  send(QEvent::MouseButtonPress, from, Qt::LeftButton);
  send(QEvent::MouseMove, from + QPoint(30, 0), Qt::LeftButton);
  send(QEvent::MouseMove, to, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::NoButton);
  QCOMPARE(grid->columnWidth(column), before + 60);

  SharedDesk other(server_.databaseName(), "EMPLOYEE");
  Commit(other, QStringLiteral("update EMPLOYEE set FIRSTNAME = 'Ancha' where EMPNO = 42"));
  QTRY_COMPARE_WITH_TIMEOUT(GridText(browser, 42, 2), QString("Ancha"), kArrives);
  QCOMPARE(grid->columnWidth(column), before + 60);
  QCOMPARE(grid->columnWidth(column + 1), neighbour);
  QCOMPARE(CurrentEmpno(browser), 40);
}

void LiveUpdatesTest::pendingEditWaitsAndStillMeetsTheConflict() {
  const int empno = 23;
  BrowserFixture fixture(false, false);
  TTableBrowser* browser = OpenEmployees(fixture, empno);
  QVERIFY(browser);
  browser->PageControl()->setCurrentIndex(TTableBrowser::kRecordPage);
  auto* phone = browser->findChild<QLineEdit*>("fieldPHONEEXT");
  QVERIFY(phone);
  TypeInto(phone, "555");
  PressOnFocus(Qt::Key_Tab);  // the value reaches the record
  QCOMPARE(browser->dsGeneral()->State(), DatasetState::Edit);

  SharedDesk other(server_.databaseName(), "EMPLOYEE");
  Commit(other, QStringLiteral("update EMPLOYEE set PHONEEXT = '444' where EMPNO = %1").arg(empno));
  QTRY_COMPARE_WITH_TIMEOUT(browser->LiveUpdates()->UnseenChanges(), 1, kArrives);
  // The edit is left alone, whatever the program does meanwhile: still pending, as typed, in
  // the record page and in the grid.
  QApplication::processEvents();
  QCOMPARE(browser->dsGeneral()->State(), DatasetState::Edit);
  QCOMPARE(phone->text(), QString("555"));
  QCOMPARE(GridText(browser, empno, 3), QString("555"));

  // Its save meets the other user's change and asks; "Descartar mis cambios" shows theirs, and
  // the re-read that waited runs then.
  fixture.dialogs().QueueMessageAnswer(DialogButton::No);
  BrowserFixture::Execute(browser, kAcGuardar);  // the choice ends the save
  QVERIFY(fixture.Errors().isEmpty());
  QCOMPARE(fixture.dialogs().messages.size(), 1);
  QVERIFY(fixture.dialogs().messages[0].text.startsWith("Otro usuario ha cambiado este registro"));
  QCOMPARE(browser->dsGeneral()->State(), DatasetState::Browse);
  QCOMPARE(phone->text(), QString("444"));
  QTRY_COMPARE_WITH_TIMEOUT(GridText(browser, empno, 3), QString("444"), kArrives);
  QCOMPARE(CurrentEmpno(browser), empno);
}

void LiveUpdatesTest::saveKeepsAnotherUsersOtherColumns() {
  const int empno = 37;
  QMainWindow shell;  // the program's window, whose status bar tells what the save did
  QStatusBar* bar = shell.statusBar();
  BrowserFixture fixture(false, false);
  TTableBrowser* browser = OpenEmployees(fixture, empno);
  QVERIFY(browser);
  browser->PageControl()->setCurrentIndex(TTableBrowser::kRecordPage);
  TypeInto(browser->findChild<QLineEdit*>("fieldPHONEEXT"), "556");
  PressOnFocus(Qt::Key_Tab);

  SharedDesk other(server_.databaseName(), "EMPLOYEE");
  Commit(other,
         QStringLiteral("update EMPLOYEE set FIRSTNAME = 'Otra' where EMPNO = %1").arg(empno));
  QTRY_COMPARE_WITH_TIMEOUT(browser->LiveUpdates()->UnseenChanges(), 1, kArrives);
  // A change to another column asks nothing: both are stored, and the status bar says so.
  QVERIFY2(BrowserFixture::Execute(browser, kAcGuardar), qPrintable(fixture.Errors().join('\n')));
  QVERIFY(fixture.dialogs().messages.isEmpty());
  QCOMPARE(browser->dsGeneral()->State(), DatasetState::Browse);
  auto* note = bar->findChild<QLabel*>("BarraEstadoAvisos");
  QVERIFY(note);
  QCOMPARE(note->text(),
           QString("Guardado. Se ha conservado el cambio de otro usuario en FIRSTNAME"));
  QVERIFY(note->isVisibleTo(&shell));
  other.rows->Refresh();
  QVERIFY(other.Go("EMPNO", empno));
  QCOMPARE(other.Value("PHONEEXT").toString(), QString("556"));
  QCOMPARE(other.Value("FIRSTNAME").toString(), QString("Otra"));
}

void LiveUpdatesTest::ownSavesAreNoNews() {
  const int empno = 26;
  const int theirs = 29;
  BrowserFixture fixture(false, false);
  TTableBrowser* browser = OpenEmployees(fixture, empno);
  QVERIFY(browser);
  Dataset* dataset = browser->dsGeneral()->DataSet();
  browser->PageControl()->setCurrentIndex(TTableBrowser::kRecordPage);
  TypeInto(browser->findChild<QLineEdit*>("fieldPHONEEXT"), "321");
  PressOnFocus(Qt::Key_Tab);
  QVERIFY(BrowserFixture::Execute(browser, kAcGuardar));
  QCOMPARE(dataset->State(), DatasetState::Browse);
  const quint64 reads = dataset->ResultGeneration();

  // Another user's change after it: one re-read, one change counted, whenever the event of
  // the own save came.
  SharedDesk other(server_.databaseName(), "EMPLOYEE");
  Commit(other,
         QStringLiteral("update EMPLOYEE set FIRSTNAME = 'Otra' where EMPNO = %1").arg(theirs));
  QTRY_COMPARE_WITH_TIMEOUT(GridText(browser, theirs, 2), QString("Otra"), kArrives);
  QCOMPARE(browser->LiveUpdates()->UnseenChanges(), 1);
  QCOMPARE(dataset->ResultGeneration(), reads + 1);
  QCOMPARE(CurrentEmpno(browser), empno);
}

void LiveUpdatesTest::counterTrustsItsCountUntilAnotherUsersChange_data() {
  QTest::addColumn<QString>("change");  // another user's, before the current row
  QTest::addColumn<int>("moved");       // what it does to the row's number and the total
  QTest::newRow("insert")
      << "insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME) values (20000, 'Antes', 'Fila')" << 1;
  QTest::newRow("delete") << "delete from EMPLOYEE where EMPNO = 20001" << -1;
}

void LiveUpdatesTest::counterTrustsItsCountUntilAnotherUsersChange() {
  // Enough employees for the counter to count them, the current one reached by key far from
  // the start. Told of every change, the counter counts nothing again for a save of the user's
  // and the way back to the grid, even with no pause at all; another user's change before the
  // row, told by its event, gives the right number.
  QFETCH(QString, change);
  QFETCH(int, moved);
  SharedDesk other(server_.databaseName(), "EMPLOYEE");
  Commit(other, QStringLiteral("execute block as declare i integer = 20001; begin "
                               "while (i <= 23000) do begin insert into EMPLOYEE (EMPNO, "
                               "LASTNAME, FIRSTNAME) values (:i, 'Relleno', 'Fila'); i = i + 1; "
                               "end end"));
  const auto tidy = qScopeGuard(
      [&] { Commit(other, QStringLiteral("delete from EMPLOYEE where EMPNO >= 20000")); });
  BrowserFixture fixture(false, false);
  fixture.conexion().ibConexion->SetDatabaseName(server_.databaseName());
  TTableBrowser* browser = fixture.Make(BrowserKind::Employee);
  QVERIFY(browser && browser->LiveUpdates()->Active());
  auto* counter = browser->findChild<RecordCounter*>();
  QVERIFY(counter && counter->ChangesAnnounced());
  counter->SetRecountPause(0);
  Dataset* dataset = browser->dsGeneral()->DataSet();
  dataset->SetSequentialReach(40);
  QVERIFY(dataset->Locate("EMPNO", 22000));
  const QRegularExpression counted(QStringLiteral("^Registro (\\d+) de (\\d+)$"));
  QTRY_VERIFY(counted.match(counter->text()).hasMatch());
  QTRY_VERIFY(!counter->Counting());
  const QString shown = counter->text();
  const int position = counted.match(shown).captured(1).toInt();
  const int total = counted.match(shown).captured(2).toInt();
  QVERIFY(dataset->RowsBeforeWindow(false) > 0);  // counted, not read

  browser->PageControl()->setCurrentIndex(TTableBrowser::kRecordPage);
  TypeInto(browser->findChild<QLineEdit*>("fieldPHONEEXT"), "321");
  PressOnFocus(Qt::Key_Tab);
  QVERIFY(BrowserFixture::Execute(browser, kAcGuardar));
  browser->PageControl()->setCurrentIndex(TTableBrowser::kGridPage);
  QCOMPARE(CurrentEmpno(browser), 22000);
  QVERIFY(!counter->CountAhead());
  QCOMPARE(counter->text(), shown);

  Commit(other, change);
  QTRY_COMPARE_WITH_TIMEOUT(
      counter->text(), QStringLiteral("Registro %1 de %2").arg(position + moved).arg(total + moved),
      4 * kArrives);  // the event, then the pause
  QCOMPARE(CurrentEmpno(browser), 22000);
  QVERIFY(fixture.Errors().isEmpty());
}

void LiveUpdatesTest::outsideClientsCommit() {
  BrowserFixture fixture(false, false);
  TTableBrowser* browser = OpenEmployees(fixture, 31);
  QVERIFY(browser);
  QVERIFY(RunIsql(server_.databaseName(),
                  "update EMPLOYEE set LASTNAME = 'Desde isql' where EMPNO = 34;\ncommit;\n"));
  QTRY_COMPARE_WITH_TIMEOUT(GridText(browser, 34, 1), QString("Desde isql"), kArrives);
  QCOMPARE(CurrentEmpno(browser), 31);
}

void LiveUpdatesTest::embeddedAttachmentsShareTheEngine() {
  // The fixture's file through the embedded engine: its own attachment and the browser's
  // share the engine, which tells one of the other's commits.
  BrowserFixture fixture;
  TTableBrowser* browser = fixture.Make(BrowserKind::Employee);
  QVERIFY(browser->LiveUpdates()->Active());
  fixture.db().exec("update EMPLOYEE set FIRSTNAME = 'Embebido' where EMPNO = 4");
  QTRY_COMPARE_WITH_TIMEOUT(GridText(browser, 4, 2), QString("Embebido"), kArrives);
}

void LiveUpdatesTest::databaseWithoutTriggers() {
  BrowserFixture fixture;
  fixture.db().exec("drop trigger EMPLOYEE_AVISA_CAMBIOS");
  TTableBrowser* browser = fixture.Make(BrowserKind::Employee);
  QVERIFY(!browser->LiveUpdates()->Active());
  // Told of nothing, the counter counts again after its pause.
  QVERIFY(!browser->findChild<RecordCounter*>()->ChangesAnnounced());
  QTRY_COMPARE(browser->Grid()->DataModel()->rowCount(), 3);
  // The other browsers' tables still announce theirs.
  QVERIFY(fixture.Make(BrowserKind::Animals)->LiveUpdates()->Active());
  QVERIFY(fixture.Errors().isEmpty());
  QVERIFY(browser->LiveUpdates()->Note().isEmpty());
}

void LiveUpdatesTest::blockedEventPort() {
  // Someone else holds the port the server would send events from.
  HeldPort holder;
  QVERIFY(holder.port() != 0);
  FirebirdServer blocked;
  blocked.SetAuxPort(holder.port());
  QVERIFY2(blocked.Start(), qPrintable(blocked.error()));
  qputenv("ISC_PASSWORD", blocked.password().toUtf8());
  BrowserFixture fixture(false, false);
  fixture.conexion().ibConexion->SetDatabaseName(blocked.databaseName());
  TTableBrowser* employees = fixture.Make(BrowserKind::Employee);
  TTableBrowser* animals = fixture.Make(BrowserKind::Animals);
  qputenv("ISC_PASSWORD", server_.password().toUtf8());
  // Said once, in the status bar's words, and the browsers work on without live updates.
  QVERIFY2(employees->LiveUpdates()->Note().startsWith("No llegan los avisos de cambios"),
           qPrintable(employees->LiveUpdates()->Note()));
  QVERIFY(animals->LiveUpdates()->Note().isEmpty());
  QVERIFY(fixture.Errors().isEmpty());
  QVERIFY(employees->Grid()->DataModel()->rowCount() > 0);
  QVERIFY(employees->dsGeneral()->DataSet()->Locate("EMPNO", 2));
}

void LiveUpdatesTest::scriptAddsTheTriggersOnce() {
  // A database of the user's own, without the triggers.
  const QString name = server_.databaseNameOf("propia.fdb");
  Database::CreateDatabaseFile(name);
  {
    Database db;
    db.SetDatabaseName(name);
    Transaction t;
    t.SetDefaultDatabase(&db);
    Statement::ExecuteImmediate(db, t,
                                "create table EMPLOYEE (EMPNO integer not null primary "
                                "key, LASTNAME varchar(20))");
    Statement::ExecuteImmediate(db, t, "create table ANIMALS (NAME varchar(10))");
    t.Commit();
    QVERIFY(!TableAnnouncesChanges(db, t, "EMPLOYEE"));
  }
  for (int run = 0; run < 2; ++run) {
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start("bash",
                 {QStringLiteral(CORVANDEL_SOURCE_DIR "/scripts/add_change_events.sh"), name});
    QVERIFY(script.waitForFinished(60000));
    QVERIFY2(script.exitCode() == 0, script.readAll().constData());
  }
  Database db;
  db.SetDatabaseName(name);
  Transaction t;
  t.SetDefaultDatabase(&db);
  QVERIFY(TableAnnouncesChanges(db, t, "EMPLOYEE"));
  QVERIFY(TableAnnouncesChanges(db, t, "ANIMALS"));
  QVERIFY(!TableAnnouncesChanges(db, t, "BIOLIFE"));
  Statement count(db, t, "select count(*) from RDB$TRIGGERS where RDB$SYSTEM_FLAG = 0");
  QVERIFY(count.Fetch());
  QCOMPARE(count.ColumnValue(0).toInt(), 2);
}

QTEST_MAIN(LiveUpdatesTest)
#include "tst_LiveUpdates.moc"
