// Reading the rows again while a grid's screen is far below the current row, which was let go
// with the rows around it, after another connection committed a change: the rows of the screen
// are read again as the table has them now, nothing between the current row and the screen is
// read, and the current row stays the current record, let go, with its number. A current row
// the other user deleted gives way to the row after it. Checked against a plain read of the
// table in the key order, in a name order served by an ascending index of the name alone
// (names sharing a long beginning, ties broken by the key) and in that order sorted by the
// engine.

#include <QtTest>

#include "tests/db/DbTestSupport.h"
#include "toolkit/db/TableDataset.h"

class RefreshAwayTest : public QObject {
  Q_OBJECT

 private slots:
  void screenStaysAndTheCurrentRowStaysLetGo_data();
  void screenStaysAndTheCurrentRowStaysLetGo();
};

namespace {

constexpr int kRows = 2000;
constexpr int kHeld = 200;
constexpr int kPlace = 5;    // the current row's place in the order
constexpr int kScreen = 20;  // rows on the grid's screen

// ITEMS with keys ten apart (room for others' rows between them) and names sharing a long
// beginning, four rows to a name.
void CreateNamedItems(TestDatabase& db) {
  db.exec("create table ITEMS (ID integer not null primary key, NAME varchar(30), AMOUNT integer)");
  db.exec(QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do "
                         "begin insert into ITEMS values (:i * 10, 'Fernández ' || "
                         "lpad(mod(:i * 7, 500), 3, '0'), :i); i = i + 1; end end")
              .arg(kRows));
}

QList<int> HeldIds(Dataset& ds) {
  QList<int> ids;
  for (int row = 0; row < ds.RowCount(); ++row) ids << RowId(ds, row);
  return ids;
}

}  // namespace

void RefreshAwayTest::screenStaysAndTheCurrentRowStaysLetGo_data() {
  QTest::addColumn<QList<SortColumn>>("order");
  QTest::addColumn<QString>("index");
  QTest::addColumn<QString>("plainOrder");
  // What the other user does, to a row of the screen (its place on it) or before the current
  // row; "" for nothing, the rows read again by Refresh itself.
  QTest::addColumn<QString>("change");
  for (const LetGoOrder& o : LetGoOrders())
    for (const char* change : {"", "update shown", "insert shown", "delete shown",
                               "insert before the current row", "delete the current row"})
      QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(o.name, *change ? change : "Refresh")))
          << o.order << QString(o.index) << QString(o.plain) << QString(change);
}

void RefreshAwayTest::screenStaysAndTheCurrentRowStaysLetGo() {
  QFETCH(QList<SortColumn>, order);
  QFETCH(QString, index);
  QFETCH(QString, plainOrder);
  QFETCH(QString, change);
  TestDatabase db;
  CreateNamedItems(db);
  if (!index.isEmpty()) db.exec(index);
  OtherUser other(db.path());
  TableDataset ds;
  OpenItems(ds, db, order, kHeld);
  for (int i = 0; i < kPlace; ++i) ds.Next();
  const QList<int> atStart = PlainIds(db, plainOrder);
  const int current = CurrentId(ds);
  QCOMPARE(current, atStart[kPlace]);

  // The screen far down, as a grid's scroll bar dragged there reads its rows.
  while (ds.CanFetchMore() && ds.RowsBeforeWindow(false) + ds.RowCount() < kRows / 2)
    ds.FetchMore(50);
  QVERIFY(ds.CurrentLetGo());
  const int shown = ds.RowCount() - kScreen - 10;
  QList<int> screen;
  for (int row = shown; row < shown + kScreen; ++row) screen << RowId(ds, row);
  const int target = screen[kScreen / 2];

  if (change == "update shown")
    other.Exec(QStringLiteral("update ITEMS set AMOUNT = -1 where ID = %1").arg(target));
  else if (change == "insert shown")
    other.Exec(QStringLiteral("insert into ITEMS select ID + 1, NAME, -1 from ITEMS where ID = %1")
                   .arg(target));
  else if (change == "delete shown")
    other.Exec(QStringLiteral("delete from ITEMS where ID = %1").arg(target));
  else if (change == "insert before the current row")
    other.Exec("insert into ITEMS values (1, 'Fernández 000', -1)");
  else if (change == "delete the current row")
    other.Exec(QStringLiteral("delete from ITEMS where ID = %1").arg(current));
  db.transaction().CommitRetaining();  // the other user's commit is seen
  const QList<int> now = PlainIds(db, plainOrder);

  if (change.isEmpty())
    ds.Refresh();
  else
    ds.RefreshFrom(shown);

  if (change == "delete the current row") {
    // The row after it takes its place, read again around it.
    QVERIFY(!ds.CurrentLetGo());
    QCOMPARE(CurrentId(ds), now[kPlace]);
    QCOMPARE(RowId(ds, ds.RecNo()), now[kPlace]);
    QCOMPARE(ds.RowsBeforeWindow(true) + ds.RecNo(), qint64(kPlace));
    return;
  }
  QVERIFY(ds.CurrentLetGo());
  QCOMPARE(CurrentId(ds), current);
  // The screen's rows as they are now, from the first one on; all the held ones again when
  // no screen was named.
  const QList<int> held = HeldIds(ds);
  const int top = change.isEmpty() ? ds.RowsBeforeWindow(false) : now.indexOf(screen.first());
  QCOMPARE(held, now.mid(top, held.size()));
  if (change.isEmpty())
    QCOMPARE(ds.RowCount(), shown + kScreen + 10);
  else
    QVERIFY2(ds.RowCount() < 100, qPrintable(QString::number(ds.RowCount())));
  QVERIFY(held.size() >= kScreen + 10);
  if (change == "update shown")
    QCOMPARE(ds.RowValue(int(held.indexOf(target)), ds.FieldByName("AMOUNT").Index()),
             QVariant(-1));
  // The current row's number stays as it was: as many rows as this program knows before it.
  QCOMPARE(ds.RowsBeforeWindow(false) + ds.CurrentPlace(), qint64(kPlace));
  if (change != "insert before the current row") QCOMPARE(ds.RowsBeforeWindow(false), qint64(top));

  // Back up to the start, as the grid's screen goes: every row once, as the table has them
  // now, and the current row held again at its place.
  QList<int> up = held;
  while (ds.CanFetchBefore()) {
    const int got = ds.FetchBefore(30);
    QList<int> read;
    for (int row = 0; row < got; ++row) read << RowId(ds, row);
    up = read + up;
  }
  QCOMPARE(up, now.mid(0, up.size()));
  QVERIFY(!ds.CurrentLetGo());
  QCOMPARE(ds.RecNo(), now.indexOf(current));
  QCOMPARE(RowId(ds, ds.RecNo()), current);
}

QTEST_GUILESS_MAIN(RefreshAwayTest)
#include "tst_RefreshAwayFromTheCurrentRow.moc"
