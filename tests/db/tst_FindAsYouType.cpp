// Find as the user types, key by key, against a plain select of the first matching row in the
// same order: names sharing a long beginning in several spellings (the index finds some, the
// insensitive comparison the others), nulls and ties, numbers found by ranges of values, the
// search going on from its last match while another user adds and takes away rows, and a
// search dropped half way leaving the dataset and its transaction usable.

#include <QtTest>
#include <utility>

#include "data/Schema.h"
#include "tests/db/DbTestSupport.h"
#include "toolkit/db/Statement.h"
#include "toolkit/db/TableDataset.h"

class FindAsYouTypeTest : public QObject {
  Q_OBJECT

 private slots:
  void typedKeyByKey_data();
  void typedKeyByKey();
  void nameOrderJumpsOverNames_data();
  void nameOrderJumpsOverNames();
  void numbersByRanges_data();
  void numbersByRanges();
  void findNextBothWays_data();
  void findNextBothWays();
  void sortedOrderReadsOnToANearMatch_data();
  void sortedOrderReadsOnToANearMatch();
  void goesOnWhileAnotherUserChangesRows();
  void droppedSearchLeavesTheDatasetUsable_data();
  void droppedSearchLeavesTheDatasetUsable();
};

namespace {

constexpr int kRows = 1200;
constexpr int kSlice = 37;  // small, so that a search takes many steps

// EMPLOYEE with names that share "Fernández " and differ after it, in several spellings
// (capitals, no accents), ties of the same name, and nulls. Rows are numbered 1..kRows; the
// spellings the index cannot find for a typed "fernández zamora" come before those it finds.
void FillEmployees(TestDatabase& db, bool namedIndexesOnly = false) {
  CreateSchema(db.database(), db.transaction());
  if (namedIndexesOnly)
    for (const char* index : {"BYNAME_EMPNO", "BYNAME_EMPNO_DESC", "EMPLOYEE0_DESC"})
      db.exec(QStringLiteral("drop index %1").arg(QLatin1String(index)));
  db.exec(
      QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                     "insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME, SALARY) values (:i, "
                     "'Fernández ' || decode(mod(:i, 5), 0, 'Aranda', 1, 'Bermejo', 2, 'Ortega', "
                     "3, 'Zamorano', 'Zubiri'), decode(mod(:i, 3), 0, 'Ana', 1, 'Luis', null), "
                     "mod(:i * 37, 1000)); i = i + 1; end end")
          .arg(kRows));
  db.exec("update EMPLOYEE set LASTNAME = null where mod(EMPNO, 97) = 0");
  db.exec("update EMPLOYEE set LASTNAME = 'fernandez zamora' where EMPNO in (300, 301)");
  db.exec("update EMPLOYEE set LASTNAME = 'FERNANDEZ ZAMORA' where EMPNO = 650");
  db.exec("update EMPLOYEE set LASTNAME = 'Fernández Zamora' where EMPNO in (800, 801, 1100)");
  db.exec("update EMPLOYEE set LASTNAME = 'FERNÁNDEZ ZAMORA' where EMPNO = 950");
}

void Open(TableDataset& ds, TestDatabase& db, const QList<SortColumn>& order) {
  ds.SetDatabase(&db.database());
  ds.SetTransaction(&db.transaction());
  ds.SetTableName("EMPLOYEE");
  ds.SetSequentialReach(40);
  ds.Open();
  ds.SetOrder(order);
}

// The first row in that order whose field starts with text, ignoring case and accents, read
// by a plain select; 0 when none.
int FirstMatch(TestDatabase& db, const QString& condition, const QString& orderBy) {
  const QVariant first = db.scalar(QStringLiteral("select first 1 EMPNO from EMPLOYEE where %1 "
                                                  "order by %2")
                                       .arg(condition, orderBy));
  return first.isValid() ? first.toInt() : 0;
}

// The search as the grid's find bar runs it: started, then stepped until it is over.
bool Find(Dataset& ds, Dataset::FindProgress& progress, const QString& field, const QString& text) {
  ds.StartFind(progress, field, text);
  while (!ds.FindStep(progress, kSlice)) {
  }
  return progress.Found();
}

// Case and accents aside, as the search compares.
QString Folded(const QString& text) {
  QString out;
  for (const QChar c : text.normalized(QString::NormalizationForm_KD))
    if (c.category() != QChar::Mark_NonSpacing) out += c;
  return out.toCaseFolded();
}

QStringList Prefixes(const QString& text) {
  QStringList out;
  for (qsizetype n = 1; n <= text.size(); ++n) out << text.left(n);
  return out;
}

// Names sharing long beginnings that differ in one letter, its case or its accent, an accent
// written apart, two spaces, a name that is a beginning of another, each three times (ties, one
// with no first name), numbered against the key's order.
void AddSpellings(TestDatabase& db) {
  const QStringList names = {QString::fromUtf8("Fernández Zamora"),
                             QString::fromUtf8("Fernández Zamoran"),
                             QString::fromUtf8("Fernández Zamorano"),
                             QString::fromUtf8("FERNÁNDEZ ZAMORANA"),
                             QString::fromUtf8("fernandez zamorana"),
                             QString::fromUtf8("Fernández ZAMORAÑA"),
                             QString::fromUtf8("Fernández  Zamora"),
                             QString::fromUtf8("Fernández"),
                             QString::fromUtf8("Fernández Z"),
                             QString::fromUtf8("Fernández Zá"),
                             QString::fromUtf8("Fernández Zb"),
                             QString::fromUtf8("Fernández Zª"),
                             QString::fromUtf8("Fernandez Za\xcc\x81"),
                             QString::fromUtf8("Fernández Zzz"),
                             QString::fromUtf8("Ñandú"),
                             QString::fromUtf8("ñu"),
                             QString::fromUtf8("Zamora"),
                             QString::fromUtf8("zamora fernández"),
                             QString::fromUtf8("Fernández Zamorana")};
  for (int i = 0; i < names.size(); ++i)
    for (int tie = 0; tie < 3; ++tie)  // ties of the same name, added against the key's order
      db.exec(QStringLiteral("insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME) values (%1, "
                             "'%2', %3)")
                  .arg(3000 + i + (2 - tie) * 100)
                  .arg(names[i], tie == 1 ? QStringLiteral("null") : QStringLiteral("'Ana'")));
}

// An order and its plain ORDER BY.
// (with the indexes a user's database has: only the key's and BYNAME).
void AddOrders() {
  QTest::addColumn<QList<SortColumn>>("order");
  QTest::addColumn<QString>("orderBy");
  QTest::addColumn<bool>("namedIndexesOnly");
  for (const bool named : {false, true}) {
    const QString only = named ? QStringLiteral(", named indexes only") : QString();
    QTest::newRow(qPrintable("table order" + only)) << QList<SortColumn>{} << "EMPNO" << named;
    QTest::newRow(qPrintable("by number, descending" + only))
        << QList<SortColumn>{{"EMPNO", true}} << "EMPNO desc" << named;
    // Through BYNAME alone the key breaks the index's ties.
    QTest::newRow(qPrintable("by name, through an index" + only))
        << QList<SortColumn>{{"LASTNAME", false}} << "LASTNAME, FIRSTNAME, EMPNO" << named;
    QTest::newRow(qPrintable("by salary, sorted" + only))
        << QList<SortColumn>{{"SALARY", false}} << "SALARY, EMPNO" << named;
  }
  QTest::newRow("by name, descending through an index")
      << QList<SortColumn>{{"LASTNAME", true}} << "LASTNAME desc, FIRSTNAME desc, EMPNO desc"
      << false;
  // BYNAME only goes up: the engine sorts, as BYNAME's walk read backwards (key included).
  QTest::newRow("by name, descending, sorted, named indexes only")
      << QList<SortColumn>{{"LASTNAME", true}} << "LASTNAME desc, FIRSTNAME desc, EMPNO desc"
      << true;
}

}  // namespace

void FindAsYouTypeTest::typedKeyByKey_data() {
  AddOrders();
}

void FindAsYouTypeTest::typedKeyByKey() {
  QFETCH(QList<SortColumn>, order);
  QFETCH(QString, orderBy);
  QFETCH(bool, namedIndexesOnly);
  TestDatabase db;
  FillEmployees(db, namedIndexesOnly);
  TableDataset ds;
  Open(ds, db, order);
  Dataset::FindProgress progress;
  // Typed as a user would, accents and all but in small letters, then a name no row has.
  for (const QString& typed : Prefixes(QStringLiteral("fernández zamora")) +
                                  QStringList{"fernández zamorax", "fernández zu", "FERNANDEZ Z"}) {
    const int expected = FirstMatch(
        db, QStringLiteral("LASTNAME collate UNICODE_CI_AI starting with '%1'").arg(typed),
        orderBy);
    ds.StartFind(progress, "LASTNAME", typed);
    // The first answer, at once, is a match already.
    if (progress.Found())
      QVERIFY2(Folded(ds.FieldByName("LASTNAME").Value().toString()).startsWith(Folded(typed)),
               qPrintable(typed));
    while (!ds.FindStep(progress, kSlice)) {
    }
    QVERIFY2(progress.Found() == (expected != 0), qPrintable(typed));
    if (expected != 0)
      QVERIFY2(ds.FieldByName("EMPNO").Value().toInt() == expected,
               qPrintable(QStringLiteral("%1: %2 instead of %3")
                              .arg(typed)
                              .arg(ds.FieldByName("EMPNO").Value().toInt())
                              .arg(expected)));
  }
  // The plain call gives the same, from wherever the dataset stands.
  ds.Last();
  QVERIFY(ds.FindFirst("LASTNAME", "FERNANDEZ ZAM"));
  QCOMPARE(ds.FieldByName("EMPNO").Value().toInt(),
           FirstMatch(db, "LASTNAME collate UNICODE_CI_AI starting with 'FERNANDEZ ZAM'", orderBy));
}

void FindAsYouTypeTest::nameOrderJumpsOverNames_data() {
  QTest::addColumn<bool>("namedIndexesOnly");
  QTest::addColumn<bool>("descending");
  QTest::addColumn<QString>("typed");
  // Going down the name order BYNAME alone serves it too, read up from its top.
  for (const auto& [named, descending] : {std::pair{false, false}, {true, false}, {true, true}}) {
    const QString only = QString(named ? QStringLiteral(", named indexes only") : QString()) +
                         (descending ? QStringLiteral(", descending") : QString());
    // "za" and an accent written apart, as its own character.
    for (const char* typed :
         {"fernández zamorana", "FERNANDEZ ZAMORAX", "fernandez zz", "fernández zb", "fe",
          "fernández  z", "fernández za\xcc\x81", "fernández zá", "fernández zª", "zamora", "ñu"})
      QTest::newRow(qPrintable(QString::fromUtf8(typed) + only))
          << named << descending << QString::fromUtf8(typed);
  }
}

void FindAsYouTypeTest::nameOrderJumpsOverNames() {
  // In the name order the search goes up BYNAME from name to name, over those that cannot
  // match: names sharing long beginnings that differ in one letter, its case or its accent,
  // an accent written apart, two spaces, a name that is a beginning of another, nulls and ties.
  QFETCH(bool, namedIndexesOnly);
  QFETCH(bool, descending);
  QFETCH(QString, typed);
  TestDatabase db;
  FillEmployees(db, namedIndexesOnly);
  AddSpellings(db);
  TableDataset ds;
  Open(ds, db, {{"LASTNAME", descending}});
  ds.Last();  // far from the rows held at the start
  Dataset::FindProgress progress;
  for (const QString& prefix : Prefixes(typed)) {
    const int expected = FirstMatch(
        db, QStringLiteral("LASTNAME collate UNICODE_CI_AI starting with '%1'").arg(prefix),
        descending ? "LASTNAME desc, FIRSTNAME desc, EMPNO desc" : "LASTNAME, FIRSTNAME, EMPNO");
    QVERIFY2(Find(ds, progress, "LASTNAME", prefix) == (expected != 0), qPrintable(prefix));
    if (expected != 0)
      QVERIFY2(ds.FieldByName("EMPNO").Value().toInt() == expected,
               qPrintable(QStringLiteral("%1: %2 instead of %3")
                              .arg(prefix)
                              .arg(ds.FieldByName("EMPNO").Value().toInt())
                              .arg(expected)));
  }
}

void FindAsYouTypeTest::numbersByRanges_data() {
  AddOrders();
}

void FindAsYouTypeTest::numbersByRanges() {
  // A whole number is found by the ranges of values whose digits begin with the text.
  QFETCH(QList<SortColumn>, order);
  QFETCH(QString, orderBy);
  QFETCH(bool, namedIndexesOnly);
  TestDatabase db;
  FillEmployees(db, namedIndexesOnly);
  db.exec("insert into EMPLOYEE (EMPNO, LASTNAME) values (-11, 'Negativo')");
  db.exec("insert into EMPLOYEE (EMPNO, LASTNAME) values (-1100, 'Negativo')");
  db.exec("insert into EMPLOYEE (EMPNO, LASTNAME) values (2147483647, 'Último')");
  TableDataset ds;
  Open(ds, db, order);
  Dataset::FindProgress progress;
  for (const QString& typed : Prefixes(QStringLiteral("1100")) + Prefixes("-110") +
                                  QStringList{"0", "07", "2147483647", "21474836470", "x", "9"}) {
    const int expected = FirstMatch(
        db, QStringLiteral("cast(EMPNO as varchar(20)) starting with '%1'").arg(typed), orderBy);
    QVERIFY2(Find(ds, progress, "EMPNO", typed) == (expected != 0), qPrintable(typed));
    if (expected != 0)
      QVERIFY2(ds.FieldByName("EMPNO").Value().toInt() == expected,
               qPrintable(QStringLiteral("%1: %2 instead of %3")
                              .arg(typed)
                              .arg(ds.FieldByName("EMPNO").Value().toInt())
                              .arg(expected)));
  }
}

void FindAsYouTypeTest::findNextBothWays_data() {
  QTest::addColumn<QList<SortColumn>>("order");
  QTest::addColumn<QString>("orderBy");
  QTest::addColumn<bool>("namedIndexesOnly");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("startAt");  // a last name; empty: from the ends
  QTest::addColumn<bool>("forward");
  struct Order {
    const char* name;
    QList<SortColumn> order;
    const char* orderBy;
    bool named;
  };
  const Order orders[] = {
      // BYNAME only goes up: backwards, the rows are placed by probes up it.
      {"by name, named indexes only", {{"LASTNAME", false}}, "LASTNAME, FIRSTNAME, EMPNO", true},
      {"by name", {{"LASTNAME", false}}, "LASTNAME, FIRSTNAME, EMPNO", false},
      {"by salary, sorted, named indexes only", {{"SALARY", false}}, "SALARY, EMPNO", true},
      {"by name, descending, sorted, named indexes only",
       {{"LASTNAME", true}},
       "LASTNAME desc, FIRSTNAME desc, EMPNO desc",
       true},
  };
  // Few matches in several spellings, many across spellings, one name, and none.
  const char* texts[] = {"fernández zamorana", "FERNANDEZ Z", "ñu", "fernández zzzz"};
  for (const Order& o : orders)
    for (const char* typed : texts)
      for (const bool forward : {false, true})
        for (const char* start : {"", "Fernández Zamorano"})
          QTest::newRow(
              qPrintable(QStringLiteral("%1, \"%2\", %3%4")
                             .arg(QLatin1String(o.name), QString::fromUtf8(typed),
                                  forward ? QStringLiteral("F3") : QStringLiteral("Shift+F3"),
                                  *start ? QStringLiteral(", from a middle name") : QString())))
              << o.order << QString::fromLatin1(o.orderBy) << o.named << QString::fromUtf8(typed)
              << QString::fromUtf8(start) << forward;
}

void FindAsYouTypeTest::findNextBothWays() {
  // F3 and Shift+F3 from an end (or a middle name) through every match, each landing checked
  // against the matches of a plain select in the same order, until none is left.
  QFETCH(QList<SortColumn>, order);
  QFETCH(QString, orderBy);
  QFETCH(bool, namedIndexesOnly);
  QFETCH(QString, typed);
  QFETCH(QString, startAt);
  QFETCH(bool, forward);
  TestDatabase db;
  FillEmployees(db, namedIndexesOnly);
  AddSpellings(db);
  QList<int> all;
  QSet<int> matching;
  {
    Statement rows(db.database(), db.transaction(),
                   QStringLiteral("select EMPNO, iif(LASTNAME collate UNICODE_CI_AI starting with "
                                  "?, 1, 0) from EMPLOYEE order by %1")
                       .arg(orderBy));
    rows.SetParam(0, typed);
    while (rows.Fetch()) {
      all << rows.ColumnValue(0).toInt();
      if (rows.ColumnValue(1).toInt() == 1) matching.insert(all.back());
    }
  }
  TableDataset ds;
  Open(ds, db, order);
  if (!startAt.isEmpty())
    QVERIFY(ds.Locate("LASTNAME", startAt));
  else if (forward)
    ds.First();
  else
    ds.Last();
  for (int step = 0;; ++step) {
    const int from = ds.FieldByName("EMPNO").Value().toInt();
    int expected = 0;
    const qsizetype at = all.indexOf(from);
    QVERIFY(at >= 0);
    for (qsizetype i = at + (forward ? 1 : -1); i >= 0 && i < all.size(); i += forward ? 1 : -1)
      if (matching.contains(all[i])) {
        expected = all[i];
        break;
      }
    const bool found = ds.FindNext("LASTNAME", typed, forward);
    const int now = ds.FieldByName("EMPNO").Value().toInt();
    QVERIFY2(found == (expected != 0) && (!found || now == expected),
             qPrintable(QStringLiteral("step %1 from %2: %3 instead of %4")
                            .arg(step)
                            .arg(from)
                            .arg(found ? now : 0)
                            .arg(expected)));
    if (!found) {
      QCOMPARE(now, from);  // nothing further: it stays
      break;
    }
  }
}

void FindAsYouTypeTest::sortedOrderReadsOnToANearMatch_data() {
  QTest::addColumn<bool>("typedKeyByKey");  // or F3 from the first row
  QTest::newRow("typed") << true;
  QTest::newRow("F3") << false;
}

void FindAsYouTypeTest::sortedOrderReadsOnToANearMatch() {
  // A match a few screens on in an order the engine sorts is reached through the read already
  // open: the rows before it stay, so its number is known without a count (read around anew,
  // the engine would sort every row after it again).
  QFETCH(bool, typedKeyByKey);
  TestDatabase db;
  FillEmployees(db, true);
  const QString orderBy = QStringLiteral("SALARY, EMPNO");
  const int at = 300;
  const int empNo = db.scalar(QStringLiteral("select EMPNO from EMPLOYEE order by %1 rows %2 to %2")
                                  .arg(orderBy)
                                  .arg(at + 1))
                        .toInt();
  db.exec(QStringLiteral("update EMPLOYEE set LASTNAME = 'Fernández Único' where EMPNO = %1")
              .arg(empNo));
  TableDataset ds;
  Open(ds, db, {{"SALARY", false}});
  ds.First();
  QVERIFY(ds.RowCount() < at);
  const QString typed = QString::fromUtf8("fernández úni");
  Dataset::FindProgress progress;
  if (typedKeyByKey) {
    for (const QString& prefix : Prefixes(typed)) Find(ds, progress, "LASTNAME", prefix);
    QVERIFY(progress.Found());
  } else {
    QVERIFY(ds.FindNext("LASTNAME", typed, true));
  }
  QCOMPARE(ds.FieldByName("EMPNO").Value().toInt(), empNo);
  QCOMPARE(ds.RowsBeforeWindow(false), 0);
  QCOMPARE(ds.RecNo(), at);
}

void FindAsYouTypeTest::goesOnWhileAnotherUserChangesRows() {
  TestDatabase db;
  FillEmployees(db);
  Database otherDatabase;
  otherDatabase.SetDatabaseName(db.path());
  Transaction other;
  other.SetDefaultDatabase(&otherDatabase);
  other.SetParams({"read_committed", "rec_version", "nowait"});
  otherDatabase.Open();
  auto otherUser = [&](const QString& sql) {
    Statement::ExecuteImmediate(otherDatabase, other, sql);
    other.Commit();
  };
  TableDataset ds;
  Open(ds, db, {});
  Dataset::FindProgress progress;
  auto expected = [&](const QString& typed) {
    return FirstMatch(
        db, QStringLiteral("LASTNAME collate UNICODE_CI_AI starting with '%1'").arg(typed),
        "EMPNO");
  };
  QVERIFY(Find(ds, progress, "LASTNAME", "fernández zam"));
  QCOMPARE(ds.FieldByName("EMPNO").Value().toInt(), 3);  // "Fernández Zamorano"
  // The match goes away and a new one comes after it: the next key goes on from there.
  otherUser("delete from EMPLOYEE where EMPNO = 3");
  otherUser("update EMPLOYEE set LASTNAME = 'Fernández Zamora' where EMPNO = 5");
  QVERIFY(Find(ds, progress, "LASTNAME", "fernández zamo"));
  QCOMPARE(ds.FieldByName("EMPNO").Value().toInt(), 5);
  // A row added later in the order, and before the match one that only the insensitive
  // comparison finds.
  otherUser("insert into EMPLOYEE (EMPNO, LASTNAME) values (5000, 'Fernández Zamora')");
  otherUser("update EMPLOYEE set LASTNAME = 'FERNANDEZ ZAMORA' where EMPNO = 4");
  QVERIFY(Find(ds, progress, "LASTNAME", "fernández zamora"));
  QCOMPARE(ds.FieldByName("EMPNO").Value().toInt(), 4);
  QCOMPARE(ds.FieldByName("EMPNO").Value().toInt(), expected("fernández zamora"));
  // Rows read anew: the search starts over.
  otherUser("update EMPLOYEE set LASTNAME = 'Fernández Ortega' where EMPNO in (4, 5)");
  ds.Refresh();
  QVERIFY(Find(ds, progress, "LASTNAME", "fernández zamora"));
  QCOMPARE(ds.FieldByName("EMPNO").Value().toInt(), expected("fernández zamora"));
}

void FindAsYouTypeTest::droppedSearchLeavesTheDatasetUsable_data() {
  QTest::addColumn<QList<SortColumn>>("order");
  QTest::addColumn<bool>("namedIndexesOnly");
  QTest::addColumn<bool>("underWay");
  QTest::newRow("table order") << QList<SortColumn>{} << false << true;
  // Reads cut where the index walk says: the key breaks BYNAME's ties.
  QTest::newRow("by name, named indexes only")
      << QList<SortColumn>{{"LASTNAME", false}} << true << true;
  // Up the index from name to name.
  QTest::newRow("by name") << QList<SortColumn>{{"LASTNAME", false}} << false << true;
  // Down the names BYNAME's probes give the whole answer at once: nothing is left to compare.
  QTest::newRow("by name, descending, sorted")
      << QList<SortColumn>{{"LASTNAME", true}} << true << false;
}

void FindAsYouTypeTest::droppedSearchLeavesTheDatasetUsable() {
  QFETCH(QList<SortColumn>, order);
  QFETCH(bool, namedIndexesOnly);
  QFETCH(bool, underWay);
  TestDatabase db;
  FillEmployees(db, namedIndexesOnly);
  TableDataset ds;
  Open(ds, db, order);
  ds.AfterPost = [&](Dataset&) { db.transaction().CommitRetaining(); };
  Dataset::FindProgress progress;
  ds.StartFind(progress, "LASTNAME", "fernandez zamorax");
  // Under way: no row has it, all are compared.
  QCOMPARE(ds.FindStep(progress, kSlice), !underWay);
  // The next key drops it and starts another; a re-read ends that one if still under way.
  ds.StartFind(progress, "LASTNAME", "fernández o");
  QVERIFY(progress.Found());
  ds.Refresh();
  QVERIFY(ds.FindStep(progress, kSlice));
  if (underWay) QVERIFY(!progress.Found());
  // The dataset moves, edits and saves as ever, and the save is committed.
  const int empNo = ds.FieldByName("EMPNO").Value().toInt();
  ds.Next();
  ds.Prior();
  QCOMPARE(ds.FieldByName("EMPNO").Value().toInt(), empNo);
  ds.Edit();
  ds.FieldByName("FIRSTNAME").SetValue(QStringLiteral("Tras buscar"));
  ds.Post();
  QCOMPARE(db.scalar(QStringLiteral("select FIRSTNAME from EMPLOYEE where EMPNO = %1").arg(empNo)),
           QVariant(QStringLiteral("Tras buscar")));
  ds.Last();
  QVERIFY(ds.Eof());
}

QTEST_GUILESS_MAIN(FindAsYouTypeTest)
#include "tst_FindAsYouType.moc"
