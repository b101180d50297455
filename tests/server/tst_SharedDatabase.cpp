// Several connections of our data layer on one database through a Firebird server: what each
// user sees, and how a save or delete that meets another user's change is refused or settled.

#include <QtTest>

#include "tests/server/SharedDesk.h"
#include "tests/support/server/FirebirdServer.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Statement.h"

class SharedDatabaseTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void rowSavedByOneIsSeenByTheOtherAtRefresh();
  void conflicts_data();
  void conflicts();
  void changesToAndFromNullAreConflicts_data();
  void changesToAndFromNullAreConflicts();
  void rowHeldByAnUncommittedTransaction();
  void insertOfTheSameKey();
  void blobsComparedByContent();
  void stoppedServer();
  void reconnectKeepsEveryDataset();

 private:
  // Committed value of one column of one employee, read afresh (invalid: no such row).
  QVariant Stored(int empno, const QString& column);
  FirebirdServer server_;
};

namespace {

const char* const kDeletedWhileEditing =
    "Otro usuario ha borrado este registro mientras usted lo editaba: no se puede guardar. Sus "
    "cambios siguen en pantalla";

}  // namespace

void SharedDatabaseTest::initTestCase() {
  const QString unavailable = FirebirdServer::UnavailableReason();
  if (!unavailable.isEmpty()) QSKIP(qPrintable(unavailable));
  QVERIFY2(server_.Start(), qPrintable(server_.error()));
  // The client library takes the password from its standard variable.
  qputenv("ISC_PASSWORD", server_.password().toUtf8());
}

QVariant SharedDatabaseTest::Stored(int empno, const QString& column) {
  Database db;
  db.SetDatabaseName(server_.databaseName());
  Transaction t;
  t.SetDefaultDatabase(&db);
  Statement s(db, t, QStringLiteral("select %1 from EMPLOYEE where EMPNO = ?").arg(column));
  s.SetParam(0, empno);
  return s.Fetch() ? s.ColumnValue(0) : QVariant();
}

void SharedDatabaseTest::rowSavedByOneIsSeenByTheOtherAtRefresh() {
  SharedDesk first(server_.databaseName(), "EMPLOYEE");
  SharedDesk second(server_.databaseName(), "EMPLOYEE");
  QVERIFY(first.Go("EMPNO", 2));
  QVERIFY(second.Go("EMPNO", 2));
  first.Set("PHONEEXT", "999");
  first.rows->Post();
  QCOMPARE(second.Value("PHONEEXT").toString(), QString("201"));  // as it read it
  second.rows->Refresh();
  QCOMPARE(second.Value("PHONEEXT").toString(), QString("999"));
  QVERIFY(second.conflicts.isEmpty() && first.conflicts.isEmpty());
}

void SharedDatabaseTest::conflicts_data() {
  QTest::addColumn<bool>("recordModule");  // the record module's SQL dataset, else the table's
  QTest::addColumn<int>("empno");
  QTest::addColumn<QString>("first");   // what the first user does and saves: edit, delete
  QTest::addColumn<QString>("second");  // what the second one then does: edit, delete
  QTest::addColumn<int>("answer");      // the second one's answer to the question
  QTest::addColumn<QString>("error");   // the second one's error ("" none)
  QTest::addColumn<bool>("asked");
  QTest::addColumn<QString>("stored");  // PHONEEXT stored in the end ("<gone>": no row)
  QTest::addColumn<QString>("shown");   // PHONEEXT the second one shows in the end
  QTest::addColumn<bool>("editing");    // the second one still in edit state

  const int keep = int(ConflictChoice::KeepEditing);
  const int discard = int(ConflictChoice::Discard);
  const int overwrite = int(ConflictChoice::Overwrite);
  // Each case takes an employee of its own from the sample.
  const QList<int> employees{4, 5, 8, 11, 14, 15, 17, 20, 23, 29, 31, 34, 37, 40, 42, 45, 48, 51};
  int next = 0;
  for (bool record : {false, true}) {
    const QString kind = record ? "record module: " : "table: ";
    auto row = [&](const char* name) {
      return &(QTest::newRow(qPrintable(kind + name)) << record << employees.at(next++));
    };
    *row("nobody else changed it") << ""
                                   << "edit" << keep << "" << false << "222"
                                   << "222" << false;
    *row("edit/edit, keep editing") << "edit"
                                    << "edit" << keep << "" << true << "111"
                                    << "222" << true;
    *row("edit/edit, discard") << "edit"
                               << "edit" << discard << "" << true << "111"
                               << "111" << false;
    *row("edit/edit, overwrite") << "edit"
                                 << "edit" << overwrite << "" << true << "222"
                                 << "222" << false;
    *row("edit/delete, cancel") << "edit"
                                << "delete" << keep << "" << true << "111"
                                << "<start>" << false;
    *row("edit/delete, see theirs") << "edit"
                                    << "delete" << discard << "" << true << "111"
                                    << "111" << false;
    *row("edit/delete, delete all the same") << "edit"
                                             << "delete" << overwrite << "" << true << "<gone>"
                                             << "" << false;
    *row("delete/edit") << "delete"
                        << "edit" << overwrite << kDeletedWhileEditing << false << "<gone>"
                        << "222" << true;
    *row("delete/delete") << "delete"
                          << "delete" << overwrite
                          << "Otro usuario ya ha borrado este registro. Vuelva a leer los datos "
                             "para ver los que quedan"
                          << false << "<gone>"
                          << "<start>" << false;
  }
}

void SharedDatabaseTest::conflicts() {
  QFETCH(bool, recordModule);
  QFETCH(int, empno);
  QFETCH(QString, first);
  QFETCH(QString, second);
  QFETCH(int, answer);
  QFETCH(QString, error);
  QFETCH(bool, asked);
  QFETCH(QString, stored);
  QFETCH(QString, shown);
  QFETCH(bool, editing);
  const QVariant start = Stored(empno, "PHONEEXT");
  QVERIFY(start.isValid());
  if (shown == "<start>") shown = start.toString();

  SharedDesk one(server_.databaseName(), "EMPLOYEE", recordModule ? empno : 0);
  SharedDesk two(server_.databaseName(), "EMPLOYEE", recordModule ? empno : 0);
  two.answer = ConflictChoice(answer);
  QVERIFY(one.Go("EMPNO", empno));
  QVERIFY(two.Go("EMPNO", empno));
  if (second == "edit") two.Set("PHONEEXT", "222");  // typed, not yet saved

  if (first == "edit") {
    one.Set("PHONEEXT", "111");
    one.rows->Post();
  } else if (first == "delete") {
    one.rows->Delete();
  }

  QString raised;
  try {
    if (second == "edit")
      two.rows->Post();
    else
      two.rows->Delete();
  } catch (const SilentAbort&) {
    // the user chose to stop; nothing more is said
  } catch (const DatabaseError& e) {
    raised = e.message();
  }
  QCOMPARE(raised, error);
  QCOMPARE(two.conflicts.size(), asked ? 1 : 0);
  if (asked) {
    const RowConflict& c = two.conflicts.constFirst();
    QCOMPARE(c.deleting, second == "delete");
    QCOMPARE(c.fields.size(), 1);  // only the column the first user changed
    QCOMPARE(c.fields[0].name, QString("PHONEEXT"));
    QCOMPARE(c.fields[0].theirs.toString(), QString("111"));
    QCOMPARE(c.fields[0].start.toString(), start.toString());
  }
  const QVariant now = Stored(empno, "PHONEEXT");
  QCOMPARE(now.isValid() ? now.toString() : QString("<gone>"), stored);
  QCOMPARE(two.rows->State() == DatasetState::Edit, editing);
  if (!shown.isEmpty()) QCOMPARE(two.Value("PHONEEXT").toString(), shown);
  // The row lock of the check is gone whatever was chosen: the first user can write again.
  if (now.isValid() && first == "edit") {
    QVERIFY(one.Go("EMPNO", empno));
    one.rows->Refresh();
    one.Set("LASTNAME", "Siguiente");
    one.rows->Post();
    QCOMPARE(Stored(empno, "LASTNAME").toString(), QString("Siguiente"));
  }
}

void SharedDatabaseTest::changesToAndFromNullAreConflicts_data() {
  QTest::addColumn<bool>("recordModule");
  QTest::addColumn<int>("empno");
  QTest::addColumn<QVariant>("start");   // PHONEEXT both users read
  QTest::addColumn<QVariant>("theirs");  // what the first user saves
  int empno = 66;                        // 66, 69, 72, 75: employees no other case takes
  for (bool record : {false, true}) {
    const QString kind = record ? "record module: " : "table: ";
    QTest::newRow(qPrintable(kind + "from null"))
        << record << empno << QVariant() << QVariant("111");
    empno += 3;
    QTest::newRow(qPrintable(kind + "to null")) << record << empno << QVariant("333") << QVariant();
    empno += 3;
  }
}

void SharedDatabaseTest::changesToAndFromNullAreConflicts() {
  // A NULL compares as unknown in SQL: the check must still see a value that became or stopped
  // being NULL as another user's change.
  QFETCH(bool, recordModule);
  QFETCH(int, empno);
  QFETCH(QVariant, start);
  QFETCH(QVariant, theirs);
  {
    SharedDesk setUp(server_.databaseName(), "EMPLOYEE");
    QVERIFY(setUp.Go("EMPNO", empno));
    setUp.Set("PHONEEXT", start);
    setUp.rows->Post();
  }
  QCOMPARE(Stored(empno, "PHONEEXT").isNull(), start.isNull());
  SharedDesk one(server_.databaseName(), "EMPLOYEE", recordModule ? empno : 0);
  SharedDesk two(server_.databaseName(), "EMPLOYEE", recordModule ? empno : 0);
  QVERIFY(one.Go("EMPNO", empno));
  QVERIFY(two.Go("EMPNO", empno));
  two.Set("PHONEEXT", "222");
  one.Set("PHONEEXT", theirs);
  one.rows->Post();
  try {
    two.rows->Post();
  } catch (const SilentAbort&) {
  }
  QCOMPARE(two.conflicts.size(), 1);
  const RowConflict& c = two.conflicts.constFirst();
  QCOMPARE(c.fields.size(), 1);
  QCOMPARE(c.fields[0].name, QString("PHONEEXT"));
  QCOMPARE(c.fields[0].theirs.isNull(), theirs.isNull());
  QCOMPARE(c.fields[0].start.isNull(), start.isNull());
  // Kept editing: the first user's value stays stored, the second one's typed value shown.
  QCOMPARE(Stored(empno, "PHONEEXT").isNull(), theirs.isNull());
  QCOMPARE(two.rows->State(), DatasetState::Edit);
  QCOMPARE(two.Value("PHONEEXT").toString(), QString("222"));
}

void SharedDatabaseTest::rowHeldByAnUncommittedTransaction() {
  const int empno = 26;
  SharedDesk desk(server_.databaseName(), "EMPLOYEE");
  QVERIFY(desk.Go("EMPNO", empno));
  desk.Set("PHONEEXT", "222");

  // Another program's change, not committed yet (as an isql-fb session would hold it).
  Database other;
  other.SetDatabaseName(server_.databaseName());
  Transaction held;
  held.SetDefaultDatabase(&other);
  held.SetParams(TransactionParams());
  Statement update(other, held, "update EMPLOYEE set PHONEEXT = '333' where EMPNO = ?");
  update.SetParam(0, empno);
  update.Execute();

  try {
    desk.rows->Post();
    QFAIL("saved over a held row");
  } catch (const DatabaseError& e) {
    QCOMPARE(e.message(), QString("Otro usuario está modificando este registro"));
  }
  QCOMPARE(desk.rows->State(), DatasetState::Edit);
  QCOMPARE(desk.Value("PHONEEXT").toString(), QString("222"));
  QVERIFY(desk.conflicts.isEmpty());

  // Once the other program commits, the save meets the change and asks.
  held.Commit();
  desk.answer = ConflictChoice::Overwrite;
  desk.rows->Post();
  QCOMPARE(desk.conflicts.size(), 1);
  QCOMPARE(Stored(empno, "PHONEEXT").toString(), QString("222"));
}

void SharedDatabaseTest::insertOfTheSameKey() {
  SharedDesk one(server_.databaseName(), "EMPLOYEE");
  SharedDesk two(server_.databaseName(), "EMPLOYEE");
  for (SharedDesk* desk : {&one, &two}) {
    desk->rows->Insert();
    desk->rows->FieldByName("EMPNO").SetValue(900);
    desk->rows->FieldByName("LASTNAME").SetValue(desk == &one ? "Primero" : "Segundo");
  }
  one.rows->Post();
  try {
    two.rows->Post();
    QFAIL("the same key twice");
  } catch (const DatabaseError& e) {
    QCOMPARE(e.message(), QString("Ya existe un registro con esa clave"));
  }
  QCOMPARE(two.rows->State(), DatasetState::Insert);
  QCOMPARE(two.Value("LASTNAME").toString(), QString("Segundo"));
  QCOMPARE(Stored(900, "LASTNAME").toString(), QString("Primero"));
  QVERIFY(one.conflicts.isEmpty() && two.conflicts.isEmpty());
}

void SharedDatabaseTest::blobsComparedByContent() {
  SharedDesk one(server_.databaseName(), "BIOLIFE");
  SharedDesk two(server_.databaseName(), "BIOLIFE");
  const QVariant species = one.Value("SPECIES_NO");
  QVERIFY(two.Go("SPECIES_NO", species));

  // A save that leaves the notes as they were is no conflict, though the row was rewritten.
  one.Set("CATEGORY", "Uno");
  one.rows->Post();
  two.Set("COMMON_NAME", "Dos");
  two.answer = ConflictChoice::Overwrite;
  two.rows->Post();
  QCOMPARE(two.conflicts.size(), 1);
  QCOMPARE(two.conflicts[0].fields.size(), 1);
  QCOMPARE(two.conflicts[0].fields[0].name, QString("CATEGORY"));

  // New notes are a change of content.
  QVERIFY(one.Go("SPECIES_NO", species));
  one.rows->Refresh();
  two.rows->Refresh();
  one.Set("NOTES", "Notas nuevas");
  one.rows->Post();
  two.Set("COMMON_NAME", "Tres");
  two.rows->Post();
  QCOMPARE(two.conflicts.size(), 2);
  QCOMPARE(two.conflicts[1].fields.size(), 1);
  QCOMPARE(two.conflicts[1].fields[0].name, QString("NOTES"));
  QCOMPARE(two.conflicts[1].fields[0].theirs.toString(), QString("Notas nuevas"));
}

void SharedDatabaseTest::stoppedServer() {
  SharedDesk desk(server_.databaseName(), "EMPLOYEE");
  QVERIFY(desk.Go("EMPNO", 60));
  desk.Set("PHONEEXT", "777");
  server_.Stop();

  // The next actions fail at once with a Spanish message (the first one finds the connection
  // gone, the next ones cannot connect again yet); the typed value stays.
  const QStringList said{"Se ha perdido la conexión con la base de datos",
                         "No se puede conectar con el servidor de bases de datos"};
  for (int i = 0; i < said.size(); ++i) {
    try {
      if (i == 0)
        desk.rows->Post();
      else
        desk.rows->Refresh();
      QFAIL("no error without the server");
    } catch (const DatabaseError& e) {
      QCOMPARE(e.message(), said[i]);
    }
    QCOMPARE(desk.rows->State(), DatasetState::Edit);
    QCOMPARE(desk.Value("PHONEEXT").toString(), QString("777"));
  }

  // A connection attempt while it is down says so too.
  Database late;
  late.SetDatabaseName(server_.databaseName());
  try {
    late.Open();
    QFAIL("connected without the server");
  } catch (const DatabaseError& e) {
    QCOMPARE(e.message(), QString("No se puede conectar con el servidor de bases de datos"));
  }
  QVERIFY2(server_.Start(), qPrintable(server_.error()));

  // With the server back, the next action connects again: the dataset reopens on its row with
  // the typed value, and the save goes through.
  desk.rows->Post();
  QCOMPARE(desk.rows->State(), DatasetState::Browse);
  QCOMPARE(desk.Value("EMPNO").toInt(), 60);
  QCOMPARE(Stored(60, "PHONEEXT").toString(), QString("777"));
  QVERIFY(desk.database.Connected());
}

void SharedDatabaseTest::reconnectKeepsEveryDataset() {
  // A browser on its row, the record module inserting, both on one connection.
  SharedDesk desk(server_.databaseName(), "EMPLOYEE");
  SqlDataset record;
  record.SetDatabase(&desk.database);
  record.SetTransaction(&desk.transaction);
  record.SetSelectSQL(EmpleadoSelectSQL());
  record.SetInsertSQL(EmpleadoInsertSQL());
  record.SetModifySQL(EmpleadoModifySQL());
  record.SetDeleteSQL(EmpleadoDeleteSQL());
  record.SetRefreshSQL(EmpleadoRefreshSQL());
  record.SetParam(0, 901);
  record.AfterPost = [&](Dataset&) { desk.transaction.CommitRetaining(); };
  record.Open();
  record.Insert();
  record.FieldByName("EMPNO").SetValue(901);
  record.FieldByName("LASTNAME").SetValue("Nuevo");
  QVERIFY(desk.Go("EMPNO", 63));
  const int row = desk.rows->RecNo();
  // A species edited on a connection of its own; its pictures and notes stay untouched.
  SharedDesk species(server_.databaseName(), "BIOLIFE");
  const QVariant speciesNo = species.Value("SPECIES_NO");
  species.Set("CATEGORY", "Reconexión");

  server_.Stop();
  QVERIFY2(server_.Start(), qPrintable(server_.error()));
  // The first action meets the dead connection and says so; the next one, on another dataset
  // of the connection, connects again and puts both back.
  QVERIFY_THROWS_EXCEPTION(DatabaseError, record.Post());
  QCOMPARE(record.State(), DatasetState::Insert);
  desk.rows->Refresh();
  QCOMPARE(desk.rows->RecNo(), row);
  QCOMPARE(desk.Value("EMPNO").toInt(), 63);
  QCOMPARE(record.State(), DatasetState::Insert);
  QCOMPARE(record.FieldByName("LASTNAME").Value().toString(), QString("Nuevo"));
  record.Post();
  QCOMPARE(Stored(901, "LASTNAME").toString(), QString("Nuevo"));

  // Its connection was found gone with the others': its next action connects at once.
  species.rows->Post();
  QCOMPARE(species.Value("SPECIES_NO"), speciesNo);
  QCOMPARE(species.Value("CATEGORY").toString(), QString("Reconexión"));
  QVERIFY(!species.Value("GRAPHIC").toByteArray().isEmpty());
}

QTEST_GUILESS_MAIN(SharedDatabaseTest)
#include "tst_SharedDatabase.moc"
