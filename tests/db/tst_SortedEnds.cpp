// Primero after scrolling in an order the engine sorts: the first rows come back by the places
// the sort gave them (rows another user deleted meanwhile passed over, a row another user
// changed still at its place, rows added since not shown until the next sort), and reading on
// from there gives every row once, in that order, with the rows held staying few.

#include <QtTest>

#include "tests/db/DbTestSupport.h"
#include "toolkit/db/TableDataset.h"

class SortedEndsTest : public QObject {
  Q_OBJECT

 private slots:
  void firstComesBackByThePlacesKept_data();
  void firstComesBackByThePlacesKept();
};

namespace {

constexpr int kRows = 2000;
constexpr int kHeld = 200;

// ITEMS with names sharing a long beginning, 40 rows to a name, some of them null; no index on
// the name, so the engine sorts it.
void CreateSortedItems(TestDatabase& db) {
  CreateItems(db, kRows);
  db.exec("update ITEMS set NAME = 'Fernández ' || lpad(mod(ID * 7, 50), 3, '0')");
  db.exec("update ITEMS set NAME = null where mod(ID, 50) = 3");
}

}  // namespace

void SortedEndsTest::firstComesBackByThePlacesKept_data() {
  QTest::addColumn<QString>("scroll");
  QTest::newRow("current row moved far down") << "moved";
  QTest::newRow("screen far down, the current row let go") << "screen";
}

void SortedEndsTest::firstComesBackByThePlacesKept() {
  QFETCH(QString, scroll);
  TestDatabase db;
  CreateSortedItems(db);
  OtherUser other(db.path());
  TableDataset ds;
  OpenItems(ds, db, {{"NAME", false}}, kHeld);
  ds.SetSequentialReach(40);
  const QList<int> atStart = PlainIds(db, "NAME, ID");

  if (scroll == "moved") {
    while (ds.RowsBeforeWindow(false) < kRows / 2) {
      if (ds.RecNo() + 10 >= ds.RowCount() && ds.CanFetchMore()) ds.FetchMore(50);
      ds.Next();
    }
  } else if (scroll == "screen") {
    while (ds.RowsBeforeWindow(false) + ds.RowCount() < kRows * 3 / 4) ds.FetchMore(50);
    QVERIFY(ds.CurrentLetGo());
  }
  // Another user takes out a row of the first screen, moves one to the end of the order and
  // adds one that a new sort would put first.
  other.Exec(QStringLiteral("delete from ITEMS where ID = %1").arg(atStart[3]));
  other.Exec(QStringLiteral("update ITEMS set NAME = 'Zz' where ID = %1").arg(atStart[5]));
  other.Exec(
      QStringLiteral("insert into ITEMS select -1, NAME from ITEMS where ID = %1").arg(atStart[0]));
  db.transaction().CommitRetaining();
  const QList<int> expected = StillThere(atStart, PlainIds(db, "NAME, ID"));

  ds.First();
  QVERIFY(ds.Bof());
  QVERIFY(!ds.CurrentLetGo());
  QCOMPARE(ds.RecNo(), 0);
  QCOMPARE(ds.RowsBeforeWindow(false), qint64(0));
  QVERIFY(!ds.CanFetchBefore());
  QCOMPARE(CurrentId(ds), expected[0]);
  QCOMPARE(ds.RowValue(4, ds.FieldByName("NAME").Index()), QVariant("Zz"));

  // Down again to the end, as Siguiente goes and a grid asks for rows ahead.
  QList<int> down{CurrentId(ds)};
  int mostHeld = 0;
  while (!ds.Eof()) {
    if (ds.RecNo() + 10 >= ds.RowCount() && ds.CanFetchMore()) ds.FetchMore(50);
    ds.Next();
    if (!ds.Eof()) down << CurrentId(ds);
    mostHeld = qMax(mostHeld, ds.RowCount());
  }
  QCOMPARE(down, expected);
  QVERIFY2(mostHeld <= kHeld + 100, qPrintable(QString::number(mostHeld)));
}

QTEST_GUILESS_MAIN(SortedEndsTest)
#include "tst_SortedEnds.moc"
