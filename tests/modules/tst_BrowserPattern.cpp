// The pattern the three table browsers share, against a real database and real widgets:
// construction, the nine bindings and their enabled states, the deletion question, and the
// Enter key on the record page.

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "framework/dmActions.h"
#include "modules/uAnimales.h"
#include "modules/uBiolife.h"
#include "modules/uEmpleados.h"
#include "modules/udmAnimales.h"
#include "tests/modules/BrowserFixture.h"

// Checks the shared browser behaviour by driving real frames with actions, dataset calls and key
// presses, then comparing dataset state, focus, enabled actions, recorded message boxes and row
// counts. Every test builds its own BrowserFixture, so rows changed in one case don't reach the
// next. The _data slots supply the cases, and FactsOf supplies the names that differ between
// browsers, so that one test body serves several kinds. A message box's answer has to be queued
// before the key or action that opens the box. The metatype declared here lets a BrowserKind
// travel through QTest columns and QFETCH.
Q_DECLARE_METATYPE(BrowserKind)

namespace {

using States = QList<bool>;

// The nine operations, each noting its name when the binding reaches it.
class RecordingAnimales : public TwndAnimales {
 public:
  QStringList calls;
  // None of the overrides calls the inherited operation, so the dataset stays untouched: Eliminar
  // asks nothing, and Alta leaves no insert pending for the action tried after it.
  void Alta(QObject*) override { calls << "Alta"; }
  void Modificar(QObject*) override { calls << "Modificar"; }
  void Eliminar(QObject*) override { calls << "Eliminar"; }
  void Guardar(QObject*) override { calls << "Guardar"; }
  void Cancelar(QObject*) override { calls << "Cancelar"; }
  void Primero(QObject*) override { calls << "Primero"; }
  void Anterior(QObject*) override { calls << "Anterior"; }
  void Posterior(QObject*) override { calls << "Posterior"; }
  void Ultimo(QObject*) override { calls << "Ultimo"; }
};

}  // namespace

// QTest runs the private slots in the order declared, after initTestCase, and calls a slot's _data
// partner first to fill its table. The pairing is by name, so both must be renamed together.
class BrowserPatternTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { BrowserFixture::InstallOnce(); }

  void construction_data();
  void construction();
  void bindingsReachTheFramesOperations();
  void actionStates_data();
  void actionStates();
  void deletionQuestion_data();
  void deletionQuestion();
  void enterWalksTheRecordPage_data();
  void enterWalksTheRecordPage();
  void lastFieldRule_data();
  void lastFieldRule();
  void salaryOnlyChangedAsksNothing();
  void retypedSameValueEnablesGuardar_data();
  void retypedSameValueEnablesGuardar();
  void destroyingAFrameLeavesTheActionsAlone();
  void altaThenCancelarReturnsToTheRow_data();
  void altaThenCancelarReturnsToTheRow();
};

// The expected titles are plain column names in display order, so a column that is moved, added or
// given a caption of its own fails its case.
void BrowserPatternTest::construction_data() {
  QTest::addColumn<BrowserKind>("kind");
  QTest::addColumn<QStringList>("gridColumns");
  QTest::addColumn<QString>("gridCaption");
  QTest::newRow("Employee") << BrowserKind::Employee
                            << QStringList{"EMPNO",    "LASTNAME", "FIRSTNAME",
                                           "PHONEEXT", "HIREDATE", "SALARY"}
                            << "Empleados";
  QTest::newRow("Biolife") << BrowserKind::Biolife
                           << QStringList{"SPECIES_NO",   "CATEGORY",    "COMMON_NAME",
                                          "SPECIES_NAME", "LENGTH__CM_", "LENGTH_IN"}
                           << "Biolife";
  QTest::newRow("Animals") << BrowserKind::Animals << QStringList{"NAME", "SIZ_", "WEIGHT", "AREA"}
                           << "Animales";
}

void BrowserPatternTest::construction() {
  QFETCH(BrowserKind, kind);
  QFETCH(QStringList, gridColumns);
  QFETCH(QString, gridCaption);
  BrowserFixture fixture;
  TTableBrowser* frame = fixture.Make(kind);

  QVERIFY(frame->dsGeneral()->DataSet());
  QCOMPARE(frame->dsGeneral()->State(), DatasetState::Browse);
  QVERIFY(bool(frame->OnNCPaint));
  QCOMPARE(frame->PageControl()->currentIndex(), TTableBrowser::kGridPage);
  QCOMPARE(frame->PageControl()->tabText(0), gridCaption);
  QCOMPARE(frame->PageControl()->tabText(1), QStringLiteral("Ficha"));
  QCOMPARE(frame->panHerramientas->height(), 41);
  // The key edit must also be the first stop of the Enter walk; the other tests start from it and
  // expect to come back to it.
  QCOMPARE(frame->KeyEdit()->objectName(), FactsOf(kind).enterOrder.first());
  QCOMPARE(frame->KeyEdit()->palette().color(QPalette::Base), QColor(192, 220, 192));

  QStringList titles;
  QAbstractItemModel* model = frame->Grid()->model();
  for (int column = 0; column < model->columnCount(); ++column) {
    titles << model->headerData(column, Qt::Horizontal).toString();
  }
  QCOMPARE(titles, gridColumns);
  // Browse state: everything but Guardar and Cancelar.
  QCOMPARE(BrowserFixture::EnabledStates(),
           (States{true, true, true, false, false, true, true, true, true}));
}

void BrowserPatternTest::bindingsReachTheFramesOperations() {
  BrowserFixture fixture;
  auto* frame = fixture.Make<RecordingAnimales>();
  const QStringList expected{"Alta",    "Modificar", "Eliminar",  "Guardar", "Cancelar",
                             "Primero", "Anterior",  "Posterior", "Ultimo"};
  // Checked before the loop because the loop indexes the bindings from 0 to 8 directly.
  QCOMPARE(frame->ActionBindings().size(), 9);
  for (int index = 0; index < 9; ++index) {
    // Binding and action share one index: 0 is Alta, 3 is Guardar, 8 is Ultimo. A binding out of
    // place fails here, before its operation is run.
    QCOMPARE(frame->ActionBindings()[index].Action, AppActions()->ActionByIndex(index));
    // Emptied each time so that the comparison below proves the action reached one operation,
    // once, and no other.
    frame->calls.clear();
    // Goes to the frame directly instead of through BrowserFixture::Execute, which does nothing
    // for a disabled action: Guardar and Cancelar are disabled in browse state and would never be
    // reached.
    QVERIFY(frame->ExecuteAction(AppActions()->ActionByIndex(index)));
    QCOMPARE(frame->calls, QStringList{expected[index]});
  }
}

void BrowserPatternTest::actionStates_data() {
  QTest::addColumn<QString>("situation");
  QTest::addColumn<States>("expected");
  // Positions follow the action indexes: Alta, Modificar, Eliminar, Guardar, Cancelar, then the
  // four moves. Editing leaves just Cancelar enabled, and Guardar joins it once the record holds a
  // changed value.
  const States browse{true, true, true, false, false, true, true, true, true};
  const States editing{false, false, false, false, true, false, false, false, false};
  const States editingModified{false, false, false, true, true, false, false, false, false};
  const States none(9, false);
  QTest::newRow("browse") << "browse" << browse;
  // An empty table and the last row expect the same as plain browse: the states follow the
  // dataset's state, not its rows or position, so Eliminar and Posterior stay enabled in both.
  QTest::newRow("browse, empty table") << "empty" << browse;
  QTest::newRow("browse, last row") << "last" << browse;
  QTest::newRow("edit, nothing changed") << "edit" << editing;
  QTest::newRow("edit, a value in the record") << "edit-modified" << editingModified;
  QTest::newRow("insert, nothing changed") << "insert" << editing;
  QTest::newRow("insert, a value in the record") << "insert-modified" << editingModified;
  QTest::newRow("inactive") << "closed" << none;
}

void BrowserPatternTest::actionStates() {
  QFETCH(QString, situation);
  QFETCH(States, expected);
  BrowserFixture fixture;
  // Emptied before the frame is made, so the dataset finds no rows when it opens.
  if (situation == "empty") fixture.db().exec("delete from ANIMALS");
  auto* frame = fixture.Make<TwndAnimales>();
  Dataset* dataset = frame->dsGeneral()->DataSet();
  if (situation == "last") dataset->Last();
  // The name of the situation is matched in parts. "insert-modified" starts with "insert", so a
  // row is inserted, and ends with "modified", so AREA is then set; "edit" alone stops after
  // Edit().
  if (situation.startsWith("edit")) dataset->Edit();
  if (situation.startsWith("insert")) dataset->Insert();
  // Writes to the record itself, not to an edit on the page, so the dataset counts as modified at
  // once. It has to come after Edit or Insert.
  if (situation.endsWith("modified")) dataset->FieldByName("AREA").SetValue("Estepa");
  if (situation == "closed") dataset->Close();
  QCOMPARE(BrowserFixture::EnabledStates(), expected);
}

void BrowserPatternTest::deletionQuestion_data() {
  QTest::addColumn<BrowserKind>("kind");
  QTest::addColumn<int>("answer");  // -1: the box closed without a choice
  QTest::addColumn<bool>("deleted");
  // Three answers for each of three browsers give nine cases; only Ok deletes.
  for (BrowserKind kind : {BrowserKind::Employee, BrowserKind::Biolife, BrowserKind::Animals}) {
    const QString name = FactsOf(kind).moduleName;
    QTest::addRow("%s OK", qPrintable(name)) << kind << int(DialogButton::Ok) << true;
    QTest::addRow("%s Cancel", qPrintable(name)) << kind << int(DialogButton::Cancel) << false;
    QTest::addRow("%s closed", qPrintable(name)) << kind << -1 << false;
  }
}

void BrowserPatternTest::deletionQuestion() {
  QFETCH(BrowserKind, kind);
  QFETCH(int, answer);
  QFETCH(bool, deleted);
  BrowserFixture fixture;
  const QString count = "select count(*) from " + FactsOf(kind).table;
  // Taken before the action as the reference for the check after it, so the test doesn't depend on
  // how many sample rows the fixture inserts.
  const int before = fixture.Count(count);
  TTableBrowser* frame = fixture.Make(kind);
  // For -1 nothing is queued, which stands for the box closed without a choice. The result must
  // then be the same as for Cancel.
  if (answer >= 0) fixture.dialogs().QueueMessageAnswer(DialogButton(answer));

  // True for every answer: it tells that the action ran, not that a row was deleted.
  QVERIFY(BrowserFixture::Execute(frame, kAcEliminar));

  QCOMPARE(fixture.dialogs().messages.size(), 1);
  const MessageRequest& question = fixture.dialogs().messages.first();
  QCOMPARE(question.caption, QStringLiteral("¿Deseas eliminar el registro activo (umodulo)?"));
  QCOMPARE(question.text, QStringLiteral("Pulsa Ok para eliminar el registro activo.\r\n"
                                         "Si deseas cancelar pulsa CANCEL."));
  QCOMPARE(question.icon, DialogIcon::Warning);
  QCOMPARE(question.buttons.size(), 2);
  QCOMPARE(question.buttons[0].role, DialogButton::Ok);
  QCOMPARE(question.buttons[1].role, DialogButton::Cancel);
  // With Cancel as the default button, accepting the box without choosing keeps the record.
  QCOMPARE(question.defaultButton, DialogButton::Cancel);
  QCOMPARE(question.parent, frame->window());
  // Committed at once: another attachment sees it.
  QCOMPARE(fixture.Count(count), deleted ? before - 1 : before);
  QCOMPARE(frame->dsGeneral()->State(), DatasetState::Browse);
}

void BrowserPatternTest::enterWalksTheRecordPage_data() {
  QTest::addColumn<BrowserKind>("kind");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  for (BrowserKind kind : {BrowserKind::Employee, BrowserKind::Biolife, BrowserKind::Animals}) {
    const QString name = FactsOf(kind).moduleName;
    QTest::addRow("%s Return", qPrintable(name)) << kind << int(Qt::Key_Return) << 0;
    // Shift+Enter and Ctrl+Enter type a line break in the species' notes: Alt there.
    const Qt::KeyboardModifier held =
        kind == BrowserKind::Biolife ? Qt::AltModifier : Qt::ShiftModifier;
    // Qt reports the keypad's Enter as Key_Enter with KeypadModifier, apart from the main
    // Key_Return. These rows make sure that the walk accepts both keys, and a held modifier too.
    QTest::addRow("%s %s+keypad Enter", qPrintable(name), held == Qt::AltModifier ? "Alt" : "Shift")
        << kind << int(Qt::Key_Enter) << int(held | Qt::KeypadModifier);
  }
}

void BrowserPatternTest::enterWalksTheRecordPage() {
  QFETCH(BrowserKind, kind);
  QFETCH(int, key);
  QFETCH(int, modifiers);
  BrowserFixture fixture;
  TTableBrowser* frame = fixture.Make(kind);
  frame->PageControl()->setCurrentIndex(TTableBrowser::kRecordPage);
  // The walk is compared from its first name on, so it has to start at the key edit. The events
  // are then processed so that the page and focus changes settle before FocusName is read.
  frame->KeyEdit()->setFocus();
  QApplication::processEvents();

  const QStringList order = FactsOf(kind).enterOrder;
  QStringList walked{FocusName()};
  // The starting name is already in the list, so an order of n names takes n - 1 presses.
  // Collecting the whole path before comparing also shows where a wrong walk left the order.
  for (int step = 1; step < order.size(); ++step) {
    PressOnFocus(key, Qt::KeyboardModifiers(modifiers));
    walked << FocusName();
  }
  QCOMPARE(walked, order);
  // Nothing changed: Enter on the last control goes back to the key edit, asking nothing.
  PressOnFocus(key, Qt::KeyboardModifiers(modifiers));
  QCOMPARE(FocusName(), order.first());
  QCOMPARE(frame->dsGeneral()->State(), DatasetState::Browse);
  QVERIFY(fixture.dialogs().messages.isEmpty());
  // Another key on the last control leaves the focus there.
  frame->findChild<QWidget*>(order.last())->setFocus();
  PressOnFocus(Qt::Key_Space);
  QCOMPARE(FocusName(), order.last());
}

void BrowserPatternTest::lastFieldRule_data() {
  QTest::addColumn<BrowserKind>("kind");
  QTest::addColumn<int>("answer");
  for (BrowserKind kind : {BrowserKind::Employee, BrowserKind::Biolife, BrowserKind::Animals}) {
    const QString name = FactsOf(kind).moduleName;
    QTest::addRow("%s Yes", qPrintable(name)) << kind << int(DialogButton::Yes);
    QTest::addRow("%s Cancel", qPrintable(name)) << kind << int(DialogButton::Cancel);
  }
}

void BrowserPatternTest::lastFieldRule() {
  QFETCH(BrowserKind, kind);
  QFETCH(int, answer);
  BrowserFixture fixture;
  const BrowserFacts& facts = FactsOf(kind);
  TTableBrowser* frame = fixture.Make(kind);
  frame->PageControl()->setCurrentIndex(TTableBrowser::kRecordPage);
  QApplication::processEvents();

  // A changed value reaches the record as Enter moves the focus on.
  TypeInto(frame->findChild<QWidget*>(facts.textEdit), "Nuevo");
  // Starts wherever the text edit lies in the order and presses Enter up to the last control. Each
  // press must move the focus; the check inside ends the test if one doesn't, as the loop would
  // otherwise run for ever.
  while (FocusName() != facts.enterOrder.last()) {
    const QString before = FocusName();
    PressOnFocus(Qt::Key_Return);
    QVERIFY2(FocusName() != before, qPrintable(before));
  }
  // The question depends on this: with an unmodified record, Enter on the last control just
  // returns to the key edit, as enterWalksTheRecordPage shows.
  QVERIFY(frame->dsGeneral()->DataSet()->Modified());
  fixture.dialogs().QueueMessageAnswer(DialogButton(answer));
  PressOnFocus(Qt::Key_Return);

  QCOMPARE(fixture.dialogs().messages.size(), 1);
  const MessageRequest& question = fixture.dialogs().messages.first();
  QCOMPARE(question.caption, QStringLiteral("Warning"));
  QCOMPARE(question.text, QStringLiteral("¿Deseas grabar el registro?"));
  QCOMPARE(question.icon, DialogIcon::Warning);
  QCOMPARE(question.buttons.size(), 2);
  QCOMPARE(question.buttons[0].role, DialogButton::Yes);
  QCOMPARE(question.buttons[0].text, QStringLiteral("&Yes"));
  QCOMPARE(question.buttons[1].role, DialogButton::Cancel);
  QCOMPARE(question.buttons[1].text, QStringLiteral("Cancel"));

  // Counts the rows that hold the typed text, so 1 means the change was saved and 0 that it is
  // still only in the frame's dataset.
  const QString saved = QStringLiteral("select count(*) from %1 where %2 = 'Nuevo'")
                            .arg(facts.table, facts.textColumn);
  // Holds for both answers: once the question has been asked, the focus stays on the last control
  // instead of going back to the key edit.
  QCOMPARE(FocusName(), facts.enterOrder.last());
  QCOMPARE(frame->PageControl()->currentIndex(), TTableBrowser::kRecordPage);
  if (answer == int(DialogButton::Yes)) {
    QCOMPARE(frame->dsGeneral()->State(), DatasetState::Browse);
    QCOMPARE(fixture.Count(saved), 1);
  } else {
    // Cancel only declines to save. The edit goes on with its change kept, so Guardar and Cancelar
    // are both still open to the user.
    QCOMPARE(frame->dsGeneral()->State(), DatasetState::Edit);
    QVERIFY(BrowserFixture::Enabled(kAcGuardar));
    QVERIFY(BrowserFixture::Enabled(kAcCancelar));
    QCOMPARE(fixture.Count(saved), 0);
  }
}

// The counterpart of lastFieldRule: here the last control itself is the one changed. Its text is
// still only in the edit when Enter looks for changes, so no question comes.
void BrowserPatternTest::salaryOnlyChangedAsksNothing() {
  BrowserFixture fixture;
  auto* frame = fixture.Make<TwndEmpleados>();
  frame->pgcEmpleados->setCurrentIndex(TTableBrowser::kRecordPage);
  QApplication::processEvents();
  TypeInto(frame->fieldSALARY, "45000");
  PressOnFocus(Qt::Key_Return);
  // The value was not in the record when Enter came, so there was nothing to save yet.
  QVERIFY(fixture.dialogs().messages.isEmpty());
  QCOMPARE(FocusName(), QStringLiteral("fieldEMPNO"));
  QCOMPARE(frame->dsGeneral()->State(), DatasetState::Edit);
  // Moving the focus to fieldEMPNO is what writes 45000 to the record, after the check for
  // changes, so the record ends up modified but not saved.
  QVERIFY(frame->dsGeneral()->DataSet()->Modified());
  QCOMPARE(frame->dsGeneral()->DataSet()->FieldByName("SALARY").Value().toDouble(), 45000.0);
}

void BrowserPatternTest::retypedSameValueEnablesGuardar_data() {
  QTest::addColumn<BrowserKind>("kind");
  QTest::newRow("Biolife") << BrowserKind::Biolife;
  QTest::newRow("Animals") << BrowserKind::Animals;
}

void BrowserPatternTest::retypedSameValueEnablesGuardar() {
  QFETCH(BrowserKind, kind);
  BrowserFixture fixture;
  TTableBrowser* frame = fixture.Make(kind);
  QVERIFY(BrowserFixture::Execute(frame, kAcModificar));
  auto* edit = frame->findChild<QLineEdit*>(FactsOf(kind).numberEdit);
  const QString stored = edit->text();
  // An empty stored value would leave nothing to retype, and the record would not be touched in
  // the way this test needs.
  QVERIFY(!stored.isEmpty());
  QTest::mouseClick(edit, Qt::LeftButton);
  // Selects the whole text so that the typing replaces it; a stored "12" would otherwise become
  // longer instead of staying "12".
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, stored);
  // Typing alone doesn't enable Guardar: the text reaches the record only when the Enter below
  // moves the focus on.
  QVERIFY(!BrowserFixture::Enabled(kAcGuardar));

  PressOnFocus(Qt::Key_Return);

  // The same value, yet the record counts as modified: Guardar follows it.
  QVERIFY(frame->dsGeneral()->DataSet()->Modified());
  QVERIFY(BrowserFixture::Enabled(kAcGuardar));
  QVERIFY(BrowserFixture::Enabled(kAcCancelar));
  // The text went into the record and came back for display, and must read exactly as before.
  QCOMPARE(edit->text(), stored);
}

void BrowserPatternTest::destroyingAFrameLeavesTheActionsAlone() {
  BrowserFixture fixture;
  auto* frame = fixture.Make<TwndAnimales>();
  const States before = BrowserFixture::EnabledStates();
  // The fixture holds its frames by QPointer, which turns null when the frame is deleted here, so
  // no dangling pointer stays in its list.
  const bool ok = RunGuarded([&] { delete frame; });
  QVERIFY(ok);
  // The actions outlive the frame and keep the states they had in browse; losing the frame doesn't
  // disable them.
  QCOMPARE(BrowserFixture::EnabledStates(), before);
  QVERIFY(fixture.Errors().isEmpty());
}

// The grid's values of one row, as shown.
static QStringList GridRow(TTableBrowser* frame, int row) {
  QAbstractItemModel* model = frame->Grid()->model();
  QStringList values;
  for (int column = 0; column < model->columnCount(); ++column)
    values << model->data(model->index(row, column)).toString();
  return values;
}

void BrowserPatternTest::altaThenCancelarReturnsToTheRow_data() {
  QTest::addColumn<BrowserKind>("kind");
  QTest::addColumn<int>("stepsOn");  // Posterior presses before Añadir; -1: Ultimo
  // (The employee browser adds in the record module instead.)
  for (BrowserKind kind : {BrowserKind::Biolife, BrowserKind::Animals}) {
    const QString name = FactsOf(kind).moduleName;
    // The number is how many times Posterior is pressed, so 0 stays on the first row and 2 reaches
    // the third.
    QTest::addRow("%s first row", qPrintable(name)) << kind << 0;
    QTest::addRow("%s third row", qPrintable(name)) << kind << 2;
    QTest::addRow("%s last row", qPrintable(name)) << kind << -1;
  }
}

void BrowserPatternTest::altaThenCancelarReturnsToTheRow() {
  QFETCH(BrowserKind, kind);
  QFETCH(int, stepsOn);
  BrowserFixture fixture;
  // Three more rows in each table guarantee that two presses of Posterior have a third row to
  // reach. For n = 3 the species gets key 90030, for n = 5 key 90050.
  for (int n = 3; n <= 5; ++n) {
    fixture.db().exec(QStringLiteral("insert into BIOLIFE (SPECIES_NO, CATEGORY, COMMON_NAME) "
                                     "values (%1, 'Categoría %2', 'Especie %2')")
                          .arg(90000 + 10 * n)
                          .arg(n));
    fixture.db().exec(
        QStringLiteral("insert into ANIMALS (NAME, AREA) values ('Animal %1', 'Zona %1')").arg(n));
  }
  TTableBrowser* frame = fixture.Make(kind);
  Dataset* dataset = frame->dsGeneral()->DataSet();
  if (stepsOn < 0) QVERIFY(BrowserFixture::Execute(frame, kAcUltimo));
  // For -1 the loop body never runs, so the position stays where Ultimo left it.
  for (int step = 0; step < stepsOn; ++step) QVERIFY(BrowserFixture::Execute(frame, kAcPosterior));
  // RecNo counts from 0 and serves as the grid's row number too, which is why it can be passed to
  // GridRow.
  const int row = dataset->RecNo();
  const int rows = dataset->RowCount();
  QVERIFY(row >= 0);
  const QStringList record = GridRow(frame, row);
  // On the first row this asks for row -1; the result is not used then, as the final check
  // compares with record instead.
  const QStringList before = GridRow(frame, row - 1);

  QVERIFY(BrowserFixture::Execute(frame, kAcAlta));
  QCOMPARE(dataset->State(), DatasetState::Insert);
  // The row being inserted counts before it is saved, so Cancelar has to take it away again as
  // well as restore the position.
  QCOMPARE(dataset->RowCount(), rows + 1);
  QVERIFY(BrowserFixture::Execute(frame, kAcCancelar));

  QCOMPARE(dataset->State(), DatasetState::Browse);
  QCOMPARE(dataset->RowCount(), rows);
  // Position, grid selection and shown values are checked one by one, since the dataset could be
  // back on its row while the grid still marks or shows another.
  QCOMPARE(dataset->RecNo(), row);
  QCOMPARE(frame->Grid()->currentIndex().row(), row);
  QCOMPARE(GridRow(frame, dataset->RecNo()), record);
  // The moves go on from there: Anterior reaches the row before it.
  QVERIFY(BrowserFixture::Execute(frame, kAcAnterior));
  // From row 2 the move reaches row 1; from row 0 there is nothing before it, so it stays at 0 and
  // the same record is expected.
  QCOMPARE(dataset->RecNo(), qMax(row - 1, 0));
  QCOMPARE(GridRow(frame, dataset->RecNo()), row > 0 ? before : record);
  QVERIFY(fixture.Errors().isEmpty());
}

// The test class has Q_OBJECT inside a .cpp, so its moc output is included at the end, where the
// class is already declared.
QTEST_MAIN(BrowserPatternTest)
#include "tst_BrowserPattern.moc"
