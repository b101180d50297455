// The species and animal browsers on their own record pages: the page and dataset state after
// each operation, writes committed at once, keys changed in place, rows with no key, the notes
// memo and refused posts.

#include <QApplication>
#include <QTest>

#include "framework/dmActions.h"
#include "modules/uAnimales.h"
#include "modules/uBiolife.h"
#include "modules/udmAnimales.h"
#include "tests/modules/BrowserFixture.h"
#include "toolkit/db/Statement.h"
#include "toolkit/db/Transaction.h"

// These tests run the species and animal browsers, which edit on their own record page instead of
// opening another module. A table of step lists covers what both browsers share, and separate
// tests cover key changes, rows with equal values, the memo and refused posts. Each works through
// the same path: an action or double-click leads to the record page, Return passes a typed value
// to the dataset, and Guardar posts it. Page, dataset state and table contents are then compared,
// with the fixture's error list showing whether anything was refused.
Q_DECLARE_METATYPE(BrowserKind)
Q_DECLARE_METATYPE(DatasetState)

namespace {

// In these browsers a double-click only shows the record page and leaves the dataset in Browse;
// typing or Modificar is what starts the edit.
void DoubleClickFirstRow(DBGrid* grid) {
  const QRect cell = grid->visualRect(grid->model()->index(0, 0));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

}  // namespace

class RecordPagesTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { BrowserFixture::InstallOnce(); }

  void operations_data();
  void operations();
  void speciesNumberChangedInPlace();
  void equalAnimalsEditedAndDeletedOneAtATime();
  void notesShownAndSaved();
  void refusedPostKeepsTypedValues_data();
  void refusedPostKeepsTypedValues();
  void pendingEditSurvivesHidingTheFrame();
};

// Twelve step lists are repeated for two browsers, giving 24 rows. Each row states the page and
// state expected at the end, whether focus must be on the key edit, and how many records the table
// gains.
void RecordPagesTest::operations_data() {
  QTest::addColumn<BrowserKind>("kind");
  QTest::addColumn<bool>("emptyTable");
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<int>("page");
  QTest::addColumn<DatasetState>("state");
  QTest::addColumn<bool>("focusOnKey");
  QTest::addColumn<int>("rowsAdded");

  const int grid = TTableBrowser::kGridPage;
  const int record = TTableBrowser::kRecordPage;
  for (BrowserKind kind : {BrowserKind::Biolife, BrowserKind::Animals}) {
    const QByteArray name = FactsOf(kind).moduleName.toLatin1();
    // The lambda returns a reference because the values are streamed into the QTestData that QTest
    // itself owns. It captures name by reference, so it is only good within this pass of the loop.
    auto row = [&](const char* what) -> QTestData& {
      return QTest::addRow("%s: %s", name.data(), what);
    };
    row("Alta") << kind << false << QStringList{"Alta"} << record << DatasetState::Insert << true
                << 0;
    row("Alta, Cancelar") << kind << false << QStringList{"Alta", "Cancelar"} << grid
                          << DatasetState::Browse << false << 0;
    // Volver drops the pending insert just as Cancelar does, ending on the grid in Browse with no
    // row added.
    row("Alta, Volver") << kind << false << QStringList{"Alta", "Volver"} << grid
                        << DatasetState::Browse << false << 0;
    row("Alta, type key, Guardar") << kind << false << QStringList{"Alta", "TypeKey", "Guardar"}
                                   << record << DatasetState::Browse << false << 1;
    row("Modificar") << kind << false << QStringList{"Modificar"} << record << DatasetState::Edit
                     << true << 0;
    // Focus is first moved to the text edit, so finding it on the key edit afterwards proves that
    // Modificar put it there.
    row("Modificar on the record page")
        << kind << false << QStringList{"DblClick", "FocusText", "Modificar"} << record
        << DatasetState::Edit << true << 0;
    // With no record to change, Modificar starts a new one, hence Insert and not Edit.
    row("Modificar, empty table") << kind << true << QStringList{"Modificar"} << record
                                  << DatasetState::Insert << true << 0;
    row("double-click") << kind << false << QStringList{"DblClick"} << record
                        << DatasetState::Browse << true << 0;
    row("typing starts an edit, Volver discards it")
        << kind << false << QStringList{"DblClick", "TypeText", "Volver"} << grid
        << DatasetState::Browse << false << 0;
    // The bad number is still in the edit when Cancelar runs, and the run must end without errors:
    // cancelling must not try to convert it first.
    row("a number not yet written, Cancelar")
        << kind << false << QStringList{"Modificar", "TypeBadNumber", "Cancelar"} << grid
        << DatasetState::Browse << false << 0;
    row("Volver in browse state") << kind << false << QStringList{"DblClick", "Volver"} << grid
                                  << DatasetState::Browse << false << 0;
    row("Guardar keeps the record page")
        << kind << false << QStringList{"DblClick", "TypeText", "Guardar"} << record
        << DatasetState::Browse << false << 0;
  }
}

// Plays the step names in order against one frame. A name that matches none of the comparisons
// does nothing, so a new step needs its own line in the loop as well as its entry in the data.
void RecordPagesTest::operations() {
  QFETCH(BrowserKind, kind);
  QFETCH(bool, emptyTable);
  QFETCH(QStringList, steps);
  QFETCH(int, page);
  QFETCH(DatasetState, state);
  QFETCH(bool, focusOnKey);
  QFETCH(int, rowsAdded);
  BrowserFixture fixture;
  const BrowserFacts& facts = FactsOf(kind);
  if (emptyTable) fixture.db().exec("delete from " + facts.table);
  const QString count = "select count(*) from " + facts.table;
  // One query serves both tables: the text column of each is compared with both sample words.
  // Counting those rows before and after shows whether a discarded edit reached the table.
  const QString unchanged = QStringLiteral(
                                "select count(*) from %1 where %2 = 'Sabana' or %2 = "
                                "'Mero'")
                                .arg(facts.table, facts.textColumn);
  const int rowsBefore = fixture.Count(count);
  const int untouchedBefore = fixture.Count(unchanged);
  TTableBrowser* frame = fixture.Make(kind);
  auto* text = frame->findChild<QWidget*>(facts.textEdit);

  for (const QString& step : steps) {
    if (step == "Alta") QVERIFY(BrowserFixture::Execute(frame, kAcAlta));
    if (step == "Modificar") QVERIFY(BrowserFixture::Execute(frame, kAcModificar));
    if (step == "Cancelar") QVERIFY(BrowserFixture::Execute(frame, kAcCancelar));
    if (step == "Guardar") QVERIFY(BrowserFixture::Execute(frame, kAcGuardar));
    if (step == "Volver") QTest::mouseClick(frame->btnVolver, Qt::LeftButton);
    if (step == "DblClick") DoubleClickFirstRow(frame->Grid());
    if (step == "FocusText") text->setFocus();
    if (step == "TypeKey") {
      TypeInto(frame->KeyEdit(), facts.newKey);
      PressOnFocus(Qt::Key_Return);
    }
    // Unlike TypeKey and TypeText, no Return follows, so the text stays in the edit and never
    // reaches the record.
    if (step == "TypeBadNumber") TypeInto(frame->findChild<QWidget*>(facts.numberEdit), "abc");
    if (step == "TypeText") {
      TypeInto(text, "Nuevo");
      PressOnFocus(Qt::Key_Return);
    }
    if (step == "Alta") {
      // The new record is empty; Guardar waits for a value, Cancelar is there at once.
      QVERIFY(!BrowserFixture::Enabled(kAcGuardar));
      QVERIFY(BrowserFixture::Enabled(kAcCancelar));
    }
  }

  QCOMPARE(frame->PageControl()->currentIndex(), page);
  QCOMPARE(frame->dsGeneral()->State(), state);
  if (focusOnKey) QCOMPARE(FocusName(), facts.enterOrder.first());
  QCOMPARE(fixture.Count(count), rowsBefore + rowsAdded);
  // Lists that include Guardar are left out because saving may replace the very text being
  // counted.
  if (!steps.contains("Guardar")) QCOMPARE(fixture.Count(unchanged), untouchedBefore);
  QVERIFY2(fixture.Errors().isEmpty(), qPrintable(fixture.Errors().join('\n')));
}

// A changed key must update the existing row and not add a second one. The common name found under
// 90015 shows it is the same species, 90010 is gone, and neighbour 90020 is untouched.
void RecordPagesTest::speciesNumberChangedInPlace() {
  BrowserFixture fixture;
  auto* frame = fixture.Make<TwndBiolife>();
  QVERIFY(BrowserFixture::Execute(frame, kAcModificar));
  TypeInto(frame->fieldSPECIES_NO, "90015");
  PressOnFocus(Qt::Key_Return);
  QVERIFY(BrowserFixture::Execute(frame, kAcGuardar));
  QVERIFY2(fixture.Errors().isEmpty(), qPrintable(fixture.Errors().join('\n')));

  QCOMPARE(fixture.Count("select count(*) from BIOLIFE where SPECIES_NO = 90015 and "
                         "COMMON_NAME = 'Mero pintado'"),
           1);
  QCOMPARE(fixture.Count("select count(*) from BIOLIFE where SPECIES_NO = 90010"), 0);
  QCOMPARE(fixture.Count("select count(*) from BIOLIFE where SPECIES_NO = 90020"), 1);
  // After the save the browser still stands on the changed record, now under its new number.
  QCOMPARE(frame->dsGeneral()->DataSet()->FieldByName("SPECIES_NO").Value().toDouble(), 90015.0);
}

void RecordPagesTest::equalAnimalsEditedAndDeletedOneAtATime() {
  BrowserFixture fixture(true, false);
  for (int i = 0; i < 2; ++i) {
    // The two rows agree in every column given here, so an update or delete that searched by these
    // values would hit both. The counts below tell one twin from the other by weight once the
    // first is edited.
    fixture.db().exec(
        "insert into ANIMALS (NAME, SIZ_, WEIGHT, AREA) values ('Gemelo', 2, 20, 'Bosque')");
  }
  auto* frame = fixture.Make<TwndAnimales>();
  QVERIFY(BrowserFixture::Execute(frame, kAcModificar));
  TypeInto(frame->fieldWEIGHT, "25");
  PressOnFocus(Qt::Key_Return);
  QVERIFY(BrowserFixture::Execute(frame, kAcGuardar));
  QCOMPARE(fixture.Count("select count(*) from ANIMALS where WEIGHT = 25"), 1);
  QCOMPARE(fixture.Count("select count(*) from ANIMALS where WEIGHT = 20"), 1);

  // Eliminar asks for confirmation, so the answer has to be queued before the action runs; each
  // deletion uses up one.
  fixture.dialogs().QueueMessageAnswer(DialogButton::Ok);
  QVERIFY(BrowserFixture::Execute(frame, kAcEliminar));
  // The edited twin was still the current record, so it goes first and the one weighing 20
  // remains.
  QCOMPARE(fixture.Count("select count(*) from ANIMALS where WEIGHT = 25"), 0);
  QCOMPARE(fixture.Count("select count(*) from ANIMALS where WEIGHT = 20"), 1);

  fixture.dialogs().QueueMessageAnswer(DialogButton::Ok);
  // Nothing selects a row in between: after the first deletion the browser must already stand on
  // the remaining twin.
  QVERIFY(BrowserFixture::Execute(frame, kAcEliminar));
  QCOMPARE(fixture.Count("select count(*) from ANIMALS"), 0);
  QVERIFY2(fixture.Errors().isEmpty(), qPrintable(fixture.Errors().join('\n')));
}

void RecordPagesTest::notesShownAndSaved() {
  BrowserFixture fixture;
  auto* frame = fixture.Make<TwndBiolife>();
  DoubleClickFirstRow(frame->Grid());
  QCOMPARE(frame->fieldNOTES->toPlainText(), QStringLiteral("Vive entre rocas."));

  TypeInto(frame->fieldNOTES, "Nada en grupos.");
  // Enter in the memo moves on like everywhere else and adds no line break.
  PressOnFocus(Qt::Key_Return);
  QCOMPARE(FocusName(), QStringLiteral("fieldGRAPHIC"));
  QCOMPARE(frame->fieldNOTES->toPlainText(), QStringLiteral("Nada en grupos."));
  // Return on fieldGRAPHIC ends the round of edits and brings up a question, so the Yes is queued
  // before the key is pressed. That answer saves the record, which the Browse state and the stored
  // text confirm without any Guardar.
  fixture.dialogs().QueueMessageAnswer(DialogButton::Yes);
  PressOnFocus(Qt::Key_Return);

  QCOMPARE(frame->dsGeneral()->State(), DatasetState::Browse);
  QCOMPARE(fixture.db().scalar("select NOTES from BIOLIFE where SPECIES_NO = 90010").toString(),
           QStringLiteral("Nada en grupos."));
  QCOMPARE(frame->fieldNOTES->toPlainText(), QStringLiteral("Nada en grupos."));
}

// The two causes fail at different moments: "grande" cannot become a number and is stopped at the
// edit, while "Pradera" is a good value that is stopped only when the row is posted.
void RecordPagesTest::refusedPostKeepsTypedValues_data() {
  QTest::addColumn<QString>("cause");
  QTest::addColumn<QString>("editName");
  QTest::addColumn<QString>("typed");
  QTest::newRow("not a number") << "value"
                                << "fieldSIZ_"
                                << "grande";
  QTest::newRow("lock conflict") << "lock"
                                 << "fieldAREA"
                                 << "Pradera";
}

void RecordPagesTest::refusedPostKeepsTypedValues() {
  QFETCH(QString, cause);
  QFETCH(QString, editName);
  QFETCH(QString, typed);
  BrowserFixture fixture;
  // Another attachment holding an uncommitted change to the same row.
  Database other;
  // Declared after its database, so it is destroyed before it.
  Transaction otherTransaction;
  if (cause == "lock") {
    other.SetDatabaseName(fixture.db().path());
    other.Open();
    otherTransaction.SetDefaultDatabase(&other);
    // With nowait this transaction reports a lock conflict at once instead of waiting for the
    // other side.
    otherTransaction.SetParams({"read_committed", "rec_version", "nowait"});
    otherTransaction.StartTransaction();
    // The update is left uncommitted, which keeps the row locked against the browser's post until
    // the rollback further down.
    Statement::ExecuteImmediate(other, otherTransaction,
                                "update ANIMALS set WEIGHT = 301 where NAME = 'Cebra'");
  }
  auto* frame = fixture.Make<TwndAnimales>();
  auto* edit = frame->findChild<DBEdit*>(editName);
  QVERIFY(BrowserFixture::Execute(frame, kAcModificar));
  TypeInto(edit, typed);
  // A value that does not fit is refused as it leaves the edit; one that fits reaches the
  // record and is refused by the database when posted.
  PressOnFocus(Qt::Key_Return);
  if (cause == "lock") {
    QVERIFY(BrowserFixture::Enabled(kAcGuardar));
    QVERIFY(!BrowserFixture::Execute(frame, kAcGuardar));
  }

  // One error in both cases: the number is refused on Return alone, and the locked row only by
  // Guardar.
  QCOMPARE(fixture.Errors().size(), 1);
  if (cause == "lock") {
    QVERIFY2(fixture.Errors().first().startsWith("Otro usuario está modificando este registro."),
             qPrintable(fixture.Errors().first()));
  }
  QCOMPARE(frame->dsGeneral()->State(), DatasetState::Edit);
  QCOMPARE(frame->pgcAnimales->currentIndex(), TTableBrowser::kRecordPage);
  QCOMPARE(edit->text(), typed);
  QVERIFY(BrowserFixture::Enabled(kAcCancelar));
  // The row must still hold its original values. The other attachment's weight of 301 is
  // uncommitted, so it does not show here and 300 is still found.
  QCOMPARE(fixture.Count("select count(*) from ANIMALS where AREA = 'Sabana' and SIZ_ = 6 and "
                         "WEIGHT = 300"),
           1);
  if (cause == "lock") {
    // Once the other side lets go, the same values save.
    otherTransaction.Rollback();
    // Nothing is typed again, so this save proves that the refused post left the pending values in
    // the dataset.
    QVERIFY2(BrowserFixture::Execute(frame, kAcGuardar), qPrintable(fixture.Errors().join('\n')));
    QCOMPARE(fixture.Count("select count(*) from ANIMALS where AREA = 'Pradera'"), 1);
    // The database is closed only after its transaction has been rolled back.
    other.Close();
  }
}

// Switching modules hides a frame without closing it, so hiding must neither post nor cancel.
// Events are processed after each change so that any reaction to hide or show has run before the
// checks.
void RecordPagesTest::pendingEditSurvivesHidingTheFrame() {
  BrowserFixture fixture;
  auto* frame = fixture.Make<TwndAnimales>();
  DoubleClickFirstRow(frame->Grid());
  TypeInto(frame->fieldAREA, "Llanura");
  PressOnFocus(Qt::Key_Return);
  frame->hide();
  QApplication::processEvents();
  frame->show();
  QApplication::processEvents();
  QCOMPARE(frame->dsGeneral()->State(), DatasetState::Edit);
  QCOMPARE(frame->pgcAnimales->currentIndex(), TTableBrowser::kRecordPage);
  QCOMPARE(frame->fieldAREA->text(), QStringLiteral("Llanura"));
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(RecordPagesTest)
#include "tst_RecordPages.moc"
