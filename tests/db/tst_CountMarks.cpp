// Counting the rows before a row picked far away from the places earlier counts passed: the
// same number as a plain count, in a short stretch of slices, with gaps in the keys, a filter,
// and rows another user added or took out after the places were counted.

#include <QtTest>

#include "tests/db/DbTestSupport.h"
#include "toolkit/db/TableDataset.h"

class CountMarksTest : public QObject {
  Q_OBJECT

 private slots:
  void farRowCountedFromTheNearestPlace_data();
  void farRowCountedFromTheNearestPlace();
  void staleOrClearedPlacesAreNoCount();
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

QTEST_GUILESS_MAIN(CountMarksTest)
#include "tst_CountMarks.moc"
