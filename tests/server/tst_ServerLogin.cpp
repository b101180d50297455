// Credentials for a served database: asked in the login dialog when the server wants them,
// handed to the client library and kept nowhere.

#include <QtTest>

#include "data/Conexion.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/server/FirebirdServer.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/TableDataset.h"

class ServerLoginTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void login_data();
  void login();
  void passwordFromTheEnvironmentAsksNothing();

 private:
  QString WriteSettings();
  FirebirdServer server_;
  QTemporaryDir dir_;
};

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

void ServerLoginTest::initTestCase() {
  const QString unavailable = FirebirdServer::UnavailableReason();
  if (!unavailable.isEmpty()) QSKIP(qPrintable(unavailable));
  QGuiApplication::setApplicationDisplayName("Corvandel");
  QVERIFY2(server_.Start(), qPrintable(server_.error()));
}

void ServerLoginTest::init() {
  qunsetenv("ISC_PASSWORD");
  qunsetenv("ISC_USER");
}

QString ServerLoginTest::WriteSettings() {
  const QString path = dir_.filePath("corvandel.INI");
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write settings");
  f.write("[CONEXION]\nDATABASENAME=" + server_.databaseName().toUtf8() + "\n");
  return path;
}

void ServerLoginTest::login_data() {
  QTest::addColumn<QStringList>("answers");  // passwords typed in turn; "<cancel>" cancels
  QTest::addColumn<bool>("connects");
  QTest::newRow("right password") << QStringList{"<right>"} << true;
  QTest::newRow("wrong, then right") << QStringList{"wrong", "<right>"} << true;
  QTest::newRow("cancelled") << QStringList{"<cancel>"} << false;
  QTest::newRow("wrong, then cancelled") << QStringList{"wrong", "<cancel>"} << false;
}

void ServerLoginTest::login() {
  QFETCH(QStringList, answers);
  QFETCH(bool, connects);
  const QString settings = WriteSettings();
  const QByteArray settingsBefore = ReadAll(settings);
  ScriptedDialogs dialogs;
  // The passwords as answered, sharing their characters with what the dialog hands on.
  QStringList given;
  for (const QString& a : answers) {
    if (a == "<cancel>") {
      dialogs.QueueLoginAnswer(std::nullopt);
    } else {
      given << (a == "<right>" ? server_.password() : QString(a.constData(), a.size()));
      dialogs.QueueLoginAnswer(LoginAnswer{"SYSDBA", given.constLast()});
    }
  }
  TdmConexion conexion;
  conexion.SetSettingsPath(settings);
  Transaction transaction;
  transaction.SetDefaultDatabase(conexion.ibConexion);
  transaction.SetParams({"read_committed", "rec_version", "nowait"});
  TableDataset employees;
  employees.SetDatabase(conexion.ibConexion);
  employees.SetTransaction(&transaction);
  employees.SetTableName("EMPLOYEE");
  QString error;
  try {
    employees.Open();  // what a table module does when its frame is made
  } catch (const DatabaseError& e) {
    error = e.message();
  }

  QCOMPARE(employees.Active(), connects);
  QCOMPARE(conexion.ibConexion->Connected(), connects);
  QCOMPARE(dialogs.loginRequests.size(), answers.size());
  for (int i = 0; i < answers.size(); ++i) {
    const LoginRequest& r = dialogs.loginRequests[i];
    QCOMPARE(r.caption, QString("Corvandel"));
    QCOMPARE(r.userName, QString("SYSDBA"));  // the connection's parameter list
    QVERIFY2(r.text.contains(server_.databaseName()), qPrintable(r.text));
    // A refused login says so and asks again.
    QCOMPARE(r.text.startsWith("El servidor no ha aceptado el usuario o la contraseña"), i > 0);
  }
  if (!connects)
    QCOMPARE(error, QString("No se ha conectado con el servidor: no se han dado el usuario y la "
                            "contraseña"));
  // The password went nowhere: not into the parameters, not into the settings file.
  QCOMPARE(conexion.ibConexion->Params(), QStringList{"user_name=SYSDBA"});
  QCOMPARE(ReadAll(settings), settingsBefore);
  QVERIFY(!ReadAll(settings).contains(server_.password().toUtf8()));
  QVERIFY(qgetenv("ISC_PASSWORD").isEmpty());
  // Every password tried was wiped where it lay, with the copies sharing it.
  for (const QString& password : given)
    QVERIFY(std::all_of(password.cbegin(), password.cend(), [](QChar c) { return c.isNull(); }));

  // A cancelled login leaves the connection closed; the next open asks again.
  if (!connects) {
    dialogs.QueueLoginAnswer(LoginAnswer{"SYSDBA", server_.password()});
    employees.Open();
    QVERIFY(employees.Active());
    QCOMPARE(dialogs.loginRequests.size(), answers.size() + 1);
  }
}

void ServerLoginTest::passwordFromTheEnvironmentAsksNothing() {
  qputenv("ISC_PASSWORD", server_.password().toUtf8());
  ScriptedDialogs dialogs;
  TdmConexion conexion;
  conexion.SetSettingsPath(WriteSettings());
  conexion.ibConexion->Open();
  QVERIFY(conexion.ibConexion->Connected());
  QVERIFY(dialogs.loginRequests.isEmpty());
}

QTEST_MAIN(ServerLoginTest)
#include "tst_ServerLogin.moc"
