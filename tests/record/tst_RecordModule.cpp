// The employee record module against a real database and real widgets: a dataset of the test
// stands for the employee browser's, a plain frame stands for the browser module.

#include <QApplication>
#include <QTest>

#include "data/Conexion.h"
#include "data/Schema.h"
#include "framework/ActionManager.h"
#include "framework/MainWindowAccess.h"
#include "framework/Modules.h"
#include "framework/dmActions.h"
#include "modules/DatasetParam.h"
#include "modules/uEditEmpleado.h"
#include "modules/udmEditEmpleado.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/db/TestDatabase.h"
#include "toolkit/core/Exception.h"
#include "toolkit/db/Statement.h"
#include "toolkit/db/TableDataset.h"
#include "toolkit/ui/ErrorDisplay.h"

namespace {

// Drives the employee record module through parameter conversion, opening in its modes, typing,
// saving, cancelling and refused saves. initTestCase sets up the action manager, the host widget
// and the main window callbacks once; init then builds a new database, connection, browser dataset
// and refresh counter for each data row, and cleanup takes them down again. A typical test calls
// Open, fills edits with Type and presses actions with Execute. It then checks the record frame's
// state, the enabled actions, the rows seen through the test's own connection, and where the
// browser dataset stands.
const QStringList kTransactionParams{"read_committed", "rec_version", "nowait"};

// The main window's part: a host whose focus moves on as with the Tab key.
class Host : public QWidget {
 public:
  // focusNextChild is protected in QWidget, so a subclass is needed to let the FocusNextControl
  // callback reach it.
  void FocusNext() { focusNextChild(); }
};

// Counts the re-reads of the browser's dataset.
class RefreshCounter : public DatasetObserver {
 public:
  void OnDataEvent(const DataEventArgs& args) override {
    // Other events are ignored, so a test can require a count of exactly 0 when nothing was
    // written.
    if (args.event == DataEvent::DataSetChange) ++count;
  }
  int count = 0;
};

// Wraps the mode as a quint8 rather than an int. The tests use 0 to insert, 1 to edit, 2 to delete
// and 5 to view.
QVariant Mode(quint8 mode) {
  return QVariant::fromValue<quint8>(mode);
}

}  // namespace

class RecordModuleTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void cleanupTestCase();

  void parameters_data();
  void parameters();
  void numberThatIsNoNumber_data();
  void numberThatIsNoNumber();
  void datasetThatIsNoDataset_data();
  void datasetThatIsNoDataset();
  void datasetGoneArrivesAsNone();
  void addWhileBrowserOnAnotherEmployee_data();
  void addWhileBrowserOnAnotherEmployee();
  void changedNumberFoundByOldOne();
  void cancelDuringInsertWritesNothing();
  void deleteModeCommitsAndRefreshes();
  void viewModeStartsEditOnTyping();
  void enterMovesOnThroughEveryEdit();
  void reopeningDiscardsUnsavedEdits();
  void emptyBrowser_data();
  void emptyBrowser();
  void refusedPostKeepsTypedValues_data();
  void refusedPostKeepsTypedValues();

 private:
  TwndFichaEmpleados* Open(const QVariant& empNo, quint8 mode);
  TwndFichaEmpleados* Frame() const;
  DBEdit* Edit(const QString& name) const;
  void Type(const QString& field, const QString& text, bool enter = true);
  void Execute(int actionIndex);
  bool Enabled(int actionIndex) const {
    return AppActions()->ActionByIndex(actionIndex)->isEnabled();
  }
  QString ActiveModuleName() const {
    return ModuleInfoManager().ActiveModule() ? ModuleInfoManager().ActiveModule()->Name
                                              : QString();
  }
  // Counts through the test's own connection, so rows the record module has not committed are not
  // included.
  int Employees() { return db_->scalar("select count(*) from EMPLOYEE").toInt(); }
  QVariant BrowserEmpNo() const { return browser_->FieldByName("EMPNO").Value(); }

  // The manager and the host last for the whole run: qApp owns the manager, and cleanupTestCase
  // deletes the host. The unique_ptr members below are made anew by init.
  TActionManager* manager_ = nullptr;
  Host* host_ = nullptr;
  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<TdmConexion> conexion_;
  std::unique_ptr<Transaction> browserTransaction_;
  std::unique_ptr<TableDataset> browser_;
  std::unique_ptr<RefreshCounter> refreshes_;
  std::unique_ptr<ScriptedDialogs> dialogs_;
};

void RecordModuleTest::initTestCase() {
  manager_ = new TActionManager(qApp);
  manager_->CreateStockActions();
  AppActions()->SetActionManager(manager_);
  // A plain custom frame is registered under the browser's name, so the tests have a module to
  // return to without building the real browser.
  ModuleInfoManager().RegisterModule("Employee", FrameClassOf<TfrmCustomModule>("TfrmCustomModule"),
                                     nullptr, 2);
  host_ = new Host;
  host_->resize(500, 400);
  host_->show();
  host_->activateWindow();
  // Keyboard focus needs an active window; without this wait the hasFocus checks and the Enter
  // handling would depend on timing.
  QVERIFY(QTest::qWaitForWindowActive(host_));
  frmMainAccess().OpenModule = [this](const QString& name) {
    ModuleInfoManager().ShowModule(name, host_);
  };
  frmMainAccess().OpenModuleWithParams = [this](const QString& name, const TModuleParams& params) {
    ModuleInfoManager().ShowModuleWithParams(name, host_, params);
  };
  frmMainAccess().FocusNextControl = [this] { host_->FocusNext(); };
}

void RecordModuleTest::init() {
  db_ = std::make_unique<TestDatabase>();
  CreateSchema(db_->database(), db_->transaction());
  db_->exec(
      "insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME, PHONEEXT, HIREDATE, SALARY) "
      "values (2, 'Urquiza', 'Leandro', '201', '1989-03-14', 41200)");
  db_->exec(
      "insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME, PHONEEXT, HIREDATE, SALARY) "
      "values (4, 'Salcedo', 'Maite', '214', '1990-06-01', 38750)");
  db_->exec(
      "insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME, PHONEEXT, HIREDATE, SALARY) "
      "values (5, 'Barrenechea', 'Íñigo', '233', '1990-11-19', 52300)");

  conexion_ = std::make_unique<TdmConexion>();
  SetDmConexionInstance(conexion_.get());
  // An empty handler means nothing runs before the connection opens that could replace the
  // database path set next.
  conexion_->ibConexion->BeforeConnect = [](Database&) {};
  conexion_->ibConexion->SetDatabaseName(db_->path());

  browserTransaction_ = std::make_unique<Transaction>();
  browserTransaction_->SetDefaultDatabase(conexion_->ibConexion);
  browserTransaction_->SetParams(kTransactionParams);
  browser_ = std::make_unique<TableDataset>();
  browser_->SetDatabase(conexion_->ibConexion);
  browser_->SetTransaction(browserTransaction_.get());
  browser_->SetTableName("EMPLOYEE");
  browser_->Open();
  // The browser starts on employee 2, which many tests later expect to find it on again.
  QVERIFY(browser_->Locate("EMPNO", 2));
  refreshes_ = std::make_unique<RefreshCounter>();
  // Attached after Open and Locate, so that the events of this setup are not counted and each test
  // starts from 0.
  browser_->AddObserver(refreshes_.get());
  dialogs_ = std::make_unique<ScriptedDialogs>();
  // Makes the browser module active, the starting point to which Cancel and the back button are
  // expected to return.
  ModuleInfoManager().ShowModule("Employee", host_);
}

void RecordModuleTest::cleanup() {
  // The record frame goes first: a refused value a test leaves in it would refuse the switch.
  ModuleInfoManager().FindModule("Ficha_empleado")->FreeFrame();
  ModuleInfoManager().ShowModule("Employee", host_);
  dialogs_.reset();
  // The dataset holds a plain pointer to the counter, so it is detached while both still exist.
  // Dataset, transaction and connection then go in that order, each before the one it uses.
  browser_->RemoveObserver(refreshes_.get());
  browser_.reset();
  browserTransaction_.reset();
  conexion_->ibConexion->Close();
  // The shared pointer is cleared before its object is destroyed, so that it does not dangle until
  // the next init.
  SetDmConexionInstance(nullptr);
  conexion_.reset();
  db_.reset();
}

void RecordModuleTest::cleanupTestCase() {
  // The callbacks capture this and use host_, so they are dropped first. The modules are freed
  // next, while the host their frames were shown in still exists.
  frmMainAccess() = MainWindowAccess{};
  FreeModuleInfoManager();
  delete host_;
}

// Opens the record the way the browser does, through the main window callback, with number, mode
// and dataset in that order. The result is the frame now held by the module, or null if it has
// none.
TwndFichaEmpleados* RecordModuleTest::Open(const QVariant& empNo, quint8 mode) {
  frmMainAccess().OpenModuleWithParams("Ficha_Empleado",
                                       {empNo, Mode(mode), DatasetParam(browser_.get())});
  return Frame();
}

TwndFichaEmpleados* RecordModuleTest::Frame() const {
  // The module is opened as Ficha_Empleado and looked up as Ficha_empleado; both must reach the
  // same module, so the tests rely on names matching regardless of case.
  TModuleInfo* module = ModuleInfoManager().FindModule("Ficha_empleado");
  return module ? qobject_cast<TwndFichaEmpleados*>(module->Frame()) : nullptr;
}

DBEdit* RecordModuleTest::Edit(const QString& name) const {
  return Frame()->findChild<DBEdit*>(name);
}

// As the user does it: focus, replace the text, and Enter to move on (which writes the value).
void RecordModuleTest::Type(const QString& field, const QString& text, bool enter) {
  DBEdit* edit = Edit(field);
  // A failed check here returns from Type alone; the calling test is marked as failed but runs on.
  QVERIFY(edit);
  edit->setFocus();
  QTRY_VERIFY(edit->hasFocus());
  edit->selectAll();
  // Sending an empty string would press no key and leave the selected text in place, so clearing
  // an edit takes a Delete.
  if (text.isEmpty()) {
    QTest::keyClick(edit, Qt::Key_Delete);
  } else {
    QTest::keyClicks(edit, text);
  }
  // Without Enter the text stays in the edit and has not been written to the field, which the view
  // mode and refused save tests depend on.
  if (enter) QTest::keyClick(edit, Qt::Key_Return);
}

// Through the action manager, as a click on the action bar (errors go to the error box).
void RecordModuleTest::Execute(int actionIndex) {
  manager_->Execute(AppActions()->ActionByIndex(actionIndex));
}

void RecordModuleTest::parameters_data() {
  // Rows are built before init creates browser_, so a row can't hold the dataset itself. It names
  // the kind of carrier, and the test appends the matching parameter: 1 for the guarded pointer, 2
  // for the plain one.
  enum Carrier { kNone, kGuarded, kPointer };
  QTest::addColumn<TModuleParams>("params");
  QTest::addColumn<int>("carrier");
  QTest::addColumn<QVariant>("empNo");
  QTest::addColumn<int>("mode");
  // With no mode among the parameters, the converted mode is expected to be 255, which is none of
  // the modes the tests open a record with.
  QTest::newRow("empty array") << TModuleParams{} << int(kNone) << QVariant() << 255;
  QTest::newRow("number only") << TModuleParams{7} << int(kNone) << QVariant(7) << 255;
  QTest::newRow("number and mode") << TModuleParams{7, Mode(1)} << int(kNone) << QVariant(7) << 1;
  QTest::newRow("null number") << TModuleParams{QVariant(), Mode(0)} << int(kNone) << QVariant()
                               << 0;
  // 257 is 256 + 1, so keeping the low byte gives mode 1.
  QTest::newRow("mode low byte") << TModuleParams{7, 257} << int(kNone) << QVariant(7) << 1;
  QTest::newRow("dataset as guarded pointer")
      << TModuleParams{7, Mode(0)} << int(kGuarded) << QVariant(7) << 0;
  QTest::newRow("dataset as pointer")
      << TModuleParams{7, Mode(0)} << int(kPointer) << QVariant(7) << 0;
}

void RecordModuleTest::parameters() {
  QFETCH(TModuleParams, params);
  QFETCH(int, carrier);
  QFETCH(QVariant, empNo);
  QFETCH(int, mode);
  Dataset* dataset = browser_.get();
  if (carrier == 1) params << DatasetParam(dataset);
  if (carrier == 2) params << QVariant::fromValue(dataset);
  const TFichaEmpleadoParams converted = ConvertFichaEmpleadoParams(params);
  QCOMPARE(converted.EmpNo.has_value(), empNo.isValid());
  // The comparison above has already returned if the number is missing, so the optional holds a
  // value when it is dereferenced.
  if (empNo.isValid()) QCOMPARE(*converted.EmpNo, empNo.toInt());
  QCOMPARE(int(converted.Mode), mode);
  QCOMPARE(converted.SourceDataSet, carrier != 0 ? dataset : nullptr);
}

void RecordModuleTest::numberThatIsNoNumber_data() {
  QTest::addColumn<QVariant>("number");
  QTest::newRow("text") << QVariant("doce");
  QTest::newRow("grouped text") << QVariant("1.000");
  // 4294967298 is 2^32 + 2. Cut to 32 bits it would become 2, a real employee, so a silent
  // conversion would open the wrong record.
  QTest::newRow("64-bit, low half 2") << QVariant(qlonglong(4294967298LL));
  // The 32-bit range ends at 2147483647 and begins at -2147483648; this row and the next lie one
  // step outside at either end.
  QTest::newRow("one past the 32-bit range") << QVariant(qlonglong(2147483648LL));
  QTest::newRow("below the 32-bit range") << QVariant(qlonglong(-2147483649LL));
  QTest::newRow("unsigned 64-bit") << QVariant(qulonglong(18446744073709551615ULL));
  // Must be refused rather than rounded or truncated to a neighbouring employee number.
  QTest::newRow("fraction") << QVariant(2.5);
}

void RecordModuleTest::numberThatIsNoNumber() {
  QFETCH(QVariant, number);
  QVERIFY_THROWS_EXCEPTION(Exception, ConvertFichaEmpleadoParams({number, Mode(1)}));
  // Opened from the browser, such a number opens no employee at all.
  QVERIFY(!RunGuarded([&] { Open(number, 1); }));
  // No frame may be left behind, so the parameters have to be converted before the module creates
  // one.
  QVERIFY(!ModuleInfoManager().FindModule("Ficha_empleado")->Frame());
}

// Whatever else arrives where the dataset belongs is refused, never taken for an address.
void RecordModuleTest::datasetThatIsNoDataset_data() {
  QTest::addColumn<QVariant>("carrier");
  // Stands for the browser's address, which only exists once the test runs.
  QTest::newRow("address in an integer") << QVariant::fromValue<qintptr>(0);
  QTest::newRow("small integer") << QVariant(12);
  QTest::newRow("text") << QVariant("tblEmpleados");
  // manager_ can be used in a data function because initTestCase has already run; the per-test
  // members do not exist yet.
  QTest::newRow("object that is no dataset") << QVariant::fromValue<QObject*>(manager_);
}

void RecordModuleTest::datasetThatIsNoDataset() {
  QFETCH(QVariant, carrier);
  // Picks out the address row by its type and puts the live address in place of the 0. The row
  // holding 12 is an int, which on 64-bit platforms is a different type from qintptr.
  if (carrier.metaType() == QMetaType::fromType<qintptr>()) {
    carrier = QVariant::fromValue(reinterpret_cast<qintptr>(static_cast<Dataset*>(browser_.get())));
  }
  const QString expected = "El parámetro recibido no es un conjunto de datos";
  try {
    ConvertFichaEmpleadoParams({2, Mode(1), carrier});
    QFAIL("accepted");
  } catch (const Exception& error) {
    QCOMPARE(error.message(), expected);
  }
  // Opening the module the browser's way stops with the same error, before any row is read.
  try {
    frmMainAccess().OpenModuleWithParams("Ficha_Empleado", {2, Mode(1), carrier});
    QFAIL("opened");
  } catch (const Exception& error) {
    QCOMPARE(error.message(), expected);
  }
  // The refused opening must also leave the browser as the active module, with no half-opened
  // record in front of it.
  QCOMPARE(ActiveModuleName(), QString("Employee"));
}

// Converts the same carrier twice, before and after its dataset is destroyed. The guarded pointer
// notices the destruction, so the second result is null and not a dangling address.
void RecordModuleTest::datasetGoneArrivesAsNone() {
  auto gone = std::make_unique<TableDataset>();
  const QVariant carrier = DatasetParam(gone.get());
  QCOMPARE(ConvertFichaEmpleadoParams({2, Mode(1), carrier}).SourceDataSet, gone.get());
  gone.reset();
  QCOMPARE(ConvertFichaEmpleadoParams({2, Mode(1), carrier}).SourceDataSet, nullptr);
}

void RecordModuleTest::addWhileBrowserOnAnotherEmployee_data() {
  QTest::addColumn<bool>("pointerCarrier");
  QTest::newRow("dataset as guarded pointer") << false;
  QTest::newRow("dataset as pointer") << true;
}

// Adds employee 9 while the browser stands on 2, passing 2 as the number. After the save the
// browser must be back on 2, the number it was opened with, while the record page stays on 9. Both
// carriers of the dataset must behave alike.
void RecordModuleTest::addWhileBrowserOnAnotherEmployee() {
  QFETCH(bool, pointerCarrier);
  const QVariant carrier = pointerCarrier
                               ? QVariant::fromValue(static_cast<Dataset*>(browser_.get()))
                               : DatasetParam(browser_.get());
  frmMainAccess().OpenModuleWithParams("Ficha_Empleado", {2, Mode(0), carrier});
  QVERIFY(Frame());
  QCOMPARE(ActiveModuleName(), QString("Ficha_empleado"));
  QCOMPARE(Frame()->dsGeneral()->State(), DatasetState::Insert);
  QVERIFY(!Enabled(kAcGuardar));
  QVERIFY(Enabled(kAcCancelar));
  // Only Save and Cancel stand on the action bar.
  for (int i = 0; i < AppActions()->ActionCount(); ++i) {
    QCOMPARE(AppActions()->ActionByIndex(i)->isVisible(), i == kAcGuardar || i == kAcCancelar);
  }

  Type("fieldEMPNO", "9");
  Type("fieldFIRSTNAME", "Nicasio");
  Type("fieldLASTNAME", "Berrocal");
  // Day comes first: 02/05/2007 is expected back as 2 May 2007.
  Type("fieldHIREDATE", "02/05/2007");
  Type("fieldPHONEEXT", "450");
  // The decimal separator is a comma, so this text is expected to be stored as 31500.5.
  Type("fieldSALARY", "31500,5");
  QVERIFY(Enabled(kAcGuardar));
  Execute(kAcGuardar);
  QVERIFY2(dialogs_->messages.isEmpty(), qPrintable(dialogs_->messages.value(0).text));

  // Committed: another attachment sees it.
  const auto rows = db_->rows(
      "select LASTNAME, FIRSTNAME, PHONEEXT, SALARY, HIREDATE "
      "from EMPLOYEE where EMPNO = 9");
  QCOMPARE(rows.size(), 1);
  QCOMPARE(rows[0][0].toString(), QString("Berrocal"));
  QCOMPARE(rows[0][1].toString(), QString("Nicasio"));
  QCOMPARE(rows[0][2].toString(), QString("450"));
  QCOMPARE(rows[0][3].toDouble(), 31500.5);
  QCOMPARE(rows[0][4].toDateTime().date(), QDate(2007, 5, 2));

  // The browser was re-read and is back on the employee it showed.
  QVERIFY(refreshes_->count > 0);
  QCOMPARE(BrowserEmpNo().toInt(), 2);
  // The record stays on the saved row, with nothing left to save or cancel.
  QCOMPARE(ActiveModuleName(), QString("Ficha_empleado"));
  QCOMPARE(Frame()->dsGeneral()->State(), DatasetState::Browse);
  QCOMPARE(Edit("fieldEMPNO")->text(), QString("9"));
  QVERIFY(!Enabled(kAcGuardar));
  QVERIFY(!Enabled(kAcCancelar));
  QVERIFY(browser_->Locate("EMPNO", 9));
}

// Changes the key itself, from 2 to 12. The update has to find the row by its old number, and the
// count staying at 3 shows that the row was changed rather than a second one inserted.
void RecordModuleTest::changedNumberFoundByOldOne() {
  Open(2, 1);
  QCOMPARE(Frame()->dsGeneral()->State(), DatasetState::Edit);
  QCOMPARE(Edit("fieldLASTNAME")->text(), QString("Urquiza"));
  Type("fieldEMPNO", "12");
  Execute(kAcGuardar);
  QVERIFY2(dialogs_->messages.isEmpty(), qPrintable(dialogs_->messages.value(0).text));

  QCOMPARE(db_->scalar("select count(*) from EMPLOYEE where EMPNO = 2").toInt(), 0);
  QCOMPARE(db_->scalar("select LASTNAME from EMPLOYEE where EMPNO = 12").toString(),
           QString("Urquiza"));
  QCOMPARE(Employees(), 3);
  // The browser's locate for 2 found nothing: it stays where its refresh left it.
  QVERIFY(refreshes_->count > 0);
  QVERIFY(BrowserEmpNo().toInt() != 2);
  QVERIFY(browser_->Locate("EMPNO", 12));
}

void RecordModuleTest::cancelDuringInsertWritesNothing() {
  Open(4, 0);
  Type("fieldEMPNO", "9");
  Type("fieldLASTNAME", "Fantasma");
  QVERIFY(Enabled(kAcGuardar));
  Execute(kAcCancelar);
  QVERIFY(dialogs_->messages.isEmpty());
  // Cancel leaves the record page for the browser, whereas a successful save stays on the record.
  QCOMPARE(ActiveModuleName(), QString("Employee"));
  QCOMPARE(Frame()->dsGeneral()->State(), DatasetState::Browse);
  QCOMPARE(Employees(), 3);
  // Nothing was written, so the browser must not be re-read either.
  QCOMPARE(refreshes_->count, 0);
  QCOMPARE(BrowserEmpNo().toInt(), 2);
}

void RecordModuleTest::deleteModeCommitsAndRefreshes() {
  // Opening in mode 2 deletes at once: no action is executed and no question asked, yet the row is
  // already gone for the test's own connection when Open returns.
  Open(5, 2);
  QVERIFY(dialogs_->messages.isEmpty());
  QCOMPARE(db_->scalar("select count(*) from EMPLOYEE where EMPNO = 5").toInt(), 0);
  QVERIFY(refreshes_->count > 0);
  QCOMPARE(BrowserEmpNo().toInt(), 2);
  QVERIFY(!browser_->Locate("EMPNO", 5));
  // The record's own dataset is left with no row, since the employee it was opened for no longer
  // exists.
  QVERIFY(Frame()->DataModule()->tblEmpleado()->IsEmpty());
}

// Follows the two stages of an edit. The first keystroke moves the dataset from Browse to Edit,
// which enables Cancel; Save follows when Enter writes the text to the field.
void RecordModuleTest::viewModeStartsEditOnTyping() {
  Open(5, 5);
  QCOMPARE(Frame()->dsGeneral()->State(), DatasetState::Browse);
  QCOMPARE(Edit("fieldFIRSTNAME")->text(), QString("Íñigo"));
  QVERIFY(!Enabled(kAcGuardar));
  QVERIFY(!Enabled(kAcCancelar));

  Type("fieldLASTNAME", "Barrenetxea", false);
  QCOMPARE(Frame()->dsGeneral()->State(), DatasetState::Edit);
  QVERIFY(Enabled(kAcCancelar));
  QVERIFY(!Enabled(kAcGuardar));  // the value has not reached the record yet
  QTest::keyClick(Edit("fieldLASTNAME"), Qt::Key_Return);
  QVERIFY(Enabled(kAcGuardar));
  // Shows that Enter also moved the focus on, from the last name to the hire date.
  QVERIFY(Edit("fieldHIREDATE")->hasFocus());
  Execute(kAcGuardar);
  QVERIFY(dialogs_->messages.isEmpty());
  QCOMPARE(db_->scalar("select LASTNAME from EMPLOYEE where EMPNO = 5").toString(),
           QString("Barrenetxea"));
  QCOMPARE(BrowserEmpNo().toInt(), 5);  // located on the edited employee
}

void RecordModuleTest::enterMovesOnThroughEveryEdit() {
  Open(4, 1);
  const QStringList order{"fieldEMPNO",    "fieldFIRSTNAME", "fieldLASTNAME",
                          "fieldHIREDATE", "fieldPHONEEXT",  "fieldSALARY"};
  Edit(order[0])->setFocus();
  QTRY_VERIFY(Edit(order[0])->hasFocus());
  // Sends Enter to whichever edit has the focus and expects the next name in the list, so a wrong
  // tab order fails at the first pair out of place.
  for (int i = 1; i < order.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), Edit(order[i]));
  }
  // The last edit behaves like the others: the focus moves on, nothing is asked.
  Type("fieldSALARY", "40000");
  QVERIFY(!Edit("fieldSALARY")->hasFocus());
  QVERIFY(dialogs_->messages.isEmpty());
  QCOMPARE(Frame()->dsGeneral()->State(), DatasetState::Edit);
  QVERIFY(Enabled(kAcGuardar));
  // The button never takes the focus.
  QCOMPARE(Frame()->spbVolver->focusPolicy(), Qt::NoFocus);
}

void RecordModuleTest::reopeningDiscardsUnsavedEdits() {
  Open(4, 1);
  Type("fieldLASTNAME", "Cambiado");
  QVERIFY(Enabled(kAcGuardar));
  // Leaving by the button asks nothing and saves nothing; the unsaved name is dropped when the
  // record is opened again.
  QTest::mouseClick(Frame()->spbVolver, Qt::LeftButton);
  QCOMPARE(ActiveModuleName(), QString("Employee"));

  Open(4, 1);
  QCOMPARE(Edit("fieldLASTNAME")->text(), QString("Salcedo"));
  QVERIFY(!Enabled(kAcGuardar));
  // The reopened record is in Edit again, so it is cancelled before the stored row is checked.
  Execute(kAcCancelar);
  QCOMPARE(db_->scalar("select LASTNAME from EMPLOYEE where EMPNO = 4").toString(),
           QString("Salcedo"));
  QCOMPARE(refreshes_->count, 0);
}

void RecordModuleTest::emptyBrowser_data() {
  QTest::addColumn<int>("mode");
  // Insert is the one mode that needs no existing row. The others find nothing to edit, delete or
  // show, and stay in Browse without an error.
  QTest::addColumn<int>("state");
  QTest::newRow("add") << 0 << int(DatasetState::Insert);
  QTest::newRow("modify") << 1 << int(DatasetState::Browse);
  QTest::newRow("delete") << 2 << int(DatasetState::Browse);
  QTest::newRow("view") << 5 << int(DatasetState::Browse);
}

void RecordModuleTest::emptyBrowser() {
  QFETCH(int, mode);
  QFETCH(int, state);
  db_->exec("delete from EMPLOYEE");
  browser_->Refresh();
  QVERIFY(browser_->IsEmpty());
  // The Refresh above was counted as well; starting again from 0 leaves just what the record
  // module causes.
  refreshes_->count = 0;

  // The number comes from a browser with no current row, as when the user opens the record from an
  // empty list.
  Open(BrowserEmpNo(), quint8(mode));
  QVERIFY2(dialogs_->messages.isEmpty(), qPrintable(dialogs_->messages.value(0).text));
  QVERIFY(Frame());
  QCOMPARE(ActiveModuleName(), QString("Ficha_empleado"));
  QCOMPARE(int(Frame()->dsGeneral()->State()), state);
  QCOMPARE(Edit("fieldEMPNO")->text(), QString());
  if (mode != 0) return;

  Type("fieldEMPNO", "30");
  Type("fieldLASTNAME", "Primero");
  Execute(kAcGuardar);
  QVERIFY(dialogs_->messages.isEmpty());
  QCOMPARE(Employees(), 1);
  QVERIFY(refreshes_->count > 0);
  // The new row is the only one in the table, so the re-read browser has to stand on it.
  QCOMPARE(BrowserEmpNo().toInt(), 30);
}

void RecordModuleTest::refusedPostKeepsTypedValues_data() {
  QTest::addColumn<int>("empNo");
  QTest::addColumn<int>("mode");
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("lockedElsewhere");
  QTest::addColumn<QString>("mentions");
  // An empty last column means that any non-empty message will do; otherwise the message must
  // contain that field name.
  QTest::newRow("duplicate number") << 2 << 0 << "fieldEMPNO"
                                    << "4" << false << "";
  QTest::newRow("salary not a number") << 4 << 1 << "fieldSALARY"
                                       << "mucho" << false << "SALARY";
  // February has no 31st, so the text has the shape of a date but is not one.
  QTest::newRow("date not a date") << 4 << 1 << "fieldHIREDATE"
                                   << "31/02/2020" << false << "HIREDATE";
  QTest::newRow("lock conflict") << 4 << 1 << "fieldPHONEEXT"
                                 << "999" << true << "";
}

void RecordModuleTest::refusedPostKeepsTypedValues() {
  QFETCH(int, empNo);
  QFETCH(int, mode);
  QFETCH(QString, field);
  QFETCH(QString, text);
  QFETCH(bool, lockedElsewhere);
  QFETCH(QString, mentions);

  // Another desktop holds an uncommitted change of employee 4.
  Database other;
  Transaction otherTransaction;
  if (lockedElsewhere) {
    other.SetDatabaseName(db_->path());
    other.Open();
    otherTransaction.SetDefaultDatabase(&other);
    otherTransaction.SetParams(kTransactionParams);
    otherTransaction.StartTransaction();
    Statement::ExecuteImmediate(other, otherTransaction,
                                "update EMPLOYEE set PHONEEXT = '777' where EMPNO = 4");
  }

  Open(empNo, quint8(mode));
  // Insert for the duplicate number, Edit for the other rows. The refused save must leave the
  // dataset in this same state, so that the user can correct the value and try again.
  const DatasetState state = Frame()->dsGeneral()->State();
  Type("fieldFIRSTNAME", "Otro");
  // The refused value is the one still in its edit when Save is clicked.
  Type(field, text, false);
  Execute(kAcGuardar);

  QCOMPARE(dialogs_->messages.size(), 1);
  const QString message = dialogs_->messages[0].text;
  QVERIFY(!message.isEmpty());
  if (!mentions.isEmpty()) QVERIFY2(message.contains(mentions), qPrintable(message));
  QCOMPARE(Frame()->dsGeneral()->State(), state);
  QCOMPARE(Edit(field)->text(), text);
  QCOMPARE(Edit("fieldFIRSTNAME")->text(), QString("Otro"));
  QCOMPARE(ActiveModuleName(), QString("Ficha_empleado"));
  QCOMPARE(refreshes_->count, 0);
  QCOMPARE(Employees(), 3);
  // Employee 4 must be untouched in all four cases: neither the typed first name nor the insert
  // with its number may reach the stored row.
  QCOMPARE(db_->scalar("select FIRSTNAME from EMPLOYEE where EMPNO = 4").toString(),
           QString("Maite"));

  if (lockedElsewhere) {
    // Once the other desktop lets go, the same values save.
    otherTransaction.Rollback();
    other.Close();
    Execute(kAcGuardar);
    // Still the one message from the refused save, so the second attempt succeeded without
    // retyping. The stored 999 replaces neither a lost edit nor the rolled back 777, but the
    // original 214.
    QCOMPARE(dialogs_->messages.size(), 1);
    QCOMPARE(db_->scalar("select PHONEEXT from EMPLOYEE where EMPNO = 4").toString(),
             QString("999"));
  }
}

QTEST_MAIN(RecordModuleTest)
#include "tst_RecordModule.moc"
