// The connection data module: where the database file comes from before each connection.

#include <QtTest>

#include "data/Conexion.h"
#include "data/DataModuleSetup.h"
#include "modules/BiolifeSql.h"
#include "modules/EmpleadoSql.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/db/TestDatabase.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/SqlDataset.h"

// Makes real connection attempts with TdmConexion against a test database, with scripted answers
// in place of the dialogs. At an attempt the module looks for DATABASENAME in the settings file; a
// missing or empty name leads to a message and then a file dialog, while a name that is present is
// used without asking. The last test ties a transaction and a dataset to the module through the
// shared instance and follows a changed row into the database. The settings files share one
// temporary folder, so a test that needs a file to be absent must use a name of its own or remove
// it first.
class ConexionTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void components();
  void beforeConnect_data();
  void beforeConnect();
  void settingsReadAtEveryAttempt();
  void sharedSetup();

 private:
  QString WriteSettings(const QString& name, const QByteArray& content);
  QTemporaryDir dir_;
};

namespace {

const QString kMessage =
    "Busca el fichero dbdemos.gdb para poder ejecutar la aplicacion\r\n"
    "Suele estar en el directorio:\r\n"
    "c:\\Archivos de Programa\\Archivos Comunes\\BorlandShared\\Data\\\r\n"
    "Si no quieres que te salga el cuadro de diálogo posterior\r\n"
    "tan solo tienes que actualizar el ini que se acompaña\r\n"
    "con la ruta al fichero en la entrada DATABASENAME de la seccion [CONEXION]";

// The marker lets a missing file be compared like any other content: it differs from an empty
// file, so a settings file created by a connection attempt would show up in the comparison.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

void ConexionTest::initTestCase() {
  // This name is expected later as the caption of the message box.
  QGuiApplication::setApplicationDisplayName("Corvandel");
}

// Replaces any earlier file of that name. The file is closed when f goes out of scope, so the
// content is written out before the caller uses the path. QVERIFY cannot be used here, as it
// returns without a value, so a failure ends the whole program.
QString ConexionTest::WriteSettings(const QString& name, const QByteArray& content) {
  const QString path = dir_.filePath(name);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write settings");
  f.write(content);
  return path;
}

void ConexionTest::components() {
  TdmConexion module;
  QCOMPARE(module.ibConexion->Params(), QStringList{"user_name=SYSDBA"});
  QVERIFY(!module.ibConexion->LoginPrompt());
  QVERIFY(!module.ibConexion->Connected());
  // The connection and its transaction must point at each other.
  QCOMPARE(module.ibConexion->DefaultTransaction(), module.trConexion);
  QCOMPARE(module.trConexion->DefaultDatabase(), module.ibConexion);
  QCOMPARE(module.trConexion->Params(), (QStringList{"read_committed", "rec_version", "nowait"}));
  QCOMPARE(module.OpenDialog1.FileName, QString("dbdemos.gdb"));
  QCOMPARE(module.OpenDialog1.FilterDescription, QString("gdbfiles"));
  QCOMPARE(module.OpenDialog1.FilterPattern, QString("*.gdb"));
  QCOMPARE(module.OpenDialog1.FilterIndex, 0);
  QCOMPARE(module.OpenDialog1.InitialDir, QString("/"));
  // As children of the module, both are deleted together with it.
  QCOMPARE(module.ibConexion->parent(), &module);
  QCOMPARE(module.trConexion->parent(), &module);
}

void ConexionTest::beforeConnect_data() {
  QTest::addColumn<QByteArray>("settings");  // "<none>": no settings file
  QTest::addColumn<QString>("answer");       // "db", "cancel" or "" (no dialog expected)
  QTest::addColumn<bool>("asks");
  QTest::addColumn<bool>("connects");
  QTest::addColumn<QString>("error");  // start of the error message

  QTest::newRow("no settings file, file chosen")
      << QByteArray("<none>") << "db" << true << true << "";
  QTest::newRow("no settings file, cancelled") << QByteArray("<none>") << "cancel" << true << false
                                               << "No se ha indicado el nombre de la base de datos";
  QTest::newRow("no key") << QByteArray("[APLICACION]\nCAPTION=x\n") << "db" << true << true << "";
  QTest::newRow("no section") << QByteArray("") << "cancel" << true << false
                              << "No se ha indicado el nombre de la base de datos";
  QTest::newRow("empty value") << QByteArray("[CONEXION]\nDATABASENAME=\n") << "db" << true << true
                               << "";
  // The database is only created inside beforeConnect, which puts its path in place of <db>.
  QTest::newRow("named file") << QByteArray("[CONEXION]\nDATABASENAME=<db>\n") << "" << false
                              << true << "";
  // A name that is set but wrong ends in an error; the dialogs are not a fallback for it.
  QTest::newRow("file that does not exist")
      << QByteArray("[CONEXION]\nDATABASENAME=/no/such/dir/x.gdb\n") << "" << false << false
      << "No existe el fichero de la base de datos";
}

void ConexionTest::beforeConnect() {
  QFETCH(QByteArray, settings);
  QFETCH(QString, answer);
  QFETCH(bool, asks);
  QFETCH(bool, connects);
  QFETCH(QString, error);

  TestDatabase db;
  // Nothing writes missing.INI, so that path stays without a file.
  const QString settingsPath =
      settings == "<none>"
          ? dir_.filePath("missing.INI")
          : WriteSettings("conexion.INI", QByteArray(settings).replace("<db>", db.path().toUtf8()));
  const QByteArray before = ReadAll(settingsPath);

  ScriptedDialogs dialogs;
  if (answer == "db") dialogs.QueueOpenFileAnswer(db.path());
  // An empty optional stands for a cancelled file dialog. When no dialog is expected, nothing is
  // queued.
  if (answer == "cancel") dialogs.QueueOpenFileAnswer(std::nullopt);

  // Declared after dialogs, so the module is destroyed first and the scripted answers outlast it.
  TdmConexion module;
  module.SetSettingsPath(settingsPath);
  QString raised;
  try {
    module.ibConexion->EnsureConnected();
  } catch (const DatabaseError& e) {
    raised = e.message();
  }
  QCOMPARE(module.ibConexion->Connected(), connects);
  // With no error expected the message is not looked at; a failed attempt already shows in the
  // check of Connected above.
  if (!error.isEmpty()) QVERIFY2(raised.startsWith(error), qPrintable(raised));
  // The path must be the same whether it came from the dialog or from the settings file.
  if (connects) QCOMPARE(module.ibConexion->DatabaseName(), db.path());

  if (!asks) {
    QVERIFY(dialogs.order.isEmpty());
  } else {
    // The message comes before the file dialog. This check also protects the calls of first()
    // below, since it returns if either request is absent.
    QCOMPARE(dialogs.order, (QStringList{"message", "file"}));
    const MessageRequest& m = dialogs.messages.first();
    QCOMPARE(m.text, kMessage);
    QCOMPARE(m.caption, QString("Corvandel"));
    QCOMPARE(m.icon, DialogIcon::None);
    QCOMPARE(m.buttons.size(), 1);
    QCOMPARE(m.buttons.first().role, DialogButton::Ok);
    QVERIFY(m.parent == nullptr);
    const OpenFileRequest& f = dialogs.fileRequests.first();
    QCOMPARE(f.proposedFileName, QString("dbdemos.gdb"));
    QCOMPARE(f.filterDescription, QString("gdbfiles"));
    QCOMPARE(f.filterPattern, QString("*.gdb"));
    QCOMPARE(f.initialDirectory, QString("/"));
    QVERIFY(f.existingFilesOnly);
  }
  // The settings file is only read.
  QCOMPARE(ReadAll(settingsPath), before);
}

void ConexionTest::settingsReadAtEveryAttempt() {
  TestDatabase db;
  const QString path = dir_.filePath("later.INI");
  // Makes sure the first attempt finds no file.
  QFile::remove(path);
  // No answers are queued, and the file dialog then counts as cancelled.
  ScriptedDialogs dialogs;
  TdmConexion module;
  module.SetSettingsPath(path);

  // First attempt: no file, dialog cancelled.
  QVERIFY_THROWS_EXCEPTION(DatabaseError, module.ibConexion->EnsureConnected());
  QCOMPARE(dialogs.order.size(), 2);
  // Again: the same questions.
  QVERIFY_THROWS_EXCEPTION(DatabaseError, module.ibConexion->EnsureConnected());
  QCOMPARE(dialogs.order.size(), 4);
  // Written meanwhile: used at once, with no questions, the name exactly as written.
  WriteSettings("later.INI", "[CONEXION]\nDATABASENAME=" + db.path().toUtf8() + "\n");
  module.ibConexion->EnsureConnected();
  QVERIFY(module.ibConexion->Connected());
  // Still 4, from two failed attempts with a message and a file dialog each; the third attempt
  // added none.
  QCOMPARE(dialogs.order.size(), 4);
  // Connected: no further attempt, so no further reading.
  module.ibConexion->EnsureConnected();
  QCOMPARE(dialogs.order.size(), 4);
}

void ConexionTest::sharedSetup() {
  TestDatabase db;
  db.exec(
      "create table EMPLOYEE (EMPNO integer not null primary key, LASTNAME varchar(20), "
      "FIRSTNAME varchar(15), PHONEEXT varchar(4), HIREDATE timestamp, SALARY double "
      "precision)");
  db.exec("insert into EMPLOYEE values (7, 'Ruiz', 'Ana', '12', '2001-02-03', 1000)");
  const QString settings =
      WriteSettings("shared.INI", "[CONEXION]\nDATABASENAME=" + db.path().toUtf8() + "\n");
  TdmConexion module;
  module.SetSettingsPath(settings);
  // Must come before the two setup calls, which receive no connection and take it from this
  // instance.
  SetDmConexionInstance(&module);

  Transaction transaction;
  SetupTransaction(transaction);
  QCOMPARE(transaction.DefaultDatabase(), module.ibConexion);
  QCOMPARE(transaction.Params(), (QStringList{"read_committed", "rec_version", "nowait"}));
  SqlDataset employee;
  SetupDataset(employee, transaction);
  QCOMPARE(employee.GetDatabase(), module.ibConexion);
  employee.SetSelectSQL(EmpleadoSelectSQL());
  employee.SetInsertSQL(EmpleadoInsertSQL());
  employee.SetModifySQL(EmpleadoModifySQL());
  employee.SetDeleteSQL(EmpleadoDeleteSQL());
  employee.SetRefreshSQL(EmpleadoRefreshSQL());
  // Commits after each post but keeps the transaction open, which the checks after Post rely on.
  employee.AfterPost = CommitDatasetRetaining;
  QCOMPARE(employee.ParamCount(), 1);
  employee.SetParam(0, 7);
  employee.Open();  // connects on demand
  QVERIFY(module.ibConexion->Connected());
  QCOMPARE(employee.FieldByName("LASTNAME").Value(), QVariant("Ruiz"));
  employee.Edit();
  // Changes the primary key itself, so the update has to find the row by its old value 7 while
  // writing 8.
  employee.FieldByName("EMPNO").SetValue(8);
  employee.Post();
  // Read through the test's own connection, which sees only committed data, so 8 proves that the
  // post was committed.
  QCOMPARE(db.scalar("select EMPNO from EMPLOYEE"), QVariant(8));
  QVERIFY(transaction.InTransaction());
  // The dataset stays open across the commit and shows the new key without being opened again.
  QCOMPARE(employee.State(), DatasetState::Browse);
  QCOMPARE(employee.FieldByName("EMPNO").Value(), QVariant(8));
  employee.Close();
  // The instance points to a local object, so it is cleared before that object goes away.
  SetDmConexionInstance(nullptr);

  // The statements, line by line, spaces included.
  QCOMPARE(
      BiolifeInsertSQL().at(1),
      QString("  (CATEGORY, COMMON_NAME, GRAPHIC, LENGTH__CM_, LENGTH_IN, NOTES, SPECIES_NAME, "));
  QCOMPARE(BiolifeRefreshSQL().first(), QString("Select "));
  QCOMPARE(BiolifeRefreshSQL().at(9), QString("from BIOLIFE "));
  // Each list entry is one line of the statement, so the sizes are line counts and at(9) above is
  // the tenth line.
  QCOMPARE(EmpleadoRefreshSQL().size(), 10);
  QCOMPARE(BiolifeModifySQL().size(), 12);
}

QTEST_MAIN(ConexionTest)
#include "tst_Conexion.moc"
