/*
 * Gives the table browser tests a window, a database and scripted dialogs to run against.
 * InstallOnce sets up what the whole process shares: the action manager, the host window and the
 * main window hooks, which lead to the module registry. Each fixture then builds its own test
 * database and a connection module that points at the same database path. Make builds a browser of
 * the wanted kind, and Place puts it in the host. InstallOnce has to run before a browser is
 * placed, and the fixture deletes its browsers before it closes the connection.
 */
#include "tests/modules/BrowserFixture.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>

#include "data/Schema.h"
#include "framework/MainWindowAccess.h"
#include "framework/Modules.h"
#include "framework/dmActions.h"
#include "modules/uAnimales.h"
#include "modules/uBiolife.h"
#include "modules/uEmpleados.h"

namespace {

// Shared by all fixtures of the process. It stays null until InstallOnce has run, and a value here
// is also the sign that the set-up was done.
Host* theHost = nullptr;

}  // namespace

// The facts are local statics, built on the first call and kept until the program ends, so callers
// may hold the reference. The values are matched to the members of BrowserFacts by position, so a
// change of order there has to be repeated in all three lists.
const BrowserFacts& FactsOf(BrowserKind kind) {
  static const BrowserFacts employee{
      "Employee",
      "EMPLOYEE",
      {"fieldEMPNO", "fieldFIRSTNAME", "fieldLASTNAME", "fieldHIREDATE", "fieldPHONEEXT",
       "fieldSALARY"},
      "fieldFIRSTNAME",
      "FIRSTNAME",
      "77",
      "fieldSALARY",
  };
  // Some control names are spelled differently from their columns: fieldSPECIESNAME and
  // fieldLENGTH_CM_ stand beside SPECIES_NAME and LENGTH__CM_ in the inserts below. One cannot be
  // derived from the other.
  static const BrowserFacts biolife{
      "Biolife",
      "BIOLIFE",
      {"fieldSPECIES_NO", "fieldCATEGORY", "fieldCOMMON_NAME", "fieldSPECIESNAME",
       "fieldLENGTH_CM_", "fieldLENGTH_IN", "fieldNOTES", "fieldGRAPHIC"},
      "fieldCATEGORY",
      "CATEGORY",
      "90077",
      "fieldLENGTH_CM_",
  };
  static const BrowserFacts animals{
      "Animals",   "ANIMALS", {"fieldNAME", "fieldSIZ_", "fieldWEIGHT", "fieldAREA", "fieldBMP"},
      "fieldAREA", "AREA",    "Okapi",
      "fieldSIZ_",
  };
  switch (kind) {
    case BrowserKind::Employee:
      return employee;
    case BrowserKind::Biolife:
      return biolife;
    case BrowserKind::Animals:
      // Leaving the switch leads to the return below it, so the function has a result on all paths
      // without a default label that would hide a newly added kind from compiler warnings.
      break;
  }
  return animals;
}

void BrowserFixture::InstallOnce() {
  if (theHost) return;
  // The application object owns the manager, so it outlives the single fixtures.
  auto* manager = new TActionManager(qApp);
  manager->CreateStockActions();
  AppActions()->SetActionManager(manager);
  theHost = new Host;
  auto* layout = new QVBoxLayout(theHost);
  layout->setContentsMargins(0, 0, 0, 0);
  theHost->resize(640, 480);
  theHost->show();
  theHost->activateWindow();
  // Key presses and focus checks need an active window, as QApplication::focusWidget() gives null
  // while no window of the program is active.
  QVERIFY(QTest::qWaitForWindowActive(theHost));
  // The hooks take the place of the main window: opening a module goes to the real registry, with
  // the test host as the parent of the frame.
  frmMainAccess().OpenModule = [](const QString& name) {
    ModuleInfoManager().ShowModule(name, theHost);
  };
  frmMainAccess().OpenModuleWithParams = [](const QString& name, const TModuleParams& params) {
    ModuleInfoManager().ShowModuleWithParams(name, theHost, params);
  };
  frmMainAccess().FocusNextControl = [] { theHost->FocusNext(); };
}

Host* BrowserFixture::host() {
  return theHost;
}

BrowserFixture::BrowserFixture(bool schema, bool rows)
    : dialogs_(std::make_unique<ScriptedDialogs>()), db_(std::make_unique<TestDatabase>()) {
  if (schema) CreateSchema(db_->database(), db_->transaction());
  // Rows need the tables, so asking for rows without the schema gives an empty database.
  if (schema && rows) {
    db_->exec(
        "insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME, PHONEEXT, HIREDATE, SALARY) "
        "values (2, 'Arrieta', 'Julen', '201', '1991-02-11', 40100)");
    db_->exec(
        "insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME, PHONEEXT, HIREDATE, SALARY) "
        "values (4, 'Berasategui', 'Nerea', '214', '1993-07-01', 38900)");
    db_->exec(
        "insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME, PHONEEXT, HIREDATE, SALARY) "
        "values (5, 'Oyarzabal', 'Ander', '233', '1995-10-20', 52000)");
    db_->exec(
        QStringLiteral("insert into BIOLIFE (SPECIES_NO, CATEGORY, COMMON_NAME, SPECIES_NAME, "
                       "LENGTH__CM_, LENGTH_IN, NOTES, GRAPHIC) values (90010, 'Mero', "
                       "'Mero pintado', 'Epinephelus pictus', 60, 23.6, 'Vive entre rocas.', %1)")
            .arg(PictureLiteral(Qt::darkCyan)));
    // No picture is given for this row, so its GRAPHIC is null, while the row before has one. The
    // animals below follow the same pattern with BMP.
    db_->exec(
        "insert into BIOLIFE (SPECIES_NO, CATEGORY, COMMON_NAME, SPECIES_NAME, LENGTH__CM_, "
        "LENGTH_IN, NOTES) values (90020, 'Raya', 'Raya moteada', 'Raja maculosa', 80, 31.5, "
        "'Fondos de arena.')");
    db_->exec(QStringLiteral("insert into ANIMALS (NAME, SIZ_, WEIGHT, AREA, BMP) values "
                             "('Cebra', 6, 300, 'Sabana', %1)")
                  .arg(PictureLiteral(Qt::darkYellow)));
    db_->exec("insert into ANIMALS (NAME, SIZ_, WEIGHT, AREA) values ('Nutria', 1, 9, 'Riberas')");
  }
  conexion_ = std::make_unique<TdmConexion>();
  SetDmConexionInstance(conexion_.get());
  // An empty handler replaces whatever ran before connecting, so the database name set next is the
  // one used.
  conexion_->ibConexion->BeforeConnect = [](Database&) {};
  conexion_->ibConexion->SetDatabaseName(db_->path());
}

BrowserFixture::~BrowserFixture() {
  // Browsers work on the connection, so they go first. A browser that a test has already deleted
  // reads as null through its QPointer, and deleting null does nothing.
  for (const QPointer<TTableBrowser>& frame : std::as_const(frames_)) delete frame.data();
  frames_.clear();
  if (conexion_->ibConexion->Connected()) conexion_->ibConexion->Close();
  // The global instance is cleared before the object it points at is destroyed.
  SetDmConexionInstance(nullptr);
  conexion_.reset();
  db_.reset();
}

TTableBrowser* BrowserFixture::Make(BrowserKind kind) {
  switch (kind) {
    case BrowserKind::Employee:
      return Make<TwndEmpleados>();
    case BrowserKind::Biolife:
      return Make<TwndBiolife>();
    case BrowserKind::Animals:
      break;
  }
  return Make<TwndAnimales>();
}

TTableBrowser* BrowserFixture::Place(TTableBrowser* frame) {
  // The list does not own the frame but watches it, so a test may delete a browser itself before
  // the fixture ends.
  frames_.append(frame);
  frame->setParent(theHost);
  theHost->layout()->addWidget(frame);
  frame->show();
  // The frame's first paint asks the grid for its first screen of rows.
  QApplication::processEvents();
  return frame;
}

bool BrowserFixture::Execute(TTableBrowser* frame, int actionIndex) {
  QAction* action = AppActions()->ActionByIndex(actionIndex);
  // A disabled action is not run and gives false, since ExecuteAction itself would run the handler
  // regardless of the enabled flag.
  if (!action->isEnabled()) return false;
  return RunGuarded([&] { frame->ExecuteAction(action); });
}

bool BrowserFixture::Enabled(int actionIndex) {
  return AppActions()->ActionByIndex(actionIndex)->isEnabled();
}

// The result follows the action indexes 0 to 8, so a test can compare the whole toolbar with one
// list.
QList<bool> BrowserFixture::EnabledStates() {
  QList<bool> states;
  for (int i = 0; i < 9; ++i) states.append(Enabled(i));
  return states;
}

// The query runs on the test database and not on the connection of the browsers. A null result
// counts as 0.
int BrowserFixture::Count(const QString& sql) {
  return db_->scalar(sql).toInt();
}

QString BrowserFixture::PictureLiteral(const QColor& colour) {
  QImage image(24, 16, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setBrush(colour);
  painter.drawEllipse(2, 2, 20, 12);
  // The painter has to finish before the image is saved, as painting on it must be complete by
  // then.
  painter.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  // Each byte becomes two hex digits, so a PNG, which starts with the bytes 89 50 4E 47, gives a
  // literal that begins x'89504e47.
  return QStringLiteral("x'%1'").arg(QString::fromLatin1(png.toHex()));
}

QStringList BrowserFixture::Errors() const {
  QStringList errors;
  for (const MessageRequest& request : dialogs_->messages) {
    if (request.icon == DialogIcon::Error) errors.append(request.text);
  }
  return errors;
}

void PressOnFocus(int key, Qt::KeyboardModifiers modifiers) {
  QWidget* focus = QApplication::focusWidget();
  // QVERIFY2 records the failure and leaves this helper, but the calling test goes on with its
  // next line.
  QVERIFY2(focus, "no widget has the focus");
  QTest::keyClick(focus, Qt::Key(key), modifiers);
}

void TypeInto(QWidget* edit, const QString& text) {
  edit->setFocus(Qt::OtherFocusReason);
  // The first key starts the edit of the record, and the control shows the record's value
  // afresh then, dropping any selection; so one key first, then replace everything.
  QTest::keyClick(edit, Qt::Key_X);
  // Typing "77" sends X, selects everything, lets the first 7 replace it and adds the second. An
  // empty text sends no further key, so the X would stay. Other kinds of widget get no selection,
  // and the text is added to what they hold.
  if (auto* line = qobject_cast<QLineEdit*>(edit)) line->selectAll();
  if (auto* memo = qobject_cast<QPlainTextEdit*>(edit)) memo->selectAll();
  QTest::keyClicks(edit, text);
}

// An empty name means either that nothing has the focus or that the focused widget has no object
// name.
QString FocusName() {
  QWidget* focus = QApplication::focusWidget();
  return focus ? focus->objectName() : QString();
}
