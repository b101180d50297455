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
  void changesMergeByColumn_data();
  void changesMergeByColumn();
  void questionAnsweredWhileAnOutsideClientWrites_data();
  void questionAnsweredWhileAnOutsideClientWrites();
  void keyHeldByAnUncommittedRow_data();
  void keyHeldByAnUncommittedRow();
  void stoppedServer();
  void reconnectKeepsEveryDataset();

 private:
  // Committed value of one column of one employee (or row of a table by its key), read afresh
  // (invalid: no such row).
  QVariant Stored(int empno, const QString& column);
  QVariant StoredIn(const QString& table, const QVariant& key, const QString& column);
  // A committed row of its own for a case: the sample's values, then those of start.
  void NewRow(const QString& table, const QVariant& key, const QVariantMap& start);
  FirebirdServer server_;
};

namespace {

QString KeyColumn(const QString& table) {
  return table == "BIOLIFE" ? QStringLiteral("SPECIES_NO") : QStringLiteral("EMPNO");
}

// A value as a test compares it: null, or its bytes (text in UTF-8).
QString Shown(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return QStringLiteral("<null>");
  return QString::fromLatin1(value.toByteArray().toHex());
}

QStringList NamesOf(const QList<RowConflictField>& fields) {
  QStringList names;
  for (const RowConflictField& f : fields) names << f.name;
  names.sort();
  return names;
}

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
  return StoredIn("EMPLOYEE", empno, column);
}

QVariant SharedDatabaseTest::StoredIn(const QString& table, const QVariant& key,
                                      const QString& column) {
  Database db;
  db.SetDatabaseName(server_.databaseName());
  Transaction t;
  t.SetDefaultDatabase(&db);
  Statement s(
      db, t, QStringLiteral("select %1 from %2 where %3 = ?").arg(column, table, KeyColumn(table)));
  s.SetParam(0, key);
  return s.Fetch() ? s.ColumnValue(0) : QVariant();
}

void SharedDatabaseTest::NewRow(const QString& table, const QVariant& key,
                                const QVariantMap& start) {
  QVariantMap values =
      table == "BIOLIFE"
          ? QVariantMap{{"CATEGORY", "Categoría"},
                        {"COMMON_NAME", "Común"},
                        {"NOTES", "Notas de partida"},
                        {"GRAPHIC", QByteArray("imagen de partida\0\x01\x02", 20)}}
          : QVariantMap{{"LASTNAME", "Apellido"}, {"FIRSTNAME", "Nombre"}, {"PHONEEXT", "100"}};
  values.insert(start);
  SharedDesk setUp(server_.databaseName(), table);
  setUp.rows->Insert();
  setUp.rows->FieldByName(KeyColumn(table)).SetValue(key);
  for (auto it = values.cbegin(); it != values.cend(); ++it)
    setUp.rows->FieldByName(it.key()).SetValue(it.value());
  setUp.rows->Post();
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
  OtherProgram other(server_.databaseName());
  other.Run("update EMPLOYEE set PHONEEXT = '333' where EMPNO = ?", empno);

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
  other.held.Commit();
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

  // A save that leaves the notes as they were changed no blob, though the row was rewritten:
  // the question names only the column both changed.
  one.Set("CATEGORY", "Uno");
  one.rows->Post();
  two.Set("CATEGORY", "Dos");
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
  two.Set("NOTES", "Notas mías");
  two.rows->Post();
  QCOMPARE(two.conflicts.size(), 2);
  QCOMPARE(two.conflicts[1].fields.size(), 1);
  QCOMPARE(two.conflicts[1].fields[0].name, QString("NOTES"));
  QCOMPARE(two.conflicts[1].fields[0].theirs.toString(), QString("Notas nuevas"));
}

void SharedDatabaseTest::changesMergeByColumn_data() {
  QTest::addColumn<QString>("table");
  QTest::addColumn<bool>("recordModule");
  QTest::addColumn<QVariant>("key");
  QTest::addColumn<QVariantMap>("start");   // the row both users read (over the sample's)
  QTest::addColumn<QVariantMap>("theirs");  // what the first user saves
  QTest::addColumn<QVariantMap>("mine");    // what the second one then saves
  QTest::addColumn<QStringList>("asked");   // the columns the question names; none: no question
  QTest::addColumn<QStringList>("kept");    // the other user's changes the save says it kept

  const QVariant null;
  const QByteArray picture("otra imagen\0\xff", 13);
  int empno = 800;
  for (bool record : {false, true}) {
    const QString kind = record ? "record module: " : "table: ";
    auto row = [&](const char* name) {
      return &(QTest::newRow(qPrintable(kind + name))
               << QString("EMPLOYEE") << record << QVariant(empno++));
    };
    *row("other columns") << QVariantMap{} << QVariantMap{{"PHONEEXT", "111"}}
                          << QVariantMap{{"LASTNAME", "Mío"}} << QStringList{}
                          << QStringList{"PHONEEXT"};
    *row("theirs to null") << QVariantMap{} << QVariantMap{{"PHONEEXT", null}}
                           << QVariantMap{{"LASTNAME", "Mío"}} << QStringList{}
                           << QStringList{"PHONEEXT"};
    *row("theirs from null") << QVariantMap{{"PHONEEXT", null}} << QVariantMap{{"PHONEEXT", "111"}}
                             << QVariantMap{{"FIRSTNAME", "Mía"}} << QStringList{}
                             << QStringList{"PHONEEXT"};
    *row("mine to null") << QVariantMap{} << QVariantMap{{"LASTNAME", "Suyo"}}
                         << QVariantMap{{"PHONEEXT", null}} << QStringList{}
                         << QStringList{"LASTNAME"};
    *row("mine from null") << QVariantMap{{"PHONEEXT", null}} << QVariantMap{{"LASTNAME", "Suyo"}}
                           << QVariantMap{{"PHONEEXT", "222"}} << QStringList{}
                           << QStringList{"LASTNAME"};
    *row("the same change on both sides")
        << QVariantMap{} << QVariantMap{{"PHONEEXT", null}, {"LASTNAME", "Igual"}}
        << QVariantMap{{"PHONEEXT", null}, {"LASTNAME", "Igual"}} << QStringList{} << QStringList{};
    *row("one column on both sides, overwritten")
        << QVariantMap{} << QVariantMap{{"PHONEEXT", "111"}, {"LASTNAME", "Suyo"}}
        << QVariantMap{{"PHONEEXT", "222"}, {"FIRSTNAME", "Mía"}} << QStringList{"PHONEEXT"}
        << QStringList{"LASTNAME"};
  }
  double species = 90001;
  auto row = [&](const char* name) {
    return &(QTest::newRow(qPrintable(QString("species: ") + name))
             << QString("BIOLIFE") << false << QVariant(species++));
  };
  *row("their notes, my category")
      << QVariantMap{} << QVariantMap{{"NOTES", "Notas suyas"}} << QVariantMap{{"CATEGORY", "Mía"}}
      << QStringList{} << QStringList{"NOTES"};
  *row("their picture, my notes") << QVariantMap{} << QVariantMap{{"GRAPHIC", picture}}
                                  << QVariantMap{{"NOTES", "Notas mías"}} << QStringList{}
                                  << QStringList{"GRAPHIC"};
  *row("their notes to null, my picture")
      << QVariantMap{} << QVariantMap{{"NOTES", null}} << QVariantMap{{"GRAPHIC", picture}}
      << QStringList{} << QStringList{"NOTES"};
  *row("their picture from null, my name")
      << QVariantMap{{"GRAPHIC", null}} << QVariantMap{{"GRAPHIC", picture}}
      << QVariantMap{{"COMMON_NAME", "Mío"}} << QStringList{} << QStringList{"GRAPHIC"};
  *row("my picture to null, their notes")
      << QVariantMap{} << QVariantMap{{"NOTES", "Notas suyas"}} << QVariantMap{{"GRAPHIC", null}}
      << QStringList{} << QStringList{"NOTES"};
  *row("notes on both sides, overwritten")
      << QVariantMap{} << QVariantMap{{"NOTES", "Notas suyas"}, {"GRAPHIC", picture}}
      << QVariantMap{{"NOTES", "Notas mías"}, {"CATEGORY", "Mía"}} << QStringList{"NOTES"}
      << QStringList{"GRAPHIC"};
  *row("the same picture on both sides")
      << QVariantMap{} << QVariantMap{{"GRAPHIC", picture}} << QVariantMap{{"GRAPHIC", picture}}
      << QStringList{} << QStringList{};
}

void SharedDatabaseTest::changesMergeByColumn() {
  QFETCH(QString, table);
  QFETCH(bool, recordModule);
  QFETCH(QVariant, key);
  QFETCH(QVariantMap, start);
  QFETCH(QVariantMap, theirs);
  QFETCH(QVariantMap, mine);
  QFETCH(QStringList, asked);
  QFETCH(QStringList, kept);
  NewRow(table, key, start);
  const int empno = recordModule ? key.toInt() : 0;
  SharedDesk one(server_.databaseName(), table, empno);
  SharedDesk two(server_.databaseName(), table, empno);
  two.answer = ConflictChoice::Overwrite;
  QVERIFY(one.Go(KeyColumn(table), key));
  QVERIFY(two.Go(KeyColumn(table), key));
  for (auto it = mine.cbegin(); it != mine.cend(); ++it) two.Set(it.key(), it.value());
  for (auto it = theirs.cbegin(); it != theirs.cend(); ++it) one.Set(it.key(), it.value());
  one.rows->Post();

  two.rows->Post();
  QCOMPARE(two.rows->State(), DatasetState::Browse);
  QCOMPARE(two.conflicts.size(), asked.isEmpty() ? 0 : 1);
  if (!asked.isEmpty()) QCOMPARE(NamesOf(two.conflicts[0].fields), asked);
  QCOMPARE(two.othersKept.size(), kept.isEmpty() ? 0 : 1);
  if (!kept.isEmpty()) QCOMPARE(NamesOf(two.othersKept[0]), kept);

  // Each column as the user who changed it last saved it: the second one wherever they changed
  // it (an overwrite included), the first one everywhere else.
  QVariantMap expected = theirs;
  expected.insert(mine);
  for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
    QCOMPARE(Shown(StoredIn(table, key, it.key())), Shown(it.value()));
    QCOMPARE(Shown(two.Value(it.key())), Shown(it.value()));
  }
}

void SharedDatabaseTest::questionAnsweredWhileAnOutsideClientWrites_data() {
  QTest::addColumn<bool>("recordModule");
  QTest::addColumn<int>("empno");
  QTest::addColumn<bool>("isql");       // the other writer: isql-fb, else another desktop
  QTest::addColumn<QString>("column");  // what it sets while the question is open
  QTest::addColumn<QString>("value");
  QTest::addColumn<int>("questions");  // how many the save asks in all
  QTest::addColumn<QString>("phone");  // PHONEEXT stored in the end
  QTest::addColumn<QString>("lastName");
  int empno = 850;
  for (bool record : {false, true}) {
    for (bool isql : {true, false}) {
      const QString kind =
          QString(record ? "record module" : "table") + (isql ? ", isql-fb: " : ", desktop: ");
      QTest::newRow(qPrintable(kind + "another column meanwhile"))
          << record << empno++ << isql << "LASTNAME"
          << "Desde fuera" << 1 << "222"
          << "Desde fuera";
      QTest::newRow(qPrintable(kind + "the same column meanwhile: asked again"))
          << record << empno++ << isql << "PHONEEXT"
          << "444" << 2 << "222"
          << "Apellido";
    }
  }
}

void SharedDatabaseTest::questionAnsweredWhileAnOutsideClientWrites() {
  QFETCH(bool, recordModule);
  QFETCH(int, empno);
  QFETCH(bool, isql);
  QFETCH(QString, column);
  QFETCH(QString, value);
  QFETCH(int, questions);
  QFETCH(QString, phone);
  QFETCH(QString, lastName);
  NewRow("EMPLOYEE", empno, {});
  SharedDesk one(server_.databaseName(), "EMPLOYEE", recordModule ? empno : 0);
  SharedDesk two(server_.databaseName(), "EMPLOYEE", recordModule ? empno : 0);
  QVERIFY(one.Go("EMPNO", empno));
  QVERIFY(two.Go("EMPNO", empno));
  two.Set("PHONEEXT", "222");
  one.Set("PHONEEXT", "111");
  one.rows->Post();

  // While the question is open, nobody else writing the row is held: not isql-fb in wait mode
  // (its lock timeout makes a held row fail it instead of hanging the test), nor a desktop,
  // which would be told that another user is changing the row.
  bool outsideWrote = false;
  QString outsideError;
  two.whileAsked = [&] {
    if (two.conflicts.size() > 1) return;
    if (isql) {
      outsideWrote = RunIsql(server_.databaseName(),
                             QStringLiteral("set transaction wait lock timeout 10;\n"
                                            "update EMPLOYEE set %1 = '%2' where EMPNO = %3;\n"
                                            "commit;\n")
                                 .arg(column, value)
                                 .arg(empno));
      return;
    }
    try {
      SharedDesk three(server_.databaseName(), "EMPLOYEE");
      if (!three.Go("EMPNO", empno)) return;
      three.Set(column, value);
      three.rows->Post();
      outsideWrote = true;
    } catch (const DatabaseError& e) {
      outsideError = e.message();
    }
  };
  two.answer = ConflictChoice::Overwrite;
  two.rows->Post();
  QVERIFY2(outsideWrote, qPrintable(outsideError));
  // The answer was applied by a new check: a change to the same column meanwhile asks again,
  // with the outside client's value; one to another column is kept.
  QCOMPARE(two.conflicts.size(), questions);
  if (questions > 1) {
    QCOMPARE(two.conflicts[1].fields.size(), 1);
    QCOMPARE(two.conflicts[1].fields[0].theirs.toString(), QString("444"));
    QCOMPARE(two.conflicts[1].fields[0].start.toString(), QString("111"));
  }
  QCOMPARE(two.rows->State(), DatasetState::Browse);
  QCOMPARE(Stored(empno, "PHONEEXT").toString(), phone);
  QCOMPARE(Stored(empno, "LASTNAME").toString(), lastName);
}

void SharedDatabaseTest::keyHeldByAnUncommittedRow_data() {
  QTest::addColumn<bool>("recordModule");
  QTest::addColumn<int>("empno");
  QTest::newRow("table") << false << 870;
  QTest::newRow("record module") << true << 871;
}

void SharedDatabaseTest::keyHeldByAnUncommittedRow() {
  QFETCH(bool, recordModule);
  QFETCH(int, empno);
  // Another program's new row with that key, not committed yet.
  OtherProgram other(server_.databaseName());
  other.Run("insert into EMPLOYEE (EMPNO, LASTNAME) values (?, 'Suyo')", empno);

  SharedDesk desk(server_.databaseName(), "EMPLOYEE", recordModule ? empno : 0);
  desk.rows->Insert();
  desk.rows->FieldByName("EMPNO").SetValue(empno);
  desk.rows->FieldByName("LASTNAME").SetValue("Mío");
  try {
    desk.rows->Post();
    QFAIL("saved a key another transaction holds");
  } catch (const DatabaseError& e) {
    QCOMPARE(e.message(),
             QString("Otro usuario está grabando un registro con esa clave; inténtelo de nuevo"));
  }
  QCOMPARE(desk.rows->State(), DatasetState::Insert);
  QCOMPARE(desk.Value("LASTNAME").toString(), QString("Mío"));

  // Once that row is committed, it is a duplicate like any other; once it is gone, the same
  // typed values save.
  other.held.CommitRetaining();
  try {
    desk.rows->Post();
    QFAIL("saved a duplicate key");
  } catch (const DatabaseError& e) {
    QCOMPARE(e.message(), QString("Ya existe un registro con esa clave"));
  }
  QCOMPARE(desk.rows->State(), DatasetState::Insert);
  other.Run("delete from EMPLOYEE where EMPNO = ?", empno);
  other.held.Commit();
  desk.rows->Post();
  QCOMPARE(Stored(empno, "LASTNAME").toString(), QString("Mío"));
}

void SharedDatabaseTest::stoppedServer() {
  SharedDesk desk(server_.databaseName(), "EMPLOYEE");
  QVERIFY(desk.Go("EMPNO", 60));
  desk.Set("PHONEEXT", "777");
  server_.Stop();

  // The next actions fail at once with a Spanish message (the first one finds the connection
  // gone and cannot connect again yet, nor can the next one); the typed value stays.
  const QStringList said{"No se puede conectar con el servidor de bases de datos",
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
  // The first action meets the dead connection, connects again and puts both back: the
  // insertion is saved at once, the browser stands on its row.
  record.Post();
  QCOMPARE(record.State(), DatasetState::Browse);
  QCOMPARE(Stored(901, "LASTNAME").toString(), QString("Nuevo"));
  desk.rows->Refresh();
  QCOMPARE(desk.rows->RecNo(), row);
  QCOMPARE(desk.Value("EMPNO").toInt(), 63);

  // Its connection was found gone with the others': its next action connects at once.
  species.rows->Post();
  QCOMPARE(species.Value("SPECIES_NO"), speciesNo);
  QCOMPARE(species.Value("CATEGORY").toString(), QString("Reconexión"));
  QVERIFY(!species.Value("GRAPHIC").toByteArray().isEmpty());
}

QTEST_GUILESS_MAIN(SharedDatabaseTest)
#include "tst_SharedDatabase.moc"
