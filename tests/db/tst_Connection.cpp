// The connection: name rules, connect on demand, the errors of a failed attachment.

#include <sys/stat.h>
#include <unistd.h>

#include <QtTest>
#include <memory>

#include "tests/support/db/TestDatabase.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Statement.h"
#include "toolkit/db/TableDataset.h"

namespace {

// The sanitizer options of the environment with every file they name (suppressions) copied
// into folder, so that a process of another user, who may not enter the checkout, can read
// them: a sanitizer that cannot read its suppressions aborts before the program prints anything.
void MoveSanitizerFilesInto(QProcessEnvironment& env, const QString& folder) {
  for (const QString variable : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (!env.contains(variable)) continue;
    QStringList options = env.value(variable).split(':');
    for (QString& option : options) {
      if (!option.startsWith("suppressions=")) continue;
      const QString original = option.mid(int(qstrlen("suppressions=")));
      const QString copy = QDir(folder).filePath(variable + ".supp");
      QFile::remove(copy);
      QFile::copy(original, copy);
      QFile::setPermissions(copy, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
      option = "suppressions=" + copy;
    }
    env.insert(variable, options.join(':'));
  }
}

// What this test program prints when it tries to open path in a process of its own, started
// through launcher (a command that runs it as another user, for instance) when one is given:
// "opened", or the error's message and details. Under another user the process runs from a
// copy of this program in reachable, a folder that user may enter, as the checkout (under a
// private home or a mktemp -d folder) may be closed to it.
QString OpenInAnotherProcess(const QString& path, const QStringList& launcher,
                             const QString& lockFolder = QString(),
                             const QString& reachable = QString()) {
  QProcess other;
  QString program = QCoreApplication::applicationFilePath();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (!reachable.isEmpty()) {
    const QString copy = QDir(reachable).filePath(QFileInfo(program).fileName());
    if (!QFile::exists(copy) && !QFile::copy(program, copy)) return QStringLiteral("no copy");
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    program = copy;
    MoveSanitizerFilesInto(env, reachable);
  }
  const QStringList command = launcher + QStringList{program};
  other.setProgram(command.first());
  other.setArguments(command.mid(1));
  env.insert("CORVANDEL_TRY_OPEN", path);
  if (!lockFolder.isEmpty()) env.insert("FIREBIRD_LOCK", lockFolder);
  other.setProcessEnvironment(env);
  other.start();
  if (!other.waitForFinished(120000)) return QStringLiteral("did not finish");
  // What the process said on standard error explains a failure that printed nothing.
  return QString::fromUtf8(other.readAllStandardOutput()) +
         QString::fromUtf8(other.readAllStandardError());
}

// A command that runs a program as the unprivileged user "nobody"; empty when there is no
// such way here.
QStringList AsUnprivilegedUser() {
  const QString setpriv = QStandardPaths::findExecutable("setpriv");
  if (setpriv.isEmpty()) return {};
  return {setpriv, "--reuid=65534", "--regid=65534", "--clear-groups"};
}

}  // namespace

class ConnectionTest : public QObject {
  Q_OBJECT

 private slots:
  void failedAttachments_data();
  void failedAttachments();
  void nameFixedWhileConnected();
  void beforeConnectRunsAtEveryAttempt();
  void passwordsAreNotKept();
  void fileHeldByAnotherProcess();
  void lostConnection();
  void utf8Connection();
};

// Each failure a user can meet at the first connection, made for real, with its sentence; the
// engine's own text is kept as the details.
void ConnectionTest::failedAttachments_data() {
  QTest::addColumn<QString>("file");  // what stands at the path
  QTest::addColumn<QString>("message");
  QTest::newRow("empty") << "<no name>"
                         << "No se ha indicado el nombre de la base de datos";
  QTest::newRow("missing file") << "<missing>"
                                << "No existe el fichero de la base de datos";
  QTest::newRow("not a database") << "<text file>"
                                  << "El fichero no es una base de datos";
  QTest::newRow("no permission") << "<unreadable>"
                                 << "No hay permiso para abrir el fichero de la base de datos";
  QTest::newRow("read-only file") << "<read-only>"
                                  << "El fichero de la base de datos es de solo lectura";
}

void ConnectionTest::failedAttachments() {
  QFETCH(QString, file);
  QFETCH(QString, message);
  QTemporaryDir dir;
  QString name = dir.filePath("x.fdb");
  std::unique_ptr<TestDatabase> existing;
  if (file == "<no name>") {
    name.clear();
  } else if (file == "<text file>") {
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(20000, 'x'));
  } else if (file == "<unreadable>") {
    existing = std::make_unique<TestDatabase>();
    name = existing->path();
    existing->database().Close();
    QVERIFY(chmod(QFile::encodeName(name).constData(), 0) == 0);
    if (geteuid() == 0) {
      // The superuser reads any file whatever its mode: an unprivileged user tries instead.
      const QStringList launcher = AsUnprivilegedUser();
      if (launcher.isEmpty()) QSKIP("no way to run as an unprivileged user here");
      chmod(QFile::encodeName(QFileInfo(name).path()).constData(), 0755);
      // The engine of that process keeps its lock files where that user may write, and the
      // process runs from a folder that user may enter.
      QTemporaryDir locks;
      chmod(QFile::encodeName(locks.path()).constData(), 0777);
      QTemporaryDir reachable;
      chmod(QFile::encodeName(reachable.path()).constData(), 0755);
      const QString out = OpenInAnotherProcess(name, launcher, locks.path(), reachable.path());
      QVERIFY2(out.startsWith(message + "\n"), qPrintable(out));
      QVERIFY2(out.contains(name), qPrintable(out));
      return;
    }
  } else if (file == "<read-only>") {
    existing = std::make_unique<TestDatabase>();
    name = existing->path();
    existing->database().Close();
    QVERIFY(chmod(QFile::encodeName(name).constData(), 0444) == 0);
    // For the superuser only the immutable attribute makes a file read-only.
    if (geteuid() == 0 && QProcess::execute("chattr", {"+i", name}) != 0)
      QSKIP("no immutable attribute here, and file modes do not stop the superuser");
  }
  Database db;
  db.SetDatabaseName(name);
  QString raised;
  QString details;
  try {
    db.Open();
  } catch (const DatabaseError& e) {
    raised = e.message();
    details = e.details();
  }
  if (file == "<read-only>" && geteuid() == 0) QProcess::execute("chattr", {"-i", name});
  if (!name.isEmpty()) chmod(QFile::encodeName(name).constData(), 0644);
  QCOMPARE(raised, message);
  QVERIFY(!db.Connected());

  if (!name.isEmpty()) QVERIFY2(details.contains(name), qPrintable(details));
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
  const QString out = OpenInAnotherProcess(t.path(), {});
  QVERIFY2(out.startsWith("La base de datos está en uso por otro programa\n"), qPrintable(out));
}

// An attachment that the engine ends (here: another attachment deletes it from the monitoring
// tables, as an administrator would) fails from then on, and says so.
void ConnectionTest::lostConnection() {
  TestDatabase t;
  {
    Database killer;
    killer.SetDatabaseName(t.path());
    Transaction own;
    own.SetDefaultDatabase(&killer);
    Statement::ExecuteImmediate(
        killer, own, "delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID <> current_connection");
    own.Commit();
  }
  try {
    t.exec("create table AFTER_LOSS (ID integer)");
    QFAIL("still connected");
  } catch (const DatabaseError& e) {
    QCOMPARE(e.message(), QString("Se ha perdido la conexión con la base de datos"));
    QVERIFY2(e.details().contains("shutdown"), qPrintable(e.details()));
  }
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
