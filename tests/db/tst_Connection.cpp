// The connection: name rules, connect on demand, the errors of a failed attachment.

#include <QtTest>

#include "tests/support/db/TestDatabase.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Statement.h"
#include "toolkit/db/TableDataset.h"

class ConnectionTest : public QObject {
  Q_OBJECT

 private slots:
  void failedAttachments_data();
  void failedAttachments();
  void nameFixedWhileConnected();
  void beforeConnectRunsAtEveryAttempt();
  void passwordsAreNotKept();
  void fileHeldByAnotherProcess();
  void utf8Connection();
};

void ConnectionTest::failedAttachments_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("message");  // start of the message
  QTest::newRow("empty") << ""
                         << "No se ha indicado el nombre de la base de datos";
  QTest::newRow("missing file") << "/no/such/folder/x.fdb"
                                << "I/O error during \"open\"";
  QTest::newRow("not a database") << "<textfile>"
                                  << "file ";
}

void ConnectionTest::failedAttachments() {
  QFETCH(QString, name);
  QFETCH(QString, message);
  QTemporaryDir dir;
  if (name == "<textfile>") {
    name = dir.filePath("notes.gdb");
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(20000, 'x'));
  }
  Database db;
  db.SetDatabaseName(name);
  try {
    db.Open();
    QFAIL("opened");
  } catch (const DatabaseError& e) {
    QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
  }
  QVERIFY(!db.Connected());
}

void ConnectionTest::nameFixedWhileConnected() {
  TestDatabase t;
  try {
    t.database().SetDatabaseName("/otro.fdb");
    QFAIL("renamed");
  } catch (const DatabaseError& e) {
    QCOMPARE(e.message(),
             QString("No se puede cambiar el nombre de la base de datos mientras está conectada"));
  }
  QCOMPARE(t.database().DatabaseName(), t.path());
  t.database().Close();
  t.database().SetDatabaseName(t.path());
}

void ConnectionTest::beforeConnectRunsAtEveryAttempt() {
  TestDatabase t;
  t.exec("create table T (ID integer)");
  Database db;
  int calls = 0;
  db.BeforeConnect = [&](Database& d) {
    ++calls;
    d.SetDatabaseName(calls == 1 ? QString() : t.path());
  };
  Transaction tr;
  tr.SetDefaultDatabase(&db);
  TableDataset ds;
  ds.SetDatabase(&db);
  ds.SetTransaction(&tr);
  ds.SetTableName("T");
  QVERIFY_THROWS_EXCEPTION(DatabaseError, ds.Open());
  QCOMPARE(calls, 1);
  ds.Open();  // connects on demand, asking again
  QCOMPARE(calls, 2);
  QVERIFY(db.Connected());
  ds.Close();
  ds.Open();  // stays connected
  QCOMPARE(calls, 2);
}

void ConnectionTest::passwordsAreNotKept() {
  Database db;
  QCOMPARE(db.Params(), QStringList{"user_name=SYSDBA"});
  QVERIFY(!db.LoginPrompt());
  db.SetParams({"user_name=ANA", "password=secreto"});
  QCOMPARE(db.Params(), QStringList{"user_name=ANA"});
}

void ConnectionTest::fileHeldByAnotherProcess() {
  TestDatabase t;
  QProcess other;
  other.setProgram(QCoreApplication::applicationFilePath());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("CORVANDEL_TRY_OPEN", t.path());
  other.setProcessEnvironment(env);
  other.start();
  QVERIFY(other.waitForFinished(120000));
  const QString out = QString::fromUtf8(other.readAllStandardOutput());
  QVERIFY2(out.startsWith("La base de datos está en uso por otro programa. "), qPrintable(out));
}

void ConnectionTest::utf8Connection() {
  TestDatabase t;
  t.exec("create table T (S varchar(3))");
  t.exec("insert into T values ('ñé€')");  // three characters, more bytes
  QCOMPARE(t.scalar("select S from T"), QVariant("ñé€"));
  QCOMPARE(t.scalar("select char_length(S) from T"), QVariant(3));
}

// Run as the "other process": tries to open the file named in the environment and prints the
// error.
int main(int argc, char** argv) {
  const QByteArray target = qgetenv("CORVANDEL_TRY_OPEN");
  if (!target.isEmpty()) {
    QCoreApplication app(argc, argv);
    {
      Database db;
      db.SetDatabaseName(QString::fromLocal8Bit(target));
      try {
        db.Open();
        fputs("opened", stdout);
      } catch (const DatabaseError& e) {
        fputs(e.what(), stdout);
      }
    }
    Database::ShutdownEngine();
    return 0;
  }
  QCoreApplication app(argc, argv);
  ConnectionTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_Connection.moc"
