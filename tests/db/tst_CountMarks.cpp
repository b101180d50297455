// Counting the rows before a row picked far away from the places earlier counts passed: the
// same number as a plain count, in a short stretch of slices, with gaps in the keys, a filter,
// and rows another user added or took out after the places were counted. And the number of a
// current row let go far from the screen, once counted after another user changed the rows
// between them.

#include <QtTest>

#include "tests/db/DbTestSupport.h"
#include "toolkit/db/TableDataset.h"

class CountMarksTest : public QObject {
  Q_OBJECT

 private slots:
  void farRowCountedFromTheNearestPlace_data();
  void farRowCountedFromTheNearestPlace();
  void staleOrClearedPlacesAreNoCount();
  void currentRowLetGoCountedAtItsPlace_data();
  void currentRowLetGoCountedAtItsPlace();
};

namespace {

constexpr int kRows = 3000;
constexpr int kSlice = 97;

// Rows before the held ones, counted a slice at a time; steps: how many slices it took.
qint64 CountBefore(TableDataset& ds, Dataset::CountMarks* marks, int* steps = nullptr) {
  Dataset::CountProgress before(true);
  int taken = 1;
  while (!ds.CountStep(before, kSlice, marks)) ++taken;
  if (steps) *steps = taken;
  return before.Rows();
}

qint64 CountAll(TableDataset& ds, Dataset::CountMarks* marks) {
  Dataset::CountProgress total;
  while (!ds.CountStep(total, kSlice, marks)) {
  }
  return total.Rows();
}

// Rows of the plain select before the row of that ID.
qint64 PlainBefore(TestDatabase& db, int id, const QString& filter) {
  const QString passing = filter.isEmpty() ? QString() : " and NAME starting with '" + filter + "'";
  return db.rows(QStringLiteral("select count(*) from ITEMS where ID < %1").arg(id) + passing)
      .at(0)
      .at(0)
      .toLongLong();
}

void Open(TableDataset& ds, TestDatabase& db, const QString& filter) {
  ds.SetDatabase(&db.database());
  ds.SetTransaction(&db.transaction());
  ds.SetTableName("ITEMS");
  ds.SetSequentialReach(40);
  ds.Open();
  if (!filter.isEmpty()) ds.SetFilter("NAME", filter);
}

// ITEMS with keys ten apart (room for others' rows between them) and names sharing a long
// beginning, four rows to a name.
void CreateNamedItems(TestDatabase& db, int rows) {
  db.exec("create table ITEMS (ID integer not null primary key, NAME varchar(30))");
  db.exec(QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do "
                         "begin insert into ITEMS values (:i * 10, 'Fernández ' || "
                         "lpad(mod(:i * 7, %2), 4, '0')); i = i + 1; end end")
              .arg(rows)
              .arg(rows / 4));
}

}  // namespace

void CountMarksTest::farRowCountedFromTheNearestPlace_data() {
  QTest::addColumn<QString>("filter");
  QTest::addColumn<int>("target");
  // Gaps in the keys, the first row after a stretch without rows, the last rows.
  for (int target : {1700, 2400, 2998, 1261})
    QTest::newRow(qPrintable(QStringLiteral("ID %1").arg(target))) << QString() << target;
  for (int target : {2600, 2400, 2998})
    QTest::newRow(qPrintable(QStringLiteral("ID %1, filtered").arg(target)))
        << QStringLiteral("Item 2") << target;
}

void CountMarksTest::farRowCountedFromTheNearestPlace() {
  QFETCH(QString, filter);
  QFETCH(int, target);
  TestDatabase db;
  CreateItems(db, kRows);
  db.exec("delete from ITEMS where ID between 1200 and 1260");  // a stretch without rows
  TableDataset ds;
  Open(ds, db, filter);
  Dataset::CountMarks marks;
  const qint64 total = CountAll(ds, &marks);
  QVERIFY(!marks.Empty());
  QVERIFY(ds.Locate("ID", target));
  QCOMPARE(ds.RowsBeforeWindow(false), qint64(-1));  // a jump: not known yet
  int steps = 0;
  const qint64 before = CountBefore(ds, &marks, &steps);
  QCOMPARE(before + ds.RecNo(), PlainBefore(db, target, filter));
  QCOMPARE(ds.RowsBeforeWindow(false), before);
  QVERIFY(!ds.RowsBeforeWindowCarried());
  // A stretch of a slice or two, where the first row counts about 30.
  QVERIFY2(steps <= 2, qPrintable(QString::number(steps)));
  int fromStart = 0;
  QCOMPARE(CountBefore(ds, nullptr, &fromStart), before);
  QVERIFY(fromStart > 2 * steps);
  QCOMPARE(CountAll(ds, &marks), total);
}

void CountMarksTest::staleOrClearedPlacesAreNoCount() {
  // Another user adds a row before the places: counted from a stale place the number is
  // carried (to be counted again); once the stale places are dropped, it is counted right.
  TestDatabase db;
  CreateItems(db, kRows);
  TableDataset ds;
  Open(ds, db, QString());
  Dataset::CountMarks marks;
  CountAll(ds, &marks);
  OtherUser other(db.path());
  other.Exec("insert into ITEMS values (0, 'Otro')");
  db.transaction().CommitRetaining();
  marks.Stale();
  QVERIFY(ds.Locate("ID", 2000));
  CountBefore(ds, &marks);
  QVERIFY(ds.RowsBeforeWindowCarried());
  QVERIFY(ds.Locate("ID", 2500));
  marks.DropStale();
  const qint64 before = CountBefore(ds, &marks);
  QVERIFY(!ds.RowsBeforeWindowCarried());
  QCOMPARE(before + ds.RecNo(), PlainBefore(db, 2500, QString()));
  // Places counted since the change are not stale: a row near them is counted, not carried.
  QVERIFY(ds.Locate("ID", 2600));
  QCOMPARE(CountBefore(ds, &marks) + ds.RecNo(), PlainBefore(db, 2600, QString()));
  QVERIFY(!ds.RowsBeforeWindowCarried());
  // Cleared (this program added or took out rows): counted from the start, right.
  ds.Insert();
  ds.FieldByName("ID").SetValue(-5);
  ds.FieldByName("NAME").SetValue("Nuestro");
  ds.Post();
  db.transaction().CommitRetaining();
  ds.Refresh();
  marks.Clear();
  QVERIFY(ds.Locate("ID", 2700));
  QCOMPARE(CountBefore(ds, &marks) + ds.RecNo(), PlainBefore(db, 2700, QString()));
  QVERIFY(!ds.RowsBeforeWindowCarried());
}

void CountMarksTest::currentRowLetGoCountedAtItsPlace_data() {
  QTest::addColumn<QList<SortColumn>>("order");
  QTest::addColumn<QString>("index");
  QTest::addColumn<QString>("plainOrder");
  QTest::addColumn<bool>("above");  // the current row above the screen, else below it
  QTest::addColumn<QString>("change");
  QTest::addColumn<bool>("marked");  // counted from the places of an earlier count
  for (const LetGoOrder& o : LetGoOrders())
    for (bool above : {true, false})
      for (const char* change : {"insert", "delete"})
        QTest::newRow(qPrintable(QStringLiteral("%1, current row %2 the screen, %3 between")
                                     .arg(o.name, above ? "above" : "below", change)))
            << o.order << QString(o.index) << QString(o.plain) << above << QString(change) << false;
  for (bool above : {true, false})
    QTest::newRow(
        qPrintable(QStringLiteral("key order, current row %1 the screen, from kept places")
                       .arg(above ? "above" : "below")))
        << QList<SortColumn>{} << QString() << QString("ID") << above << QString("insert") << true;
}

void CountMarksTest::currentRowLetGoCountedAtItsPlace() {
  // The screen is far from the current row, which was let go; another user adds or takes out
  // rows between them and the rows are read again from the screen on. The count of the rows
  // before the held ones makes the current row's number its place in the order as it is now.
  QFETCH(QList<SortColumn>, order);
  QFETCH(QString, index);
  QFETCH(QString, plainOrder);
  QFETCH(bool, above);
  QFETCH(QString, change);
  QFETCH(bool, marked);
  constexpr int kNamed = 2000;
  constexpr int kHeld = 200;
  TestDatabase db;
  CreateNamedItems(db, kNamed);
  if (!index.isEmpty()) db.exec(index);
  TableDataset ds;
  OpenItems(ds, db, order, kHeld);
  ds.SetSequentialReach(40);
  const QList<int> before = PlainIds(db, plainOrder);
  int shown = 0;
  if (above) {
    // A few rows down, then the screen scrolled far below it.
    for (int i = 0; i < 5; ++i) ds.Next();
    while (ds.CanFetchMore() && ds.RowsBeforeWindow(false) + ds.RowCount() < kNamed / 2)
      ds.FetchMore(50);
    shown = ds.RowCount() - 40;
  } else {
    // Picked far down, then the screen scrolled back up to the first row.
    QVERIFY(ds.Locate("ID", before[kNamed * 3 / 4]));
    while (ds.CanFetchBefore()) ds.FetchBefore(50);
    QCOMPARE(ds.RowsBeforeWindow(false), qint64(0));
  }
  QVERIFY(ds.CurrentLetGo());
  const int current = CurrentId(ds);
  const int first = RowId(ds, shown);
  // Rows between the current row and the screen, every 97th: the same name and the next
  // number sort right after each.
  const int from = qMin(before.indexOf(current), before.indexOf(first)) + 70;
  const int to = qMax(before.indexOf(current), before.indexOf(first)) - 70;
  QStringList between;
  for (int place = from; place < to; place += 97) between << QString::number(before[place]);
  QVERIFY(between.size() > 3);
  OtherUser other(db.path());
  other.Exec(change == "insert" ? "insert into ITEMS select ID + 1, NAME from ITEMS where ID in (" +
                                      between.join(',') + ")"
                                : "delete from ITEMS where ID in (" + between.join(',') + ")");
  db.transaction().CommitRetaining();
  const QList<int> now = PlainIds(db, plainOrder);

  ds.RefreshFrom(shown);
  QVERIFY(ds.CurrentLetGo());
  QCOMPARE(CurrentId(ds), current);
  QVERIFY(ds.CurrentPlaceCarried());
  // As the counter does once told: the total first, its places kept; then the rows before.
  Dataset::CountMarks marks;
  if (marked) CountAll(ds, &marks);
  int steps = 0;
  CountBefore(ds, marked ? &marks : nullptr, &steps);
  // Each of the two counted from a place near it: a slice or two.
  if (marked) QVERIFY2(steps <= 4, qPrintable(QString::number(steps)));
  QVERIFY(!ds.CurrentPlaceCarried());
  QVERIFY(!ds.RowsBeforeWindowCarried());
  QCOMPARE(ds.RowsBeforeWindow(false), qint64(now.indexOf(first)));
  QCOMPARE(ds.RowsBeforeWindow(false) + ds.CurrentPlace(), qint64(now.indexOf(current)));

  // Back to the current row, as the grid's screen goes: the same number, held again.
  if (above) {
    while (ds.CurrentLetGo() && ds.CanFetchBefore()) ds.FetchBefore(50);
  } else {
    while (ds.CurrentLetGo() && ds.CanFetchMore()) ds.FetchMore(50);
  }
  QVERIFY(!ds.CurrentLetGo());
  QCOMPARE(RowId(ds, ds.RecNo()), current);
  QCOMPARE(ds.RowsBeforeWindow(false) + ds.RecNo(), qint64(now.indexOf(current)));
}

QTEST_GUILESS_MAIN(CountMarksTest)
#include "tst_CountMarks.moc"
