// A desktop whose server restarted: its next action connects again, puts its datasets back on
// their rows by key (a table without one: by its row identifier and its values as read), and
// writes a pending edit or insertion to the row the user worked on, or asks, whatever other
// users did to the table meanwhile.

#include <QtTest>

#include "tests/server/CommitStatements.h"
#include "tests/server/SharedDesk.h"
#include "tests/support/server/FirebirdServer.h"
#include "toolkit/core/Exception.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Statement.h"

class ReconnectTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void pendingWorkAfterARestart_data();
  void pendingWorkAfterARestart();
  void blobChangedAroundARestart_data();
  void blobChangedAroundARestart();
  void firstActionAfterARestart_data();
  void firstActionAfterARestart();
  void serverStillAway();

 private:
  // Runs statements on a connection of their own and commits them, as another user would.
  void Commit(const QStringList& statements);
  // One column of the rows where the named column holds value, read afresh, in their order.
  QVariantList Stored(const QString& table, const QString& column, const QString& where,
                      const QVariant& value);
  void Restart();
  FirebirdServer server_;
};

namespace {

// Each table holds 30 rows: employees 10, 20, ..., 300 with the extension "1".."30", and
// animals "A01".."A30" of weight 1..30. The user works on the 14th: employee 140, "A14".
constexpr int kRows = 30;

const char* const kDeletedWhileEditing =
    "Otro usuario ha borrado este registro mientras usted lo editaba: no se puede guardar. Sus "
    "cambios siguen en pantalla";

struct TableCase {
  QString table, key, edited, changedByOther;
  QVariant target, insertKey;
  QStringList rowsBefore;     // keys of two rows before the target
  QStringList newRowsBefore;  // inserts of rows that come before it
};

TableCase Employees() {
  return {"EMPLOYEE",
          "EMPNO",
          "PHONEEXT",
          "SALARY",
          140,
          905,
          {"20", "50"},
          {"insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME, PHONEEXT, SALARY) values (15, "
           "'Antes', 'Uno', '0', 1)",
           "insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME, PHONEEXT, SALARY) values (25, "
           "'Antes', 'Dos', '0', 1)"}};
}

TableCase Animals() {
  return {"ANIMALS",
          "NAME",
          "AREA",
          "WEIGHT",
          "A14",
          "Nuevo",
          {"'A02'", "'A05'"},
          {"insert into ANIMALS (NAME, SIZ_, WEIGHT, AREA) values ('A00', 0, 0, 'Zona')",
           "insert into ANIMALS (NAME, SIZ_, WEIGHT, AREA) values ('A01b', 0, 0, 'Zona')"}};
}

TableCase CaseOf(const QString& table) {
  return table == "EMPLOYEE" ? Employees() : Animals();
}

}  // namespace

void ReconnectTest::initTestCase() {
  const QString unavailable = FirebirdServer::UnavailableReason();
  if (!unavailable.isEmpty()) QSKIP(qPrintable(unavailable));
  QVERIFY2(server_.Start(), qPrintable(server_.error()));
  qputenv("ISC_PASSWORD", server_.password().toUtf8());
}

void ReconnectTest::init() {
  if (!server_.Running()) QVERIFY2(server_.Start(), qPrintable(server_.error()));
  QStringList rows{"delete from EMPLOYEE", "delete from ANIMALS"};
  for (int i = 1; i <= kRows; ++i) {
    rows << QStringLiteral(
                "insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME, PHONEEXT, SALARY) values "
                "(%1, 'Apellido %2', 'Nombre', '%2', 1000)")
                .arg(i * 10)
                .arg(i);
    rows << QStringLiteral(
                "insert into ANIMALS (NAME, SIZ_, WEIGHT, AREA) values ('A%1', %2, %2, 'Zona')")
                .arg(i, 2, 10, QLatin1Char('0'))
                .arg(i);
  }
  Commit(rows);
}

void ReconnectTest::Commit(const QStringList& statements) {
  CommitStatements(server_.databaseName(), statements);
}

QVariantList ReconnectTest::Stored(const QString& table, const QString& column,
                                   const QString& where, const QVariant& value) {
  Database db;
  db.SetDatabaseName(server_.databaseName());
  Transaction t;
  t.SetDefaultDatabase(&db);
  Statement s(
      db, t, QStringLiteral("select %1 from %2 where %3 = ? order by 1").arg(column, table, where));
  s.SetParam(0, value);
  QVariantList found;
  while (s.Fetch()) found << s.ColumnValue(0);
  return found;
}

void ReconnectTest::Restart() {
  server_.Stop();
  QVERIFY2(server_.Start(), qPrintable(server_.error()));
}

void ReconnectTest::pendingWorkAfterARestart_data() {
  QTest::addColumn<QString>("table");
  QTest::addColumn<bool>("inserting");  // a pending insertion, else a pending edit
  QTest::addColumn<QString>("meanwhile");
  QTest::addColumn<QString>("outcome");  // saved (merged: with the other change), asked,
                                         // deleted, duplicate
  for (const char* table : {"EMPLOYEE", "ANIMALS"}) {
    auto row = [&](bool inserting, const char* meanwhile, const char* outcome) {
      QTest::newRow(qPrintable(
          QStringLiteral("%1: %2, %3").arg(table, inserting ? "insertion" : "edit", meanwhile)))
          << QString(table) << inserting << QString(meanwhile) << QString(outcome);
    };
    row(false, "rows before deleted", "saved");
    row(false, "rows before inserted", "saved");
    row(false, "another column of the row changed", "merged");
    row(false, "the edited column changed", "asked");
    row(false, "row deleted", "deleted");
    row(true, "rows before deleted", "saved");
    row(true, "rows before inserted", "saved");
    row(true, "row next to it deleted", "saved");
  }
  QTest::newRow("EMPLOYEE: insertion, its key taken")
      << QString("EMPLOYEE") << true << QString("key taken") << QString("duplicate");
}

void ReconnectTest::pendingWorkAfterARestart() {
  QFETCH(QString, table);
  QFETCH(bool, inserting);
  QFETCH(QString, meanwhile);
  QFETCH(QString, outcome);
  const TableCase c = CaseOf(table);
  const QString typed = QStringLiteral("7777");

  SharedDesk desk(server_.databaseName(), table);
  QVERIFY(desk.Go(c.key, c.target));
  if (inserting) {
    desk.rows->Insert();
    desk.rows->FieldByName(c.key).SetValue(c.insertKey);
    desk.rows->FieldByName(c.edited).SetValue(typed);
    if (table == "EMPLOYEE") desk.rows->FieldByName("LASTNAME").SetValue("Nuevo");
  } else {
    desk.Set(c.edited, typed);
  }
  const QVariant targetBefore = Stored(table, c.edited, c.key, c.target).value(0);

  Restart();
  const QString quotedTarget = c.target.typeId() == QMetaType::QString
                                   ? "'" + c.target.toString() + "'"
                                   : c.target.toString();
  if (meanwhile == "rows before deleted") {
    Commit({QStringLiteral("delete from %1 where %2 in (%3)")
                .arg(table, c.key, c.rowsBefore.join(", "))});
  } else if (meanwhile == "rows before inserted") {
    Commit(c.newRowsBefore);
  } else if (meanwhile == "another column of the row changed") {
    Commit({QStringLiteral("update %1 set %2 = 77 where %3 = %4")
                .arg(table, c.changedByOther, c.key, quotedTarget)});
  } else if (meanwhile == "the edited column changed") {
    Commit({QStringLiteral("update %1 set %2 = '66' where %3 = %4")
                .arg(table, c.edited, c.key, quotedTarget)});
  } else if (meanwhile == "row deleted" || meanwhile == "row next to it deleted") {
    Commit({QStringLiteral("delete from %1 where %2 = %3").arg(table, c.key, quotedTarget)});
  } else if (meanwhile == "key taken") {
    Commit({QStringLiteral("insert into EMPLOYEE (EMPNO, LASTNAME, PHONEEXT) values (%1, "
                           "'Otro', '9')")
                .arg(c.insertKey.toInt())});
  }

  // The save is the first action after the restart.
  QString error;
  bool aborted = false;
  try {
    desk.rows->Post();
  } catch (const SilentAbort&) {
    aborted = true;
  } catch (const DatabaseError& e) {
    error = e.message();
  }

  // Whatever happened, the typed value went to no other row.
  const QVariantList holding = Stored(table, c.key, c.edited, typed);
  const QVariant savedKey = inserting ? c.insertKey : c.target;
  if (outcome == "saved" || outcome == "merged") {
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!aborted);
    QCOMPARE(holding, QVariantList{savedKey});
    QCOMPARE(desk.rows->State(), DatasetState::Browse);
    QCOMPARE(desk.Value(c.key), savedKey);
    QVERIFY(desk.conflicts.isEmpty());
    if (inserting && meanwhile != "row next to it deleted")
      QCOMPARE(Stored(table, c.edited, c.key, c.target).value(0), targetBefore);
    if (outcome == "merged")
      QCOMPARE(Stored(table, c.changedByOther, c.key, c.target).value(0).toInt(), 77);
    return;
  }
  QVERIFY(holding.isEmpty());
  QCOMPARE(desk.rows->State(), inserting ? DatasetState::Insert : DatasetState::Edit);
  QCOMPARE(desk.Value(c.edited).toString(), typed);
  if (outcome == "asked") {
    QVERIFY(aborted);
    QCOMPARE(desk.conflicts.size(), 1);
    QCOMPARE(desk.conflicts[0].fields.size(), 1);
    QCOMPARE(desk.conflicts[0].fields[0].name, c.edited);
    QCOMPARE(desk.conflicts[0].fields[0].theirs.toString(), QString("66"));
    // Told to write all the same, the save goes to the row the user edited.
    desk.answer = ConflictChoice::Overwrite;
    desk.rows->Post();
    QCOMPARE(Stored(table, c.key, c.edited, typed), QVariantList{c.target});
  } else if (outcome == "deleted") {
    QCOMPARE(error, QString(kDeletedWhileEditing));
    QVERIFY(desk.conflicts.isEmpty());
    QCOMPARE(desk.Value(c.key), c.target);
    // Given up, the row is no longer shown once the rows are read again.
    desk.rows->Cancel();
    desk.rows->Refresh();
    QVERIFY(!desk.Go(c.key, c.target));
  } else {
    QCOMPARE(error, QString("Ya existe un registro con esa clave"));
  }
  QVERIFY(Stored(table, c.key, c.edited, typed).size() <= 1);
}

// A memo or picture of the row being edited that another user changed while this desktop was
// cut off is compared by its content at the save, like any column: their change alone is kept
// and told, a change of this user's as well asks.
void ReconnectTest::blobChangedAroundARestart_data() {
  QTest::addColumn<QString>("column");
  QTest::addColumn<QVariant>("asRead");  // invalid: null
  QTest::addColumn<QVariant>("theirs");
  QTest::addColumn<bool>("mineToo");  // this user changed it as well, else only the name
  const QVariant none;
  const QVariant before = QByteArray("antes");
  const QVariant theirs = QByteArray("de otro");
  QTest::newRow("memo changed by the other user") << "NOTES" << before << theirs << false;
  QTest::newRow("memo changed by both") << "NOTES" << before << theirs << true;
  QTest::newRow("picture from none, by the other user") << "GRAPHIC" << none << theirs << false;
  QTest::newRow("picture from none, by both") << "GRAPHIC" << none << theirs << true;
  QTest::newRow("picture to none by the other, changed by both")
      << "GRAPHIC" << before << none << true;
}

void ReconnectTest::blobChangedAroundARestart() {
  QFETCH(QString, column);
  QFETCH(QVariant, asRead);
  QFETCH(QVariant, theirs);
  QFETCH(bool, mineToo);
  const auto literal = [](const QVariant& v) {
    return v.isValid() ? "'" + v.toString() + "'" : QStringLiteral("null");
  };
  Commit({"delete from BIOLIFE where SPECIES_NO = 9001",
          QStringLiteral("insert into BIOLIFE (SPECIES_NO, COMMON_NAME, %1) values (9001, 'Pez', "
                         "%2)")
              .arg(column, literal(asRead))});
  SharedDesk desk(server_.databaseName(), "BIOLIFE");
  QVERIFY(desk.Go("SPECIES_NO", 9001));
  desk.Set("COMMON_NAME", "Pez nuevo");
  if (mineToo) desk.rows->FieldByName(column).SetValue(QByteArray("mío"));

  Restart();
  Commit({QStringLiteral("update BIOLIFE set %1 = %2 where SPECIES_NO = 9001")
              .arg(column, literal(theirs))});

  bool aborted = false;
  try {
    desk.rows->Post();  // the first action after the restart
  } catch (const SilentAbort&) {
    aborted = true;
  }
  const QVariant stored = Stored("BIOLIFE", column, "SPECIES_NO", 9001).value(0);
  QCOMPARE(stored.isValid() && !stored.isNull(), theirs.isValid());
  if (theirs.isValid()) QCOMPARE(stored.toByteArray(), theirs.toByteArray());
  if (!mineToo) {
    QVERIFY(!aborted);
    QVERIFY(desk.conflicts.isEmpty());
    QCOMPARE(Stored("BIOLIFE", "COMMON_NAME", "SPECIES_NO", 9001).value(0).toString(),
             QString("Pez nuevo"));
    QCOMPARE(desk.othersKept.size(), 1);
    QCOMPARE(desk.othersKept[0].size(), 1);
    QCOMPARE(desk.othersKept[0][0].name, column);
    return;
  }
  QVERIFY(aborted);
  QCOMPARE(desk.conflicts.size(), 1);
  QCOMPARE(desk.conflicts[0].fields.size(), 1);
  QCOMPARE(desk.conflicts[0].fields[0].name, column);
  QCOMPARE(desk.rows->State(), DatasetState::Edit);
  QCOMPARE(desk.Value("COMMON_NAME").toString(), QString("Pez nuevo"));
  QCOMPARE(desk.Value(column).toByteArray(), QByteArray("mío"));
}

void ReconnectTest::firstActionAfterARestart_data() {
  QTest::addColumn<QString>("action");
  QTest::addColumn<int>("empno");  // where the browser stands after it
  QTest::newRow("open") << "open" << 10;
  QTest::newRow("edit and save") << "edit" << 140;
  QTest::newRow("insert and save") << "insert" << 905;
  QTest::newRow("last") << "last" << 300;
  QTest::newRow("next") << "next" << 150;
  QTest::newRow("prior") << "prior" << 130;
  QTest::newRow("scroll") << "scroll" << 140;
  QTest::newRow("count") << "count" << 140;
  QTest::newRow("count in steps") << "count steps" << 140;
  QTest::newRow("locate") << "locate" << 270;
  QTest::newRow("find as typed") << "find" << 270;
  QTest::newRow("refresh") << "refresh" << 140;
  QTest::newRow("order changed") << "order" << 140;
  QTest::newRow("filter set") << "filter" << 270;
  QTest::newRow("find step") << "find step" << 3999;
  QTest::newRow("rows exported") << "export" << 140;
}

void ReconnectTest::firstActionAfterARestart() {
  QFETCH(QString, action);
  QFETCH(int, empno);
  // A search begun before: its next step is the first action. Only a search that ignores case
  // finds this text, past more rows than are compared at once, a slice at a time.
  if (action == "find step")
    Commit(
        {"execute block as declare i integer = 1000; begin while (i < 3999) do begin "
         "insert into EMPLOYEE (EMPNO, LASTNAME) values (:i, 'Relleno'); i = i + 1; end end",
         "insert into EMPLOYEE (EMPNO, LASTNAME) values (3999, 'ZzZ final')"});
  SharedDesk desk(server_.databaseName(), "EMPLOYEE");
  QVERIFY(desk.Go("EMPNO", 140));
  Dataset::FindProgress finding;
  if (action == "find step") {
    desk.rows->StartFind(finding, "LASTNAME", "zzz final");
    QVERIFY(!finding.Done());
  }
  Restart();
  // Two rows before it went meanwhile: by row number the browser would stand elsewhere.
  Commit({"delete from EMPLOYEE where EMPNO in (20, 50)"});

  if (action == "open") {
    TableDataset other;
    other.SetDatabase(&desk.database);
    other.SetTransaction(&desk.transaction);
    other.SetTableName("EMPLOYEE");
    other.Open();
    QCOMPARE(other.FieldByName("EMPNO").Value().toInt(), empno);
    empno = 140;  // the first dataset was put back on its row
  } else if (action == "edit") {
    desk.Set("PHONEEXT", "8888");
    desk.rows->Post();
    QCOMPARE(Stored("EMPLOYEE", "EMPNO", "PHONEEXT", "8888"), QVariantList{140});
  } else if (action == "insert") {
    desk.rows->Insert();
    desk.rows->FieldByName("EMPNO").SetValue(905);
    desk.rows->FieldByName("LASTNAME").SetValue("Nuevo");
    desk.rows->Post();
    QCOMPARE(Stored("EMPLOYEE", "LASTNAME", "EMPNO", 905), QVariantList{"Nuevo"});
  } else if (action == "last") {
    desk.rows->Last();
  } else if (action == "next") {
    desk.rows->Next();
  } else if (action == "prior") {
    desk.rows->Prior();
  } else if (action == "scroll") {
    desk.rows->FetchMore(100);
    QVERIFY(!desk.rows->CanFetchMore());
    QCOMPARE(desk.rows->RowValue(desk.rows->RowCount() - 1, 0).toInt(), 300);
  } else if (action == "count") {
    QCOMPARE(desk.rows->CountRows(), qint64(kRows - 2));
  } else if (action == "count steps") {
    Dataset::CountProgress counting;
    while (!desk.rows->CountStep(counting, 7)) {
    }
    QCOMPARE(counting.Rows(), qint64(kRows - 2));
  } else if (action == "locate") {
    QVERIFY(desk.Go("EMPNO", 270));
  } else if (action == "find") {
    QVERIFY(desk.rows->FindFirst("LASTNAME", "Apellido 27"));
  } else if (action == "refresh") {
    desk.rows->Refresh();
  } else if (action == "order") {
    desk.rows->SetOrder({{"LASTNAME", true}});
    QCOMPARE(desk.rows->Order().size(), 1);
  } else if (action == "filter") {
    desk.rows->SetFilter("LASTNAME", "Apellido 27");
    QVERIFY(desk.rows->Filtered());
  } else if (action == "find step") {
    while (!desk.rows->FindStep(finding, 5)) {
    }
    QVERIFY(finding.Found());
  } else if (action == "export") {
    QStringList numbers;
    QCOMPARE(desk.rows->ReadAllAsText({"EMPNO"},
                                      [&](const QStringList& row) {
                                        numbers << row.front();
                                        return true;
                                      }),
             qint64(kRows - 2));
    QCOMPARE(numbers.front(), QString("10"));
  }
  QCOMPARE(desk.Value("EMPNO").toInt(), empno);
  QVERIFY(desk.database.Connected());
}

void ReconnectTest::serverStillAway() {
  SharedDesk desk(server_.databaseName(), "EMPLOYEE");
  QVERIFY(desk.Go("EMPNO", 140));
  desk.Set("PHONEEXT", "8888");
  server_.Stop();
  // Each action says the server is away, and the rows and the typed value stay as they were.
  for (int i = 0; i < 2; ++i) {
    try {
      if (i == 0)
        desk.rows->Post();
      else
        desk.rows->Last();
      QFAIL("no error without the server");
    } catch (const DatabaseError& e) {
      QCOMPARE(e.message(), QString("No se puede conectar con el servidor de bases de datos"));
    }
    QCOMPARE(desk.rows->State(), DatasetState::Edit);
    QCOMPARE(desk.Value("EMPNO").toInt(), 140);
    QCOMPARE(desk.Value("PHONEEXT").toString(), QString("8888"));
  }
  QVERIFY2(server_.Start(), qPrintable(server_.error()));
  desk.rows->Post();
  QCOMPARE(Stored("EMPLOYEE", "EMPNO", "PHONEEXT", "8888"), QVariantList{140});
}

QTEST_GUILESS_MAIN(ReconnectTest)
#include "tst_Reconnect.moc"
