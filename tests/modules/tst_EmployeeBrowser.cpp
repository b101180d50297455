// The employee browser: what it hands the record module, its own Cancelar and Volver, and a
// refused post on its record page.

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include "framework/MainWindowAccess.h"
#include "framework/Modules.h"
#include "framework/dmActions.h"
#include "modules/uEditEmpleado.h"
#include "modules/uEmpleados.h"
#include "modules/udmEmpleados.h"
#include "tests/modules/BrowserFixture.h"

// These tests drive the employee browser through its actions, grid clicks and typed values, then
// check datasets, screen and database. Some replace the main window's opening hook and look only
// at the name and parameters that the browser passes; others let the module registry show the real
// frames and follow control from browser to record module and back. Each test builds its own
// BrowserFixture first, and any frames or captured hook declared after it are released before it.
// What was typed is checked separately in the edit, in the dataset and in the table, because a
// value can have reached one and not the next.
Q_DECLARE_METATYPE(DatasetState)

namespace {

// Stands in for the main window's OpenModuleWithParams while a test runs.
struct CapturedOpening {
  // The installed lambda holds a pointer to this object, so the object must stay where it was
  // built until its destructor puts the earlier function back. While it lives no module is really
  // opened, since the earlier function is kept but not called.
  CapturedOpening() {
    previous = frmMainAccess().OpenModuleWithParams;
    frmMainAccess().OpenModuleWithParams = [this](const QString& name,
                                                  const TModuleParams& params) {
      names << name;
      last = params;
    };
  }
  ~CapturedOpening() { frmMainAccess().OpenModuleWithParams = previous; }
  std::function<void(const QString&, const TModuleParams&)> previous;
  QStringList names;
  TModuleParams last;
};

// The stock modules as the program shows them: through the registry, into the host. Frees the
// frames made during a test while its database is still there.
struct RegistryModules {
  // Clearing the frames here makes ShowBrowser start from new ones instead of any left by an
  // earlier test. Declare this object after the BrowserFixture: locals go in reverse order, so the
  // frames are then freed before the fixture.
  RegistryModules() { ModuleInfoManager().FreeFrames(); }
  ~RegistryModules() { ModuleInfoManager().FreeFrames(); }
  TwndEmpleados* ShowBrowser() {
    RunGuarded([] { frmMainAccess().OpenModule(QStringLiteral("Employee")); });
    QApplication::processEvents();
    // The cast gives null if the registry has no frame of this type to return, so callers verify
    // the pointer before using it.
    return qobject_cast<TwndEmpleados*>(ModuleInfoManager().FindModule("Employee")->Frame());
  }
  static TfrmCustomModule* Active() {
    TModuleInfo* active = ModuleInfoManager().ActiveModule();
    return active ? active->Frame() : nullptr;
  }
};

// Rows count from 0, so row 2 is the third employee. If the wait in here times out, QTRY_VERIFY
// marks the test as failed but returns only from this helper.
void DoubleClickRow(TwndEmpleados* frame, int row) {
  DBGrid* grid = frame->rejillaEmpleados;
  // A cell has a usable rectangle only once the grid is on screen and has read that row, hence the
  // wait before visualRect is asked for one.
  QTRY_VERIFY(grid->isVisible() && grid->model()->rowCount() > row);
  const QPoint where = grid->visualRect(grid->model()->index(row, 0)).center();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, where);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, where);
}

// The list position is the action's index, so expected lists must follow the same order. It tells
// what is on the bar, not what can be clicked; BrowserFixture::EnabledStates serves for that.
QList<bool> VisibleStates() {
  QList<bool> states;
  for (int i = 0; i < 9; ++i) states.append(AppActions()->ActionByIndex(i)->isVisible());
  return states;
}

}  // namespace

class EmployeeBrowserTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { BrowserFixture::InstallOnce(); }

  void opensTheRecordModule_data();
  void opensTheRecordModule();
  void cancelarDiscardsTheOwnEditOnly();
  void volverOnlyShowsTheGrid();
  void duplicateNumberRefused();
  void doubleClickShowsTheRecordModuleForTheRow();
  void recordModuleOpensReadyToCancel_data();
  void recordModuleOpensReadyToCancel();
  void volverWithARefusedValueStays();
  void counterKeepsItsNumbersThroughAGuardar();
};

// The mode depends on the operation and not on whether there are rows: 0 for Alta, 1 for Modificar
// and for a double-click, with the same values again on an empty table.
void EmployeeBrowserTest::opensTheRecordModule_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<bool>("emptyTable");
  QTest::addColumn<int>("mode");
  QTest::newRow("Alta") << "Alta" << false << 0;
  QTest::newRow("Modificar") << "Modificar" << false << 1;
  QTest::newRow("double-click") << "DblClick" << false << 1;
  QTest::newRow("Alta, empty table") << "Alta" << true << 0;
  QTest::newRow("Modificar, empty table") << "Modificar" << true << 1;
  QTest::newRow("double-click, empty table") << "DblClick" << true << 1;
}

void EmployeeBrowserTest::opensTheRecordModule() {
  QFETCH(QString, how);
  QFETCH(bool, emptyTable);
  QFETCH(int, mode);
  BrowserFixture fixture;
  // The rows go before the frame is made, so the browser's dataset never sees them.
  if (emptyTable) fixture.db().exec("delete from EMPLOYEE");
  auto* frame = fixture.Make<TwndEmpleados>();
  Dataset* dataset = frame->dsGeneral()->DataSet();
  // Moving off the first row makes the key check meaningful: a browser that passed the first
  // employee instead of the current one would not give 4.
  if (!emptyTable) dataset->Next();  // employee 4
  CapturedOpening opening;

  if (how == "Alta") QVERIFY(BrowserFixture::Execute(frame, kAcAlta));
  if (how == "Modificar") QVERIFY(BrowserFixture::Execute(frame, kAcModificar));
  if (how == "DblClick") {
    QWidget* viewport = frame->rejillaEmpleados->viewport();
    // With no rows there is no cell to aim at, so the click lands in the middle of the empty
    // viewport. Otherwise it hits row 1, which is employee 4, the row Next() already moved to.
    const QPoint where =
        emptyTable
            ? viewport->rect().center()
            : frame->rejillaEmpleados->visualRect(frame->rejillaEmpleados->model()->index(1, 0))
                  .center();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, where);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, where);
  }

  // Comparing the whole list also proves a single opening: a click followed by a double-click that
  // opened the module twice would leave two names.
  QCOMPARE(opening.names, QStringList{"Ficha_Empleado"});
  // The capturing hook accepts any name, so this confirms that the registry can find a module
  // under the spelling the browser uses.
  QVERIFY(ModuleInfoManager().FindModule(opening.names.first()));
  QCOMPARE(opening.last.size(), 3);
  if (emptyTable) {
    // With no current row the key is passed as a null value, and the parameter keeps its place in
    // the list.
    QVERIFY(opening.last[0].isNull());
  } else {
    QCOMPARE(opening.last[0].toInt(), 4);
  }
  // toInt() would accept other integer types as well, so the exact type of the mode is checked
  // before its value.
  QCOMPARE(opening.last[1].metaType(), QMetaType::fromType<quint8>());
  QCOMPARE(opening.last[1].toInt(), mode);
  // The dataset travels as a QPointer, which becomes null if the dataset is destroyed, and the
  // exact type matters to whoever unpacks the QVariant.
  QCOMPARE(opening.last[2].metaType(), QMetaType::fromType<QPointer<Dataset>>());
  QCOMPARE(opening.last[2].value<QPointer<Dataset>>().data(), dataset);
  // The browser's own dataset is left as it was.
  QCOMPARE(frame->dsGeneral()->State(), DatasetState::Browse);
  if (!emptyTable) QCOMPARE(dataset->FieldByName("EMPNO").Value().toInt(), 4);
}

void EmployeeBrowserTest::cancelarDiscardsTheOwnEditOnly() {
  BrowserFixture fixture;
  auto* frame = fixture.Make<TwndEmpleados>();
  // The page is switched directly because Modificar in this browser opens the separate record
  // module instead of using its own page.
  frame->pgcEmpleados->setCurrentIndex(TTableBrowser::kRecordPage);
  QApplication::processEvents();
  TypeInto(frame->fieldLASTNAME, "Cambiado");
  // Return makes the typed text leave the edit for the record, which is what puts the dataset into
  // Edit.
  PressOnFocus(Qt::Key_Return);
  QCOMPARE(frame->dsGeneral()->State(), DatasetState::Edit);
  CapturedOpening opening;

  QVERIFY(BrowserFixture::Execute(frame, kAcCancelar));

  // Cancelar is handled inside the browser: it must not ask the main window for any module.
  QVERIFY(opening.names.isEmpty());
  QCOMPARE(frame->dsGeneral()->State(), DatasetState::Browse);
  QCOMPARE(frame->fieldLASTNAME->text(), QStringLiteral("Arrieta"));
  QCOMPARE(fixture.Count("select count(*) from EMPLOYEE where LASTNAME = 'Cambiado'"), 0);
}

// Volver here changes the page and nothing else. The edit stays pending, with the new name in the
// dataset and not in the table, so a later Guardar or Cancelar still decides its fate.
void EmployeeBrowserTest::volverOnlyShowsTheGrid() {
  BrowserFixture fixture;
  auto* frame = fixture.Make<TwndEmpleados>();
  frame->pgcEmpleados->setCurrentIndex(TTableBrowser::kRecordPage);
  QApplication::processEvents();
  TypeInto(frame->fieldLASTNAME, "Pendiente");
  PressOnFocus(Qt::Key_Return);

  QTest::mouseClick(frame->btnVolver, Qt::LeftButton);

  QCOMPARE(frame->pgcEmpleados->currentIndex(), TTableBrowser::kGridPage);
  QCOMPARE(frame->dsGeneral()->State(), DatasetState::Edit);
  QCOMPARE(frame->dsGeneral()->DataSet()->FieldByName("LASTNAME").Value().toString(),
           QStringLiteral("Pendiente"));
  QCOMPARE(fixture.Count("select count(*) from EMPLOYEE where LASTNAME = 'Pendiente'"), 0);
}

void EmployeeBrowserTest::duplicateNumberRefused() {
  BrowserFixture fixture;
  auto* frame = fixture.Make<TwndEmpleados>();
  frame->dsGeneral()->DataSet()->Next();  // employee 4
  frame->pgcEmpleados->setCurrentIndex(TTableBrowser::kRecordPage);
  QApplication::processEvents();
  // Number 2 belongs to another employee, so the value is valid for the edit and only the database
  // can refuse it, at the post.
  TypeInto(frame->fieldEMPNO, "2");
  PressOnFocus(Qt::Key_Return);
  QVERIFY(BrowserFixture::Enabled(kAcGuardar));

  // The result is not checked here; the refusal shows in the one recorded error and in the state
  // that follows it.
  BrowserFixture::Execute(frame, kAcGuardar);

  QCOMPARE(fixture.Errors().size(), 1);
  QVERIFY2(fixture.Errors().first().startsWith("Ya existe un registro con esa clave."),
           qPrintable(fixture.Errors().first()));
  QCOMPARE(frame->dsGeneral()->State(), DatasetState::Edit);
  QCOMPARE(frame->fieldEMPNO->text(), QStringLiteral("2"));
  QCOMPARE(frame->pgcEmpleados->currentIndex(), TTableBrowser::kRecordPage);
  // Employee 4 is still in the table, so the refused post changed no key.
  QCOMPARE(fixture.Count("select count(*) from EMPLOYEE where EMPNO = 4"), 1);
  // Corrected, it saves.
  TypeInto(frame->fieldEMPNO, "14");
  PressOnFocus(Qt::Key_Return);
  // The second Guardar works on the same pending edit. Employee 4 becomes 14 in place: the new
  // number is found once and the old one no longer exists.
  QVERIFY(BrowserFixture::Execute(frame, kAcGuardar));
  QCOMPARE(fixture.Count("select count(*) from EMPLOYEE where EMPNO = 14"), 1);
  QCOMPARE(fixture.Count("select count(*) from EMPLOYEE where EMPNO = 4"), 0);
}

void EmployeeBrowserTest::doubleClickShowsTheRecordModuleForTheRow() {
  BrowserFixture fixture;
  RegistryModules modules;
  TwndEmpleados* frame = modules.ShowBrowser();
  QVERIFY(frame);
  // Row 2 holds employee 5. Neither the first row nor its neighbour would satisfy the key checks
  // below, so they prove that the clicked row is the one handed over.
  DoubleClickRow(frame, 2);

  QVERIFY2(fixture.Errors().isEmpty(), qPrintable(fixture.Errors().join('\n')));
  QCOMPARE(frame->dsGeneral()->DataSet()->FieldByName("EMPNO").Value().toInt(), 5);
  QCOMPARE(ModuleInfoManager().ActiveModule()->Name, QStringLiteral("Ficha_empleado"));
  QVERIFY(frame->isHidden());
  TfrmCustomModule* record = ModuleInfoManager().ActiveModule()->Frame();
  Dataset* shown = record->dsGeneral()->DataSet();
  QVERIFY(shown);
  QCOMPARE(shown->FieldByName("EMPNO").Value().toInt(), 5);
  QCOMPARE(shown->State(), DatasetState::Edit);
}

void EmployeeBrowserTest::recordModuleOpensReadyToCancel_data() {
  QTest::addColumn<QString>("how");
  QTest::addColumn<DatasetState>("state");
  QTest::newRow("Añadir") << "Alta" << DatasetState::Insert;
  QTest::newRow("Modificar") << "Modificar" << DatasetState::Edit;
  QTest::newRow("double-click") << "DblClick" << DatasetState::Edit;
}

void EmployeeBrowserTest::recordModuleOpensReadyToCancel() {
  QFETCH(QString, how);
  QFETCH(DatasetState, state);
  BrowserFixture fixture;
  RegistryModules modules;
  TwndEmpleados* browser = modules.ShowBrowser();
  QVERIFY(browser);

  // The shared actions are triggered themselves, as the bar would do it, so they must reach
  // whichever module is active at that moment.
  if (how == "Alta") AppActions()->ActionByIndex(kAcAlta)->trigger();
  if (how == "Modificar") AppActions()->ActionByIndex(kAcModificar)->trigger();
  if (how == "DblClick") DoubleClickRow(browser, 0);

  QVERIFY2(fixture.Errors().isEmpty(), qPrintable(fixture.Errors().join('\n')));
  QCOMPARE(ModuleInfoManager().ActiveModule()->Name, QStringLiteral("Ficha_empleado"));
  QCOMPARE(RegistryModules::Active()->dsGeneral()->State(), state);
  // Only Guardar and Cancelar are on the bar; nothing typed yet, so only Cancelar works.
  QCOMPARE(VisibleStates(),
           (QList<bool>{false, false, false, true, true, false, false, false, false}));
  QVERIFY(!BrowserFixture::Enabled(kAcGuardar));
  QVERIFY(BrowserFixture::Enabled(kAcCancelar));

  // Cancelar goes back, and the browser's own states follow.
  AppActions()->ActionByIndex(kAcCancelar)->trigger();
  QCOMPARE(ModuleInfoManager().ActiveModule()->Name, QStringLiteral("Employee"));
  // Positions 3 and 4, Guardar and Cancelar, are off again and the other seven are on, as fits a
  // browser with rows and no edit under way.
  QCOMPARE(BrowserFixture::EnabledStates(),
           (QList<bool>{true, true, true, false, false, true, true, true, true}));
  // Still three employees: the insert begun by Alta left no row behind after Cancelar.
  QCOMPARE(fixture.Count("select count(*) from EMPLOYEE"), 3);
}

void EmployeeBrowserTest::volverWithARefusedValueStays() {
  BrowserFixture fixture;
  RegistryModules modules;
  TwndEmpleados* browser = modules.ShowBrowser();
  QVERIFY(browser);
  AppActions()->ActionByIndex(kAcModificar)->trigger();
  auto* record = qobject_cast<TwndFichaEmpleados*>(RegistryModules::Active());
  QVERIFY(record);
  // No Return follows, so the text is still only in the edit when Volver is clicked, and leaving
  // is what forces it to be converted.
  TypeInto(record->fieldSALARY, "xyz");

  QTest::mouseClick(record->spbVolver, Qt::LeftButton);

  // The error comes while the record module is still the one shown, and the user is left at
  // the value to correct.
  QCOMPARE(fixture.Errors().size(), 1);
  QCOMPARE(ModuleInfoManager().ActiveModule()->Name, QStringLiteral("Ficha_empleado"));
  QVERIFY(!record->isHidden());
  QVERIFY(browser->isHidden());
  QCOMPARE(QApplication::focusWidget(), record->fieldSALARY);
  QCOMPARE(record->fieldSALARY->text(), QStringLiteral("xyz"));

  // Corrected, Volver leaves with the value in the record, unsaved.
  TypeInto(record->fieldSALARY, "41200");
  QTest::mouseClick(record->spbVolver, Qt::LeftButton);
  // The count is still 1, the error from the first attempt, so the corrected value raised no new
  // one.
  QCOMPARE(fixture.Errors().size(), 1);
  QCOMPARE(ModuleInfoManager().ActiveModule()->Name, QStringLiteral("Employee"));
  QVERIFY(record->isHidden());
  QCOMPARE(record->dsGeneral()->DataSet()->FieldByName("SALARY").Value().toDouble(), 41200.0);
  QCOMPARE(fixture.Count("select count(*) from EMPLOYEE where SALARY = 41200"), 0);
}

void EmployeeBrowserTest::counterKeepsItsNumbersThroughAGuardar() {
  // More employees than the grid reads at first, so that the database counts them; a save
  // reads the browser's rows again, and the counter keeps its numbers on show meanwhile.
  BrowserFixture fixture;
  // Numbers 100 to 399 add 300 employees to the fixture's three, which gives the 303 that the
  // counter must show.
  fixture.db().exec(
      "execute block as declare i integer = 100; begin while (i < 400) do begin "
      "insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME) values (:i, 'Apellido', 'Nombre'); "
      "i = i + 1; end end");
  RegistryModules modules;
  TwndEmpleados* browser = modules.ShowBrowser();
  QVERIFY(browser);
  auto* counter = browser->findChild<QLabel*>(QStringLiteral("labRegistro"));
  QVERIFY(counter);
  // If the grid had already read every row, the total could come from the rows in memory and the
  // test would prove nothing about the database's count.
  QVERIFY(browser->dsGeneral()->DataSet()->CanFetchMore());
  // The total may arrive after the browser is shown, so the text is waited for instead of compared
  // at once.
  QTRY_COMPARE(counter->text(), QStringLiteral("Registro 1 de 303"));

  AppActions()->ActionByIndex(kAcModificar)->trigger();
  auto* record = qobject_cast<TwndFichaEmpleados*>(RegistryModules::Active());
  QVERIFY(record);
  TypeInto(record->fieldLASTNAME, "Cambiado");
  PressOnFocus(Qt::Key_Return);
  AppActions()->ActionByIndex(kAcGuardar)->trigger();

  QVERIFY2(fixture.Errors().isEmpty(), qPrintable(fixture.Errors().join('\n')));
  QCOMPARE(fixture.Count("select count(*) from EMPLOYEE where LASTNAME = 'Cambiado'"), 1);
  // There is no waiting here on purpose: a counter that went blank or lost its total while the
  // rows are read again would be caught at this point. The save changes a name and adds no row, so
  // 303 still holds.
  QCOMPARE(counter->text(), QStringLiteral("Registro 1 de 303"));
  QTRY_COMPARE(counter->text(), QStringLiteral("Registro 1 de 303"));
}

QTEST_MAIN(EmployeeBrowserTest)
#include "tst_EmployeeBrowser.moc"
