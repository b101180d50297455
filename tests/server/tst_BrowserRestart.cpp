// The real browsers on a served database whose server restarted while they stood idle: the
// user's first action of each kind (through the action or the key, the stock modules
// registered) connects again and works at once, with the working area showing its rows, and a
// picture first shown after the restart is read.

#include <QApplication>
#include <QtTest>

#include "framework/MainWindowAccess.h"
#include "framework/Modules.h"
#include "framework/dmActions.h"
#include "modules/uAnimales.h"
#include "modules/uEditEmpleado.h"
#include "modules/uEmpleados.h"
#include "tests/modules/BrowserFixture.h"
#include "tests/server/CommitStatements.h"
#include "tests/support/server/FirebirdServer.h"

namespace {

constexpr int kEmployees = 300;  // numbers 10, 20, ..., 3000: more than a screen

// Reads the dataset's current record, not the grid's selection, so the checks below tell where the
// data stands.
int CurrentEmpno(TwndEmpleados* frame) {
  return frame->dsGeneral()->DataSet()->FieldByName("EMPNO").Value().toInt();
}

// Null when no module is active; the cast on the result then gives null too, and the test fails
// with the collected errors.
TfrmCustomModule* ActiveModule() {
  TModuleInfo* active = ModuleInfoManager().ActiveModule();
  return active ? active->Frame() : nullptr;
}

}  // namespace

// Each test opens a browser, restarts the server under it, then acts once and checks both the
// result and that no error was collected.
class BrowserRestartTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    const QString unavailable = FirebirdServer::UnavailableReason();
    // A skip in initTestCase skips every test of the class, so a machine that cannot run the
    // server reports no failures.
    if (!unavailable.isEmpty()) QSKIP(qPrintable(unavailable));
    QVERIFY2(server_.Start(), qPrintable(server_.error()));
    // The Firebird client takes the password from this variable when the connection gives none. It
    // is set once, so the restarts below rely on the server keeping its password.
    qputenv("ISC_PASSWORD", server_.password().toUtf8());
    BrowserFixture::InstallOnce();
  }

  void init() {
    ModuleInfoManager().FreeFrames();
    QStringList rows{"delete from EMPLOYEE", "delete from ANIMALS"};
    // i = 14 gives employee 140, 'Apellido 14'; the last, i = 300, gives 3000.
    rows << QStringLiteral(
                "execute block as declare i integer = 1; begin while (i <= %1) do begin "
                "insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME, PHONEEXT, SALARY) values "
                "(:i * 10, 'Apellido ' || :i, 'Nombre', '1', 1000); i = i + 1; end end")
                .arg(kEmployees);
    rows << QStringLiteral(
                "insert into ANIMALS (NAME, SIZ_, WEIGHT, AREA, BMP) values ('Cebra', 6, 300, "
                "'Sabana', %1)")
                .arg(BrowserFixture::PictureLiteral(Qt::darkYellow));
    CommitStatements(server_.databaseName(), rows);
  }
  // Runs after a failed check as well, which leaves the test function early with its module still
  // open.
  void cleanup() { ModuleInfoManager().FreeFrames(); }

  void firstActionAfterARestart_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("Modificar") << "Modificar";
    QTest::newRow("Añadir") << "Alta";
    QTest::newRow("Ultimo") << "Ultimo";
    // Any value the test does not name, as this one, falls to its last branch, the key press.
    QTest::newRow("scrolling") << "PgDn";
  }
  void firstActionAfterARestart() {
    QFETCH(QString, action);
    BrowserFixture fixture(false, false);
    fixture.conexion().ibConexion->SetDatabaseName(server_.databaseName());
    RunGuarded([] { frmMainAccess().OpenModule(QStringLiteral("Employee")); });
    auto* frame = qobject_cast<TwndEmpleados*>(ModuleInfoManager().FindModule("Employee")->Frame());
    QVERIFY2(frame, qPrintable(fixture.Errors().join('\n')));
    QTRY_VERIFY(frame->rejillaEmpleados->isVisible());
    Dataset* dataset = frame->dsGeneral()->DataSet();
    // The 14th of 300 rows, so both the jump to the last row and a page down have somewhere to go.
    QVERIFY(dataset->Locate("EMPNO", 140));

    // The browser stays open throughout, and the database name is not set again: the restarted
    // server has to answer under the same one.
    server_.Stop();
    QVERIFY2(server_.Start(), qPrintable(server_.error()));

    if (action == "Modificar" || action == "Alta") {
      AppActions()->ActionByIndex(action == "Alta" ? kAcAlta : kAcModificar)->trigger();
      auto* record = qobject_cast<TwndFichaEmpleados*>(ActiveModule());
      QVERIFY2(record, qPrintable(fixture.Errors().join('\n')));
      Dataset* shown = record->dsGeneral()->DataSet();
      QCOMPARE(shown->State(), action == "Alta" ? DatasetState::Insert : DatasetState::Edit);
      // The edit must be on the record that was current before the restart; a new record has no
      // number to compare.
      if (action == "Modificar") QCOMPARE(shown->FieldByName("EMPNO").Value().toInt(), 140);
    } else if (action == "Ultimo") {
      QVERIFY(BrowserFixture::Execute(frame, kAcUltimo));
      QCOMPARE(CurrentEmpno(frame), kEmployees * 10);
    } else {
      frame->rejillaEmpleados->setFocus();
      QTest::keyClick(frame->rejillaEmpleados, Qt::Key_PageDown);
      // How far a page goes depends on the grid's height, so only the direction is checked.
      QVERIFY(CurrentEmpno(frame) > 140);
    }
    QCOMPARE(fixture.Errors(), QStringList());
    QVERIFY(fixture.conexion().ibConexion->Connected());
    // The browser's rows stay on show.
    QVERIFY(frame->rejillaEmpleados->model()->rowCount() > 0);
    QVERIFY(frame->dsGeneral()->DataSet()->Active());
  }

  // The record page opened after the restart, the first thing the user does: its picture is
  // read when it paints, and shows, with no error box.
  void pictureFirstPaintedAfterARestart() {
    BrowserFixture fixture(false, false);
    fixture.conexion().ibConexion->SetDatabaseName(server_.databaseName());
    auto* frame = fixture.Make<TwndAnimales>();
    QVERIFY2(frame, qPrintable(fixture.Errors().join('\n')));
    // Without this check, a picture already read before the restart would let the test pass
    // without any read from the restarted server.
    QCOMPARE(frame->fieldBMP->BlobReads(), 0);

    server_.Stop();
    QVERIFY2(server_.Start(), qPrintable(server_.error()));

    frame->PageControl()->setCurrentIndex(TTableBrowser::kRecordPage);
    QTRY_VERIFY_WITH_TIMEOUT(!frame->fieldBMP->Picture().isNull(), 30000);
    QCOMPARE(frame->fieldBMP->Picture().size(), QSize(24, 16));
    QCOMPARE(fixture.Errors(), QStringList());
    QVERIFY(frame->rejillaAnimales->model()->rowCount() > 0);
  }

 private:
  // Shared by all tests: each one leaves it running again, as the next init() commits its rows
  // through it.
  FirebirdServer server_;
};

QTEST_MAIN(BrowserRestartTest)
#include "tst_BrowserRestart.moc"
