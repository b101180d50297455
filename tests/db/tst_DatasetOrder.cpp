// A table dataset's order, filter, count and search, all made by the database: each order
// against a plain statement of the same ORDER BY read apart, the current row kept through a
// re-sort, a post and a delete, and a search that ignores case and accents.

#include <QtTest>
#include <functional>

#include "data/Schema.h"
#include "tests/db/DbTestSupport.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Statement.h"
#include "toolkit/db/TableDataset.h"
#include "toolkit/db/Transaction.h"

class DatasetOrderTest : public QObject {
  Q_OBJECT

 private slots:
  void ordersAsTheDatabase_data();
  void ordersAsTheDatabase();
  void indexedOrderWalksTheIndex_data();
  void indexedOrderWalksTheIndex();
  void descendingNamesReadOnlyTheRowsNearTheEnds();
  void resortKeepsTheCurrentRow();
  void orderHoldsAcrossPostAndDelete();
  void blobColumnsAreNotOrdered();
  void findIgnoresCaseAndAccents_data();
  void findIgnoresCaseAndAccents();
  void findNextAndPrevious();
  void findBeyondTheFetchedRows_data();
  void findBeyondTheFetchedRows();
  void findAndFilterByCodePoints_data();
  void findAndFilterByCodePoints();
  void filterPostDelete();
  void filterValuesAreOnlyParameters();
  void countFollowsTheFilter();
};

namespace {

struct Employees {
  TestDatabase db;
  TableDataset ds;
  Employees() {
    CreateSchema(db.database(), db.transaction());
    // Duplicate names (Ruiz Ana twice, in key order), NULLs in every ordered column, accents.
    const char* rows[] = {
        "1, 'Ruiz', 'Ana', '10', '2001-03-04', 3000",
        "2, 'Álvarez', 'Íñigo', '11', null, 2500",
        "3, 'Ruiz', 'Ana', '12', '1999-01-01', null",
        "4, null, 'Zoe', null, '2010-05-05', 3000",
        "5, 'alonso', 'Beatriz', '13', '2005-07-07', 1800.5",
        "6, 'Zamora', null, '14', '2001-03-04', 2500",
        "7, 'Ruiz', 'Carlos', '15', null, 3000",
        "8, 'Ñúñez', 'Óscar', '16', '2020-02-02', 4100",
    };
    for (const char* r : rows)
      db.exec(QStringLiteral("insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME, PHONEEXT, "
                             "HIREDATE, SALARY) values (%1)")
                  .arg(QString::fromUtf8(r)));
    ds.SetDatabase(&db.database());
    ds.SetTransaction(&db.transaction());
    ds.SetTableName("EMPLOYEE");
    ds.AfterPost = [this](Dataset&) { db.transaction().CommitRetaining(); };
    ds.AfterDelete = [this](Dataset&) { db.transaction().CommitRetaining(); };
  }
  // Every EMPNO, in dataset order (fetching every row).
  QList<int> Keys() {
    while (ds.CanFetchMore()) ds.FetchMore(100);
    QList<int> keys;
    for (int row = 0; row < ds.RowCount(); ++row)
      keys << ds.RowValue(row, ds.FieldByName("EMPNO").Index()).toInt();
    return keys;
  }
  QList<int> KeysOf(const QString& sql) {
    QList<int> keys;
    for (const QVariantList& row : db.rows(sql)) keys << row.at(0).toInt();
    return keys;
  }
  int Current() { return ds.FieldByName("EMPNO").Value().toInt(); }
};

}  // namespace

void DatasetOrderTest::ordersAsTheDatabase_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<bool>("descending");
  QTest::addColumn<QString>("orderBy");        // a total order the same rows take in plain SQL
  QTest::addColumn<bool>("namedIndexesOnly");  // only the key's index and BYNAME
  QTest::newRow("LASTNAME") << "LASTNAME" << false << "LASTNAME, FIRSTNAME, EMPNO" << false;
  QTest::newRow("LASTNAME desc") << "LASTNAME" << true
                                 << "LASTNAME desc, FIRSTNAME desc, EMPNO desc" << false;
  QTest::newRow("FIRSTNAME") << "FIRSTNAME" << false << "FIRSTNAME, EMPNO" << false;
  QTest::newRow("FIRSTNAME desc") << "FIRSTNAME" << true << "FIRSTNAME desc, EMPNO" << false;
  QTest::newRow("EMPNO desc") << "EMPNO" << true << "EMPNO desc" << false;
  QTest::newRow("PHONEEXT") << "PHONEEXT" << false << "PHONEEXT, EMPNO" << false;
  QTest::newRow("HIREDATE") << "HIREDATE" << false << "HIREDATE, EMPNO" << false;
  QTest::newRow("HIREDATE desc") << "HIREDATE" << true << "HIREDATE desc, EMPNO" << false;
  QTest::newRow("SALARY") << "SALARY" << false << "SALARY, EMPNO" << false;
  QTest::newRow("SALARY desc") << "SALARY" << true << "SALARY desc, EMPNO" << false;
  // No index walks these downwards: the engine sorts them as the upward walk read backwards.
  QTest::newRow("LASTNAME desc, named indexes only")
      << "LASTNAME" << true << "LASTNAME desc, FIRSTNAME desc, EMPNO desc" << true;
  QTest::newRow("EMPNO desc, named indexes only") << "EMPNO" << true << "EMPNO desc" << true;
}

void DatasetOrderTest::ordersAsTheDatabase() {
  QFETCH(QString, field);
  QFETCH(bool, descending);
  QFETCH(QString, orderBy);
  QFETCH(bool, namedIndexesOnly);
  Employees e;
  if (namedIndexesOnly)
    for (const char* index : {"BYNAME_EMPNO", "BYNAME_EMPNO_DESC", "EMPLOYEE0_DESC"})
      e.db.exec(QStringLiteral("drop index %1").arg(QLatin1String(index)));
  e.ds.Open();
  e.ds.SetOrder({{field, descending}});
  QCOMPARE(e.Keys(), e.KeysOf("select EMPNO from EMPLOYEE order by " + orderBy));
  QCOMPARE(e.ds.Order(), SortOrder({{field, descending}}));
  // A second read gives the very same order, ties included.
  e.ds.Refresh();
  QCOMPARE(e.Keys(), e.KeysOf("select EMPNO from EMPLOYEE order by " + orderBy));
  // Back to the table's own order.
  e.ds.SetOrder({});
  QCOMPARE(e.Keys(), e.KeysOf("select EMPNO from EMPLOYEE order by EMPNO"));
}

void DatasetOrderTest::indexedOrderWalksTheIndex_data() {
  QTest::addColumn<bool>("withKeyIndexes");
  QTest::newRow("index with the key") << true;
  QTest::newRow("index on the names only") << false;
}

void DatasetOrderTest::indexedOrderWalksTheIndex() {
  // The last name is served by an index starting with it. The one that holds the key makes
  // the order total as it is; without it the index on (LASTNAME, FIRSTNAME) walks the rows and
  // the key breaks its ties (Ruiz Ana, twice). Either way rows far away are reached by key.
  QFETCH(bool, withKeyIndexes);
  Employees e;
  if (!withKeyIndexes) {
    e.db.exec("drop index BYNAME_EMPNO");
    e.db.exec("drop index BYNAME_EMPNO_DESC");
  }
  e.ds.SetOrder({{"LASTNAME", false}});
  e.ds.Open();
  QVERIFY(e.ds.KeyedPositioning());
  QCOMPARE(e.Keys(), e.KeysOf("select EMPNO from EMPLOYEE order by LASTNAME, FIRSTNAME, EMPNO"));
  // NULL first; then the binary order of the text: capitals before small letters.
  QCOMPARE(e.Keys().mid(0, 2), QList<int>({4, 1}));
}

void DatasetOrderTest::descendingNamesReadOnlyTheRowsNearTheEnds() {
  // Through the ascending BYNAME alone, the name order descending shows its first screen, its
  // last rows, its first again and a row found by its key reading the records near them: a
  // sort by the engine reads every record of the table for each.
  constexpr int kRows = 20000;
  Employees e;
  for (const char* index : {"BYNAME_EMPNO", "BYNAME_EMPNO_DESC", "EMPLOYEE0_DESC"})
    e.db.exec(QStringLiteral("drop index %1").arg(QLatin1String(index)));
  e.db.exec(QStringLiteral("execute block as declare i integer = 100; begin while (i < %1) do "
                           "begin insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME) values (:i, "
                           "'Fernández ' || lpad(mod(:i * 7, 4000), 4, '0'), iif(mod(:i, 3) = 0, "
                           "null, 'Ana')); i = i + 1; end end")
                .arg(kRows + 100));
  // The records this connection has read so far, as the engine's monitoring tells.
  auto recordsRead = [&] {
    Transaction look;
    look.SetDefaultDatabase(&e.db.database());
    look.StartTransaction();
    Statement read(e.db.database(), look,
                   "select r.MON$RECORD_SEQ_READS + r.MON$RECORD_IDX_READS from MON$ATTACHMENTS "
                   "a join MON$RECORD_STATS r on r.MON$STAT_ID = a.MON$STAT_ID "
                   "where a.MON$ATTACHMENT_ID = current_connection");
    read.Execute();
    const qint64 records = read.Fetch() ? read.ColumnValue(0).toLongLong() : -1;
    look.Commit();
    return records;
  };
  const QList<int> plain =
      e.KeysOf("select EMPNO from EMPLOYEE order by LASTNAME desc, FIRSTNAME desc, EMPNO desc");
  const int far = plain[plain.size() / 4];  // 15,000 rows before the end
  e.ds.SetHeldRows(2 * kRows);
  e.ds.SetOrder({{"LASTNAME", true}});
  struct Step {
    const char* name;
    std::function<void()> run;
    int current;  // the EMPNO the step reaches
  };
  const Step steps[] = {
      {"opened", [&] { e.ds.Open(); }, plain.first()},
      {"last", [&] { e.ds.Last(); }, plain.last()},
      {"first", [&] { e.ds.First(); }, plain.first()},
      {"located", [&] { QVERIFY(e.ds.Locate("EMPNO", far)); }, far},
  };
  for (const Step& step : steps) {
    const qint64 before = recordsRead();
    step.run();
    const qint64 read = recordsRead() - before;
    QVERIFY2(e.Current() == step.current, step.name);
    QVERIFY2(read >= 0 && read < kRows / 2,
             qPrintable(QStringLiteral("%1: %2 records read").arg(step.name).arg(read)));
  }
  // Every row comes, in the plain select's order.
  e.ds.First();
  QCOMPARE(e.Keys(), plain);
}

void DatasetOrderTest::resortKeepsTheCurrentRow() {
  Employees e;
  e.ds.Open();
  QVERIFY(e.ds.Locate("EMPNO", 6));
  e.ds.SetOrder({{"SALARY", true}});
  QCOMPARE(e.Current(), 6);
  const QList<int> keys = e.Keys();
  QCOMPARE(e.ds.RecNo(), keys.indexOf(6));
  e.ds.SetOrder({{"FIRSTNAME", false}});
  QCOMPARE(e.Current(), 6);
}

void DatasetOrderTest::orderHoldsAcrossPostAndDelete() {
  Employees e;
  e.ds.Open();
  e.ds.SetOrder({{"SALARY", false}});
  QVERIFY(e.ds.Locate("EMPNO", 8));
  e.ds.Edit();
  e.ds.FieldByName("SALARY").SetValue(100);
  e.ds.Post();
  QCOMPARE(e.db.scalar("select SALARY from EMPLOYEE where EMPNO = 8").toDouble(), 100.0);
  e.ds.Refresh();  // as the browsers do after another module's post
  QCOMPARE(e.Current(), 8);
  QCOMPARE(e.Keys(), e.KeysOf("select EMPNO from EMPLOYEE order by SALARY, EMPNO"));
  QCOMPARE(e.ds.Order(), SortOrder({{"SALARY", false}}));
  QVERIFY(e.ds.Locate("EMPNO", 1));
  e.ds.Delete();
  e.ds.Refresh();
  QCOMPARE(e.Keys(), e.KeysOf("select EMPNO from EMPLOYEE order by SALARY, EMPNO"));
  QVERIFY(!e.Keys().contains(1));
}

void DatasetOrderTest::blobColumnsAreNotOrdered() {
  TestDatabase db;
  CreateSchema(db.database(), db.transaction());
  db.exec("insert into BIOLIFE (SPECIES_NO, COMMON_NAME, NOTES) values (1, 'Pez', 'nota')");
  TableDataset ds;
  ds.SetDatabase(&db.database());
  ds.SetTransaction(&db.transaction());
  ds.SetTableName("BIOLIFE");
  ds.Open();
  QVERIFY_THROWS_EXCEPTION(DatabaseError, ds.SetOrder({{"NOTES", false}}));
  QVERIFY(ds.Order().isEmpty());
  QCOMPARE(ds.RowCount(), 1);
}

void DatasetOrderTest::findIgnoresCaseAndAccents_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<int>("found");  // EMPNO; 0: none
  QTest::newRow("accent typed plain") << "LASTNAME"
                                      << "alvarez" << 2;
  QTest::newRow("plain typed with accents") << "LASTNAME"
                                            << "ÁLÓ" << 5;
  QTest::newRow("tilde n") << "LASTNAME"
                           << "nun" << 8;
  QTest::newRow("first name") << "FIRSTNAME"
                              << "inigo" << 2;
  QTest::newRow("upper case") << "FIRSTNAME"
                              << "OSC" << 8;
  QTest::newRow("number") << "PHONEEXT"
                          << "15" << 7;
  QTest::newRow("integer column") << "EMPNO"
                                  << "7" << 7;
  QTest::newRow("none") << "LASTNAME"
                        << "xyz" << 0;
}

void DatasetOrderTest::findIgnoresCaseAndAccents() {
  QFETCH(QString, field);
  QFETCH(QString, typed);
  QFETCH(int, found);
  Employees e;
  e.ds.Open();
  e.ds.SetOrder({{field, false}});
  // Once over the fetched rows, once asking the database (only the first row fetched).
  QCOMPARE(e.ds.FindFirst(field, typed), found != 0);
  if (found) QCOMPARE(e.Current(), found);
  e.ds.Close();
  e.ds.Open();
  QCOMPARE(e.ds.RowCount(), 1);
  QCOMPARE(e.ds.FindFirst(field, typed), found != 0);
  if (found) QCOMPARE(e.Current(), found);
}

void DatasetOrderTest::findNextAndPrevious() {
  Employees e;
  e.ds.Open();
  e.ds.SetOrder({{"LASTNAME", false}});
  QVERIFY(e.ds.FindFirst("LASTNAME", "ruiz"));
  QCOMPARE(e.Current(), 1);
  QVERIFY(e.ds.FindNext("LASTNAME", "ruiz", true));
  QCOMPARE(e.Current(), 3);
  QVERIFY(e.ds.FindNext("LASTNAME", "ruiz", true));
  QCOMPARE(e.Current(), 7);
  QVERIFY(!e.ds.FindNext("LASTNAME", "ruiz", true));
  QCOMPARE(e.Current(), 7);
  QVERIFY(e.ds.FindNext("LASTNAME", "RUIZ", false));
  QCOMPARE(e.Current(), 3);
}

void DatasetOrderTest::findBeyondTheFetchedRows_data() {
  QTest::addColumn<bool>("descending");
  QTest::addColumn<QString>("farName");  // the name of all that comes last in the order
  QTest::addColumn<QString>("typed");
  QTest::newRow("name order") << false << "Zúñiga"
                              << "zuni";
  // Only the ascending BYNAME: the order's reads go down against its walk.
  QTest::newRow("name descending, named indexes only") << true << "Abad"
                                                       << "abad";
}

void DatasetOrderTest::findBeyondTheFetchedRows() {
  // Far past the first screen, the database names the row; the dataset then reaches it.
  QFETCH(bool, descending);
  QFETCH(QString, farName);
  QFETCH(QString, typed);
  TestDatabase db;
  CreateSchema(db.database(), db.transaction());
  if (descending)
    for (const char* index : {"BYNAME_EMPNO", "BYNAME_EMPNO_DESC", "EMPLOYEE0_DESC"})
      db.exec(QStringLiteral("drop index %1").arg(QLatin1String(index)));
  db.exec(
      "execute block as declare i integer = 1; begin while (i <= 3000) do begin "
      "insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME) values (:i, 'Apellido ' || "
      "lpad(:i, 4, '0'), 'X'); i = i + 1; end end");
  db.exec(QStringLiteral("update EMPLOYEE set LASTNAME = '%1' where EMPNO = 1500").arg(farName));
  QList<int> plain;
  for (const QVariantList& row :
       db.rows(descending ? "select EMPNO from EMPLOYEE order by LASTNAME desc, EMPNO desc"
                          : "select EMPNO from EMPLOYEE order by LASTNAME, EMPNO"))
    plain << row[0].toInt();
  QCOMPARE(plain.last(), 1500);
  auto typedName = [&](int place) {
    return QStringLiteral("apellido %1").arg(plain[place], 4, 10, QLatin1Char('0'));
  };
  TableDataset ds;
  ds.SetDatabase(&db.database());
  ds.SetTransaction(&db.transaction());
  ds.SetTableName("EMPLOYEE");
  ds.SetSequentialReach(40);
  ds.Open();
  ds.SetOrder({{"LASTNAME", descending}});
  ds.First();
  QVERIFY(ds.RowCount() < 1500);
  QVERIFY(ds.FindFirst("LASTNAME", typed));
  QCOMPARE(ds.FieldByName("EMPNO").Value().toInt(), 1500);
  QVERIFY(ds.RowCount() < 500);  // reached by its name and number, not read up to it
  QCOMPARE(ds.RowsBeforeWindow(true) + ds.RecNo(), 2999);
  // F3 and Shift+F3 past the held rows, both ways, asked of the database too.
  QVERIFY(ds.FindNext("LASTNAME", typedName(1), false));
  QCOMPARE(ds.FieldByName("EMPNO").Value().toInt(), plain[1]);
  QCOMPARE(ds.RowsBeforeWindow(true) + ds.RecNo(), 1);
  QVERIFY(ds.FindNext("LASTNAME", typedName(2997), true));
  QCOMPARE(ds.FieldByName("EMPNO").Value().toInt(), plain[2997]);
  QVERIFY(!ds.FindNext("LASTNAME", typedName(0), true));
  QCOMPARE(ds.FieldByName("EMPNO").Value().toInt(), plain[2997]);
  QVERIFY(ds.FindFirst("LASTNAME", typedName(0)));
  QCOMPARE(ds.FieldByName("EMPNO").Value().toInt(), plain[0]);
  QCOMPARE(ds.RowsBeforeWindow(true) + ds.RecNo(), 0);
}

void DatasetOrderTest::findAndFilterByCodePoints_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QList<int>>("keys");  // EMPNO of the rows passing the filter
  const QString fish = QString(20, QChar(0)).replace(QChar(0), QStringLiteral("🐟"));
  QTest::newRow("emoji") << "😀" << QList<int>{1};
  QTest::newRow("emoji then text") << "😀 fe" << QList<int>{1};
  QTest::newRow("letter outside the plane") << "𝔘ll" << QList<int>{2};
  QTest::newRow("emoji after text") << "zoe 😀" << QList<int>{5};
  QTest::newRow("as many emoji as the column holds") << fish << QList<int>{4};
  QTest::newRow("one more than the column holds") << fish + "🐟" << QList<int>{};
}

void DatasetOrderTest::findAndFilterByCodePoints() {
  // Characters beyond the first plane take two UTF-16 units: neither the plain prefixes nor
  // the column's length may split them.
  QFETCH(QString, typed);
  QFETCH(QList<int>, keys);
  TestDatabase db;
  CreateSchema(db.database(), db.transaction());
  const QString fish = QString(20, QChar(0)).replace(QChar(0), QStringLiteral("🐟"));
  const QStringList names = {"😀 Feliz", "𝔘lloa", "Ulises", fish, "Zoe 😀"};
  for (int i = 0; i < names.size(); ++i)
    db.exec(QStringLiteral("insert into EMPLOYEE (EMPNO, LASTNAME) values (%1, '%2')")
                .arg(i + 1)
                .arg(names[i]));
  TableDataset ds;
  ds.SetDatabase(&db.database());
  ds.SetTransaction(&db.transaction());
  ds.SetTableName("EMPLOYEE");
  ds.Open();
  QCOMPARE(ds.RowCount(), 1);  // the search asks the database
  QCOMPARE(ds.FindFirst("LASTNAME", typed), !keys.isEmpty());
  if (!keys.isEmpty()) QCOMPARE(ds.FieldByName("EMPNO").Value().toInt(), keys.first());
  ds.SetFilter("LASTNAME", typed);
  QList<int> passed;
  while (ds.CanFetchMore()) ds.FetchMore(100);
  for (int row = 0; row < ds.RowCount(); ++row)
    passed << ds.RowValue(row, ds.FieldByName("EMPNO").Index()).toInt();
  QCOMPARE(passed, keys);
}

void DatasetOrderTest::filterPostDelete() {
  Employees e;
  e.ds.Open();
  e.ds.SetOrder({{"FIRSTNAME", false}});
  QVERIFY(e.ds.Locate("EMPNO", 7));
  e.ds.SetFilter("LASTNAME", "RUÍZ");
  QVERIFY(e.ds.Filtered());
  QCOMPARE(e.Keys(), QList<int>({1, 3, 7}));
  QCOMPARE(e.Current(), 7);  // the current row passes: it stays current
  // A post under the filter keeps it.
  e.ds.Edit();
  e.ds.FieldByName("FIRSTNAME").SetValue("Aaron");
  e.ds.Post();
  e.ds.Refresh();
  QCOMPARE(e.Keys(), QList<int>({7, 1, 3}));
  QCOMPARE(e.Current(), 7);
  QVERIFY(e.ds.Locate("EMPNO", 1));
  e.ds.Delete();
  QCOMPARE(e.db.scalar("select count(*) from EMPLOYEE where EMPNO = 1").toInt(), 0);
  e.ds.Refresh();
  QCOMPARE(e.Keys(), QList<int>({7, 3}));
  QVERIFY(e.ds.Filtered());
  // Taking the filter off shows every row again, on the same record.
  QVERIFY(e.ds.Locate("EMPNO", 3));
  e.ds.ClearFilter();
  QVERIFY(!e.ds.Filtered());
  QCOMPARE(e.Keys().size(), 7);
  QCOMPARE(e.Current(), 3);
  QCOMPARE(e.ds.Order(), SortOrder({{"FIRSTNAME", false}}));
}

void DatasetOrderTest::filterValuesAreOnlyParameters() {
  Employees e;
  e.ds.Open();
  e.ds.SetFilter("LASTNAME", "x' or 1=1 --");
  QCOMPARE(e.ds.RowCount(), 0);
  e.ds.SetFilter("LASTNAME", "Ruiz\"; delete from EMPLOYEE");
  QCOMPARE(e.ds.RowCount(), 0);
  QCOMPARE(e.db.scalar("select count(*) from EMPLOYEE").toInt(), 8);
}

void DatasetOrderTest::countFollowsTheFilter() {
  Employees e;
  e.ds.Open();
  QCOMPARE(e.ds.CountRows(), 8);
  e.ds.SetFilter("FIRSTNAME", "a");
  QCOMPARE(e.ds.CountRows(), 2);
  e.ds.SetFilter("EMPNO", "1");
  QCOMPARE(e.ds.CountRows(), 1);
  QVERIFY_THROWS_EXCEPTION(DatabaseError, e.ds.SetFilter("SALARY", "3"));
  QCOMPARE(e.ds.CountRows(), 1);  // the filter before still holds
}

QTEST_GUILESS_MAIN(DatasetOrderTest)
#include "tst_DatasetOrder.moc"
