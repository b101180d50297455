// Rows far from the start reached by key: Last, Locate on the key, and the re-read and
// relocation after a post or a delete, in the table's own order and in orders chosen for it
// (sorted by the engine, or walked through an index), checked row by row against a plain read
// of the table, also while another connection inserts and deletes rows between the steps.

#include <QtTest>

#include "tests/db/DbTestSupport.h"
#include "toolkit/db/SqlDataset.h"
#include "toolkit/db/Statement.h"
#include "toolkit/db/TableDataset.h"

class KeyedPositioningTest : public QObject {
  Q_OBJECT

 private slots:
  void stepsAgainstAPlainRead_data();
  void stepsAgainstAPlainRead();
  void gridScrollsBothWaysFromTheEnd();
  void readingBackGoesOnAfterADelete_data();
  void readingBackGoesOnAfterADelete();
  void readsBackByRangesOfKeyValues_data();
  void readsBackByRangesOfKeyValues();
  void tableWithoutKeyStaysSequential();
  void countsInSlices_data();
  void countsInSlices();
  void queryOrderedByItsKey_data();
  void queryOrderedByItsKey();
  void queryWithParametersCountsInSlices();
};

namespace {

constexpr int kRows = 3000;

// Every row the dataset reaches from its window, backwards and forwards, by ID.
QList<int> ReachableIds(Dataset& ds) {
  while (ds.CanFetchBefore()) ds.FetchBefore(100);
  while (ds.CanFetchMore()) ds.FetchMore(500);
  QList<int> ids;
  const int id = ds.FieldByName("ID").Index();
  for (int row = 0; row < ds.RowCount(); ++row) ids << ds.RowValue(row, id).toInt();
  return ids;
}

// A table dataset over the table, in the order, with a short sequential reach so that a few
// thousand rows are far; not opened.
void SetUp(TableDataset& ds, TestDatabase& db, const QString& table,
           const QList<SortColumn>& order = {}) {
  ds.SetDatabase(&db.database());
  ds.SetTransaction(&db.transaction());
  ds.SetTableName(table);
  ds.SetOrder(order);
  ds.SetSequentialReach(40);
}

}  // namespace

void KeyedPositioningTest::stepsAgainstAPlainRead_data() {
  QTest::addColumn<QList<SortColumn>>("order");
  QTest::addColumn<QStringList>("indexes");  // made before the rows are read
  QTest::addColumn<QString>("plainOrder");   // the same order in plain SQL
  QTest::addColumn<bool>("others");
  const QList<SortColumn> byKey;
  const QList<SortColumn> byName{{"NAME", false}};
  const QList<SortColumn> byNameDescending{{"NAME", true}};
  const QStringList withKey{"create index ITEMS_NAME on ITEMS (NAME, ID)",
                            "create descending index ITEMS_NAME_DESC on ITEMS (NAME, ID)"};
  for (bool others : {false, true}) {
    const char* who = others ? ", other user changing rows" : "";
    QTest::newRow(qPrintable(QString("key order") + who))
        << byKey << QStringList() << "ID" << others;
    QTest::newRow(qPrintable(QString("name descending sorted, then key") + who))
        << byNameDescending << QStringList() << "NAME desc, ID" << others;
    // Walked through an index that holds the key: its nulls come first upwards and last
    // downwards, where the reads towards them take them on their own.
    QTest::newRow(qPrintable(QString("name through an index with the key") + who))
        << byName << withKey << "NAME, ID" << others;
    QTest::newRow(qPrintable(QString("name descending through an index with the key") + who))
        << byNameDescending << withKey << "NAME desc, ID desc" << others;
    // Walked through an index on the name alone: the key breaks its ties, and the names share
    // a long beginning.
    const QString ties =
        "update ITEMS set NAME = 'Fernández del ' || mod(ID * 7, 41) where NAME is not null";
    QTest::newRow(qPrintable(QString("name with ties through an index upwards only") + who))
        << byName << QStringList{ties, "create index ITEMS_NAME on ITEMS (NAME)"} << "NAME, ID"
        << others;
    QTest::newRow(qPrintable(QString("name with ties through indexes both ways") + who))
        << byName
        << QStringList{ties, "create index ITEMS_NAME on ITEMS (NAME)",
                       "create descending index ITEMS_NAME_DESC on ITEMS (NAME)"}
        << "NAME, ID" << others;
    QTest::newRow(qPrintable(QString("name descending with ties through its index") + who))
        << byNameDescending
        << QStringList{ties, "create descending index ITEMS_NAME_DESC on ITEMS (NAME)"}
        << "NAME desc, ID" << others;
    // Descending through the ascending index alone: down against its walk, the key's ties
    // downwards too.
    QTest::newRow(
        qPrintable(QString("name descending with ties through an index upwards only") + who))
        << byNameDescending << QStringList{ties, "create index ITEMS_NAME on ITEMS (NAME)"}
        << "NAME desc, ID desc" << others;
    // Groups of one name longer than a piece read down at once, split by a further column of
    // the index (itself in ties longer than that, or in short ones, with nulls), names far
    // apart in code points and sharing long beginnings.
    const QString longTies =
        "update ITEMS set NAME = iif(mod(ID, 3) = 0, 'Fernández 山 ', "
        "'Fernández ñ ') || mod(ID * 7, 3) where NAME is not null";
    const QStringList twoColumns{"alter table ITEMS add FORENAME varchar(20)", longTies,
                                 "create index ITEMS_NAME_FORENAME on ITEMS (NAME, FORENAME)"};
    QTest::newRow(qPrintable(QString("long name ties, long forename ties, upwards only") + who))
        << byName
        << (twoColumns + QStringList{"update ITEMS set FORENAME = 'Ana María ' || mod(ID, 2)"})
        << "NAME, FORENAME, ID" << others;
    // Spaces inside the names (one and two), characters beyond the basic plane, and a name
    // that fills the column, in groups long and short.
    const QString oddNames =
        "update ITEMS set NAME = case mod(ID, 4) when 0 then 'Fernández  de ' || mod(ID, 7) "
        "when 1 then 'Fernández 😀' || mod(ID, 5) when 2 then 'Fernández de la Peña' "
        "else 'Fernández de ' || mod(ID, 3) end where NAME is not null";
    QTest::newRow(qPrintable(QString("odd names with ties through an index upwards only") + who))
        << byName << QStringList{oddNames, "create index ITEMS_NAME on ITEMS (NAME)"} << "NAME, ID"
        << others;
    QTest::newRow(
        qPrintable(QString("odd names descending with ties through an index upwards only") + who))
        << byNameDescending << QStringList{oddNames, "create index ITEMS_NAME on ITEMS (NAME)"}
        << "NAME desc, ID desc" << others;
    QTest::newRow(qPrintable(QString("long name ties, short forename ties, upwards only") + who))
        << byName
        << (twoColumns + QStringList{"update ITEMS set FORENAME = 'Ana María ' || mod(ID, 40) "
                                     "where mod(ID, 170) <> 0"})
        << "NAME, FORENAME, ID" << others;
    QTest::newRow(
        qPrintable(QString("long name ties, short forename ties, descending, upwards only") + who))
        << byNameDescending
        << (twoColumns + QStringList{"update ITEMS set FORENAME = 'Ana María ' || mod(ID, 40) "
                                     "where mod(ID, 170) <> 0"})
        << "NAME desc, FORENAME desc, ID desc" << others;
  }
}

void KeyedPositioningTest::stepsAgainstAPlainRead() {
  QFETCH(QList<SortColumn>, order);
  QFETCH(QStringList, indexes);
  QFETCH(QString, plainOrder);
  QFETCH(bool, others);
  TestDatabase db;
  CreateItems(db, kRows);
  db.exec("update ITEMS set NAME = null where mod(ID, 250) = 0");  // nulls in the order too
  for (const QString& sql : indexes) db.exec(sql);
  OtherUser other(db.path());
  TableDataset ds;
  SetUp(ds, db, "ITEMS", order);
  ds.AfterPost = [](Dataset& d) { d.GetTransaction()->CommitRetaining(); };
  ds.AfterDelete = ds.AfterPost;
  ds.Open();
  // Every one of these orders is total: far rows are reached by key.
  QVERIFY(ds.KeyedPositioning());

  const QString plain = "select ID, NAME from ITEMS order by " + plainOrder;
  auto reference = [&] {
    QList<int> ids;
    for (const QVariantList& row : db.rows(plain)) ids << row[0].toInt();
    return ids;
  };
  const QStringList steps = {"last",      "locate 2990", "post 2990", "locate 17",
                             "delete 17", "last",        "delete",    "locate 1500",
                             "post 1500", "first",       "locate 2",  "rename"};
  int step = 0;
  for (const QString& s : steps) {
    ++step;
    if (others) {
      // Another user adds a row and takes one away between the steps.
      other.Exec(
          QStringLiteral("insert into ITEMS (ID, NAME) values (%1, 'Otro %1')").arg(kRows + step));
      other.Exec(QStringLiteral("delete from ITEMS where ID = %1").arg(101 + 97 * step));
    }
    const QList<int> before = reference();
    const QStringList words = s.split(' ');
    int expected = -1;
    if (words[0] == "last") {
      ds.Last();
      expected = before.last();
    } else if (words[0] == "first") {
      ds.First();
      expected = before.first();
    } else if (words[0] == "locate") {
      QVERIFY(ds.Locate("ID", words[1].toInt()));
      expected = words[1].toInt();
    } else if (words[0] == "post") {
      // As the record module does it: the row written, then re-read and found again.
      QVERIFY(ds.Locate("ID", words[1].toInt()));
      ds.Edit();
      ds.FieldByName("NAME").SetValue(QStringLiteral("Cambiado %1").arg(step));
      ds.Post();
      ds.Refresh();
      QVERIFY(ds.Locate("ID", words[1].toInt()));
      expected = words[1].toInt();
    } else if (words[0] == "rename") {
      // A row read from the start, renamed so that it moves past every other in the name
      // orders: the re-read finds it by key, not by reading on to it.
      ds.First();
      for (int i = 0; i < 3; ++i) ds.Next();
      expected = ds.FieldByName("ID").Value().toInt();
      ds.Edit();
      ds.FieldByName("NAME").SetValue(QStringLiteral("Zúñiga %1").arg(step));
      ds.Post();
      ds.Refresh();
    } else if (words[0] == "delete") {
      const int id = words.size() > 1 ? words[1].toInt() : ds.FieldByName("ID").Value().toInt();
      if (words.size() > 1) QVERIFY(ds.Locate("ID", id));
      ds.Delete();
      ds.Refresh();
      const qsizetype at = before.indexOf(id);
      expected = at + 1 < before.size() ? before[at + 1] : before[at - 1];
    }
    const QString where = QStringLiteral("step %1 (%2)").arg(step).arg(s);
    QVERIFY2(ds.FieldByName("ID").Value().toInt() == expected,
             qPrintable(where + QStringLiteral(": %1 instead of %2")
                                    .arg(ds.FieldByName("ID").Value().toInt())
                                    .arg(expected)));
    QCOMPARE(ds.FieldByName("NAME").Value(),
             db.scalar(QStringLiteral("select NAME from ITEMS where ID = %1").arg(expected)));
    // A re-read stays on the row, and every row around it is the table's, in its order.
    ds.Refresh();
    QVERIFY2(ds.FieldByName("ID").Value().toInt() == expected, qPrintable(where));
    QVERIFY2(ReachableIds(ds) == reference(), qPrintable(where));
    QVERIFY2(ds.FieldByName("ID").Value().toInt() == expected, qPrintable(where));
  }
}

void KeyedPositioningTest::gridScrollsBothWaysFromTheEnd() {
  TestDatabase db;
  CreateItems(db, kRows);
  TableDataset ds;
  SetUp(ds, db, "ITEMS");
  ds.Open();
  ds.Last();
  QCOMPARE(ds.FieldByName("ID").Value(), QVariant(kRows));
  QVERIFY(ds.RowCount() < 500);  // the last rows only
  QCOMPARE(ds.FirstRowIndex(), -1);
  QVERIFY(!ds.CanFetchMore());
  // Moving back past the first held row brings the rows before it.
  const int held = ds.RowCount();
  for (int i = 0; i < held + 10; ++i) ds.Prior();
  QCOMPARE(ds.FieldByName("ID").Value(), QVariant(kRows - held - 10));
  QVERIFY(ds.RowCount() > held);
  for (int i = 0; i < 10; ++i) ds.Next();
  QCOMPARE(ds.FieldByName("ID").Value(), QVariant(kRows - held));
  ds.First();
  QCOMPARE(ds.FieldByName("ID").Value(), QVariant(1));
  QCOMPARE(ds.FirstRowIndex(), 0);
  QVERIFY(!ds.CanFetchBefore());
  QVERIFY(ds.Bof());
}

void KeyedPositioningTest::readingBackGoesOnAfterADelete_data() {
  QTest::addColumn<QList<SortColumn>>("order");
  QTest::addColumn<QString>("plainOrder");
  QTest::newRow("key order") << QList<SortColumn>() << "ID";
  QTest::newRow("name descending, sorted") << QList<SortColumn>{{"NAME", true}} << "NAME desc, ID";
}

void KeyedPositioningTest::readingBackGoesOnAfterADelete() {
  // Moving back from the end reads on from where the last read back stopped, a row deleted in
  // between and the held rows' front taken away included.
  QFETCH(QList<SortColumn>, order);
  QFETCH(QString, plainOrder);
  TestDatabase db;
  CreateItems(db, kRows);
  TableDataset ds;
  SetUp(ds, db, "ITEMS", order);
  ds.AfterDelete = [](Dataset& d) { d.GetTransaction()->CommitRetaining(); };
  ds.Open();
  ds.Last();
  const int held = ds.RowCount();
  for (int i = 0; i < held + 10; ++i) ds.Prior();
  ds.Delete();
  for (int i = 0; i < 150; ++i) ds.Prior();
  // The first held row goes too: the read back starts again from the one after it.
  const int first = ds.RowValue(0, ds.FieldByName("ID").Index()).toInt();
  QVERIFY(ds.Locate("ID", first));
  ds.Delete();
  for (int i = 0; i < 100; ++i) ds.Prior();
  QList<int> ids;
  for (const QVariantList& row : db.rows("select ID from ITEMS order by " + plainOrder))
    ids << row[0].toInt();
  // A find far away in the middle of reading back: the rows before the found one are read.
  QVERIFY(ds.FindFirst("NAME", "Item 1000"));
  QCOMPARE(ds.FieldByName("ID").Value(), QVariant(1000));
  QCOMPARE(ReachableIds(ds), ids);
}

void KeyedPositioningTest::readsBackByRangesOfKeyValues_data() {
  // Only the ascending index of the key: the rows towards the start come range by range of
  // key values, whatever the keys' spread and type.
  QTest::addColumn<QString>("type");
  QTest::addColumn<QString>("key");  // of :i, the row's number from 0
  QTest::addColumn<int>("rows");
  QTest::newRow("dense") << "integer"
                         << ":i + 1" << 1500;
  QTest::newRow("spread wide") << "integer"
                               << ":i * 100003 - 1000000000" << 900;
  QTest::newRow("one far outlier") << "integer"
                                   << "iif(:i = 0, 2147483647, :i)" << 800;
  QTest::newRow("clustered") << "integer"
                             << "iif(:i < 400, :i, 1000000 + :i)" << 800;
  QTest::newRow("lowest and highest")
      << "integer"
      << "iif(:i = 0, -2147483647 - 1, iif(:i = 1, 2147483647, :i))" << 500;
  QTest::newRow("small integers") << "smallint"
                                  << ":i * 37 - 32768" << 1700;
  QTest::newRow("big integers") << "bigint"
                                << ":i * 5000000000000000 - 9000000000000000000" << 700;
}

void KeyedPositioningTest::readsBackByRangesOfKeyValues() {
  QFETCH(QString, type);
  QFETCH(QString, key);
  QFETCH(int, rows);
  TestDatabase db;
  db.exec(QStringLiteral("create table SPREAD (ID %1 not null primary key, NAME varchar(20))")
              .arg(type));
  db.exec(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                         "insert into SPREAD values (%2, 'Fila ' || :i); i = i + 1; end end")
              .arg(rows)
              .arg(key));
  QList<QVariant> ids;
  for (const QVariantList& row : db.rows("select ID from SPREAD order by ID")) ids << row[0];
  TableDataset ds;
  SetUp(ds, db, "SPREAD");
  ds.Open();
  QVERIFY(ds.KeyedPositioning());
  ds.Last();
  QCOMPARE(ds.FieldByName("ID").Value(), ids.last());
  QVERIFY(ds.RowCount() < rows);
  // Back to the first row, one row at a time.
  for (qsizetype i = ids.size() - 1; i >= 0; --i) {
    QVERIFY2(ds.FieldByName("ID").Value() == ids[i], qPrintable(QString::number(i)));
    ds.Prior();
  }
  QVERIFY(ds.Bof());
  // A row found by key far from the start, then re-read: the rows before it are all there.
  const QVariant middle = ids[ids.size() / 2];
  QVERIFY(ds.Locate("ID", middle));
  ds.Refresh();
  QCOMPARE(ds.FieldByName("ID").Value(), middle);
  QList<QVariant> reached;
  while (ds.CanFetchBefore()) ds.FetchBefore(70);
  while (ds.CanFetchMore()) ds.FetchMore(500);
  const int id = ds.FieldByName("ID").Index();
  for (int row = 0; row < ds.RowCount(); ++row) reached << ds.RowValue(row, id);
  QCOMPARE(reached, ids);
}

void KeyedPositioningTest::tableWithoutKeyStaysSequential() {
  TestDatabase db;
  db.exec("create table ANIMALS (NAME varchar(10), SIZ_ smallint)");
  db.exec(
      "execute block as declare i integer = 0; begin while (i < 300) do begin "
      "insert into ANIMALS values ('Gato', :i); i = i + 1; end end");
  TableDataset ds;
  SetUp(ds, db, "ANIMALS");
  ds.Open();
  QVERIFY(!ds.KeyedPositioning());
  ds.Last();
  QCOMPARE(ds.RowCount(), 300);
  QCOMPARE(ds.RecNo(), 299);
  QCOMPARE(ds.FirstRowIndex(), 0);
  // A chosen order is read in sequence too.
  ds.SetOrder({{"SIZ_", true}});
  QCOMPARE(ds.FieldByName("SIZ_").Value(), QVariant(299));
  ds.Last();
  QCOMPARE(ds.FieldByName("SIZ_").Value(), QVariant(0));
  QCOMPARE(ds.RecNo(), 299);
}

void KeyedPositioningTest::countsInSlices_data() {
  QTest::addColumn<QList<SortColumn>>("order");
  QTest::addColumn<QString>("plainOrder");
  QTest::addColumn<QString>("filter");  // what NAME starts with; empty: no filter
  QTest::addColumn<QString>("index");   // made before the rows are read; empty: none
  for (const QString& filter : {QString(), QString("Item 1")}) {
    const QString with = filter.isEmpty() ? QString() : QString(", filtered");
    QTest::newRow(qPrintable("key order" + with))
        << QList<SortColumn>() << "ID" << filter << QString();
    QTest::newRow(qPrintable("name descending" + with))
        << QList<SortColumn>{{"NAME", true}} << "NAME desc, ID" << filter << QString();
    QTest::newRow(qPrintable("name descending through an index upwards only" + with))
        << QList<SortColumn>{{"NAME", true}} << "NAME desc, ID desc" << filter
        << "create index ITEMS_NAME on ITEMS (NAME)";
  }
}

void KeyedPositioningTest::countsInSlices() {
  // A count a few rows at a time, of all rows and of those before the held ones, gives what
  // one count gives, nulls, a filter and keys with gaps included.
  QFETCH(QList<SortColumn>, order);
  QFETCH(QString, plainOrder);
  QFETCH(QString, filter);
  QFETCH(QString, index);
  TestDatabase db;
  CreateItems(db, kRows);
  db.exec("update ITEMS set NAME = null where mod(ID, 250) = 0");
  // Keys with gaps: a stretch without rows, and the last key near the top of its type.
  db.exec("delete from ITEMS where ID between 1200 and 1260");
  db.exec("update ITEMS set ID = 2147483640 where ID = 2999");
  if (!index.isEmpty()) db.exec(index);
  TableDataset ds;
  SetUp(ds, db, "ITEMS", order);
  ds.Open();
  if (!filter.isEmpty()) ds.SetFilter("NAME", filter);
  const QString where = filter.isEmpty() ? QString() : " where NAME starting with '" + filter + "'";
  QList<int> ids;
  for (const QVariantList& row :
       db.rows("select ID from ITEMS" + where + " order by " + plainOrder))
    ids << row[0].toInt();
  Dataset::CountProgress total;
  int steps = 0;
  while (!ds.CountStep(total, 97)) ++steps;
  QCOMPARE(total.Rows(), qint64(ids.size()));
  QVERIFY(steps > 1);
  QCOMPARE(total.Rows(), ds.CountRows());

  const int target = ids.at(ids.size() * 2 / 3);
  QVERIFY(ds.Locate("ID", target));
  QCOMPARE(ds.RowsBeforeWindow(false), qint64(-1));  // a jump: not known yet
  Dataset::CountProgress before(true);
  while (!ds.CountStep(before, 97)) {
  }
  QCOMPARE(before.Rows() + ds.RecNo(), qint64(ids.indexOf(target)));
  QCOMPARE(ds.RowsBeforeWindow(false), before.Rows());  // kept for the held rows
  QCOMPARE(ds.RowsBeforeWindow(true), before.Rows());
  // And the rows themselves, from that row both ways.
  QCOMPARE(ReachableIds(ds), ids);
}

void KeyedPositioningTest::queryOrderedByItsKey_data() {
  QTest::addColumn<QString>("orderBy");  // the query's own closing order
  QTest::addColumn<bool>("keyed");
  QTest::newRow("by the key") << "order by ID" << true;
  QTest::newRow("by the key, quoted and ascending") << "order by \"ID\" asc" << true;
  QTest::newRow("by the key, descending") << "order by ID desc" << false;
  QTest::newRow("by another column") << "order by NAME, ID" << false;
  QTest::newRow("no order") << "" << false;
}

void KeyedPositioningTest::queryOrderedByItsKey() {
  // A query's rows are reached by key only when its own order is by the key its refresh
  // statement names; any other order is read in sequence.
  QFETCH(QString, orderBy);
  QFETCH(bool, keyed);
  TestDatabase db;
  CreateItems(db, kRows);
  SqlDataset ds;
  ds.SetDatabase(&db.database());
  ds.SetTransaction(&db.transaction());
  ds.SetSelectSQL({"select ID, NAME from ITEMS", orderBy});
  ds.SetRefreshSQL({"select ID, NAME from ITEMS where ID = :ID"});
  ds.SetSequentialReach(40);
  ds.Open();
  QCOMPARE(ds.KeyedPositioning(), keyed);
  if (!keyed) return;
  ds.Last();
  QCOMPARE(ds.FieldByName("ID").Value(), QVariant(kRows));
  QVERIFY(ds.RowCount() < 500);
  QVERIFY(ds.Locate("ID", 1234));
  QVERIFY(ds.RowCount() < 500);
  QList<int> all;
  for (int id = 1; id <= kRows; ++id) all << id;
  QCOMPARE(ReachableIds(ds), all);
  // A filter keeps the key order, and its rows are reached by key too.
  ds.SetFilter("NAME", "Item 29");
  QVERIFY(ds.KeyedPositioning());
  ds.Last();
  QCOMPARE(ds.FieldByName("ID").Value(), QVariant(2999));
}

void KeyedPositioningTest::queryWithParametersCountsInSlices() {
  // The query's own parameter, the filter's and the bound of the rows before the held ones
  // all go to their places in the counting statement.
  TestDatabase db;
  CreateItems(db, kRows);
  SqlDataset ds;
  ds.SetDatabase(&db.database());
  ds.SetTransaction(&db.transaction());
  ds.SetSelectSQL({"select ID, NAME from ITEMS where ID > :FROM_ID", "order by ID"});
  ds.SetRefreshSQL({"select ID, NAME from ITEMS where ID = :ID"});
  ds.SetParam(0, 100);
  ds.SetSequentialReach(40);
  ds.Open();
  ds.SetFilter("NAME", "Item 2");
  const QList<QVariantList> rows =
      db.rows("select ID from ITEMS where ID > 100 and NAME starting with 'Item 2' order by ID");
  Dataset::CountProgress total;
  while (!ds.CountStep(total, 97)) {
  }
  QCOMPARE(total.Rows(), qint64(rows.size()));
  QVERIFY(ds.Locate("ID", 2500));
  QCOMPARE(ds.RowsBeforeWindow(false), qint64(-1));  // reached by a jump
  Dataset::CountProgress before(true);
  while (!ds.CountStep(before, 97)) {
  }
  int place = 0;
  while (rows.at(place).at(0).toInt() != 2500) ++place;
  QCOMPARE(before.Rows() + ds.RecNo(), qint64(place));
}

QTEST_GUILESS_MAIN(KeyedPositioningTest)
#include "tst_KeyedPositioning.moc"
