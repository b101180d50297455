// Scrolling through more rows than a dataset holds: rows far behind the current one are let go
// and read again by key on the way back, in every order an index serves both ways, checked row
// by row against a plain read of the table, with ties, nulls and another connection's inserts,
// changes and deletes meanwhile. In orders the engine sorts, the rows let go keep their places
// as the sort gave them and are read again by key there, those deleted meanwhile passed over.
// A grid's screen far from the current row lets the current row go too, which stays the
// current record.

#include <QtTest>

#include "tests/db/DbTestSupport.h"
#include "toolkit/db/Statement.h"
#include "toolkit/db/StatementTally.h"
#include "toolkit/db/TableDataset.h"

class ScrollWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void downThenUpGivesThePlainRead_data();
  void downThenUpGivesThePlainRead();
  void screenFarFromTheCurrentRowLetsItGo_data();
  void screenFarFromTheCurrentRowLetsItGo();
  void moveFromTheCurrentRowLetGoBeforeTheScreen_data();
  void moveFromTheCurrentRowLetGoBeforeTheScreen();
  void editAfterScrollingBackWritesThatRow_data();
  void editAfterScrollingBackWritesThatRow();
  void screenBackTakesFewStatements_data();
  void screenBackTakesFewStatements();
  void screenBackAfterOthersTakeAwayTheNextRows();
};

namespace {

constexpr int kRows = 2000;
constexpr int kHeld = 200;

// ITEMS with names shared by 40 rows each (ties), some of them null.
void CreateTiedItems(TestDatabase& db) {
  CreateItems(db, kRows);
  db.exec("update ITEMS set NAME = 'Nombre ' || lpad(mod(ID * 7, 50), 2, '0')");
  db.exec("update ITEMS set NAME = null where mod(ID, 50) = 3");
}

// Three rows to each name, names sharing a long beginning and crossing round numbers
// ("Fernández 0099", "Fernández 0100"), an index of the name and forename alone.
const QStringList kNamesInThrees{
    "alter table ITEMS add FORENAME varchar(20)",
    "update ITEMS set NAME = 'Fernández ' || lpad((ID + 2) / 3, 4, '0'), FORENAME = 'Ana'",
    "create index ITEMS_NAME_FORENAME on ITEMS (NAME, FORENAME)"};

QList<int> HeldIds(Dataset& ds, int first, int count) {
  QList<int> ids;
  for (int row = first; row < first + count; ++row) ids << RowId(ds, row);
  return ids;
}

}  // namespace

void ScrollWindowTest::downThenUpGivesThePlainRead_data() {
  QTest::addColumn<QList<SortColumn>>("order");
  QTest::addColumn<QStringList>("indexes");
  QTest::addColumn<QString>("plainOrder");
  QTest::addColumn<bool>("letsGo");  // rows far from the screen are let go
  QTest::addColumn<bool>("sorted");  // the engine sorts: rows come back by their places
  QTest::addColumn<bool>("others");
  const QStringList nameIndexes{"create index ITEMS_NAME on ITEMS (NAME, ID)",
                                "create descending index ITEMS_NAME_DESC on ITEMS (NAME, ID)"};
  for (bool others : {false, true}) {
    const char* who = others ? ", other user changing rows" : "";
    // The key's ascending index alone: back by ranges of key values.
    QTest::newRow(qPrintable(QString("key order") + who))
        << QList<SortColumn>() << QStringList() << "ID" << true << false << others;
    QTest::newRow(qPrintable(QString("name with ties and nulls, through indexes") + who))
        << QList<SortColumn>{{"NAME", false}} << nameIndexes << "NAME, ID" << true << false
        << others;
    // An ascending index of the name alone, its ties broken by the key: back against its walk
    // piece by piece, each a short sort.
    QTest::newRow(qPrintable(QString("name through an ascending index of the name alone") + who))
        << QList<SortColumn>{{"NAME", false}}
        << QStringList{"create index ITEMS_NAME_ONLY on ITEMS (NAME)"} << "NAME, ID" << true
        << false << others;
    QTest::newRow(qPrintable(QString("name descending, through indexes") + who))
        << QList<SortColumn>{{"NAME", true}} << nameIndexes << "NAME desc, ID desc" << true << false
        << others;
    // Sorted by the engine, with ties and nulls: reading rows back in the order would sort
    // them again, so they come back by key from their places.
    QTest::newRow(qPrintable(QString("name, sorted") + who))
        << QList<SortColumn>{{"NAME", false}} << QStringList() << "NAME, ID" << true << true
        << others;
    // An ascending index of two columns alone, the key breaking its ties: groups longer than
    // the rows held, names sharing a long beginning and one the start of another, no null to
    // end the read back at the first row.
    QTest::newRow(qPrintable(QString("name and forename through an ascending index only") + who))
        << QList<SortColumn>{{"NAME", false}}
        << QStringList{"alter table ITEMS add FORENAME varchar(20)",
                       "update ITEMS set NAME = case mod(ID, 3) when 0 then 'Fernández de' "
                       "when 1 then 'Fernández de la Peña' else 'Fernández de la' end, "
                       "FORENAME = iif(mod(ID, 4) < 2, 'Ana', 'Ana María')",
                       "create index ITEMS_NAME_FORENAME on ITEMS (NAME, FORENAME)"}
        << "NAME, FORENAME, ID" << true << false << others;
    // The same, each name and forename held by three rows alike (some forenames null), the
    // names sharing their beginning: reading back goes from one short group of ties to the next.
    QTest::newRow(
        qPrintable(QString("name and forename in threes through an ascending index") + who))
        << QList<SortColumn>{{"NAME", false}}
        << QStringList{"alter table ITEMS add FORENAME varchar(20)",
                       "update ITEMS set NAME = 'Fernández ' || lpad(mod(ID * 7, 667), 4, '0'), "
                       "FORENAME = iif(mod(mod(ID * 7, 667), 5) = 0, null, 'Ana')",
                       "create index ITEMS_NAME_FORENAME on ITEMS (NAME, FORENAME)"}
        << "NAME, FORENAME, ID" << true << false << others;
    // A descending order through ascending indexes only, the key breaking their ties: down
    // against the walk piece by piece from the top, back up the walk.
    QTest::newRow(
        qPrintable(QString("name descending through an ascending index of the name alone") + who))
        << QList<SortColumn>{{"NAME", true}}
        << QStringList{"create index ITEMS_NAME_ONLY on ITEMS (NAME)"} << "NAME desc, ID desc"
        << true << false << others;
    QTest::newRow(
        qPrintable(QString("name and forename descending through an ascending index only") + who))
        << QList<SortColumn>{{"NAME", true}}
        << QStringList{"alter table ITEMS add FORENAME varchar(20)",
                       "update ITEMS set NAME = case mod(ID, 3) when 0 then 'Fernández de' "
                       "when 1 then 'Fernández de la Peña' else 'Fernández de la' end, "
                       "FORENAME = iif(mod(ID, 4) < 2, 'Ana', 'Ana María')",
                       "create index ITEMS_NAME_FORENAME on ITEMS (NAME, FORENAME)"}
        << "NAME desc, FORENAME desc, ID desc" << true << false << others;
    QTest::newRow(qPrintable(
        QString("name and forename in threes, descending, through an ascending index") + who))
        << QList<SortColumn>{{"NAME", true}}
        << QStringList{"alter table ITEMS add FORENAME varchar(20)",
                       "update ITEMS set NAME = 'Fernández ' || lpad(mod(ID * 7, 667), 4, '0'), "
                       "FORENAME = iif(mod(mod(ID * 7, 667), 5) = 0, null, 'Ana')",
                       "create index ITEMS_NAME_FORENAME on ITEMS (NAME, FORENAME)"}
        << "NAME desc, FORENAME desc, ID desc" << true << false << others;
    // Both columns asked for, as a program may order them.
    QTest::newRow(
        qPrintable(QString("name and forename both descending, through an ascending index") + who))
        << QList<SortColumn>{{"NAME", true}, {"FORENAME", true}}
        << QStringList{"alter table ITEMS add FORENAME varchar(20)",
                       "update ITEMS set NAME = 'Fernández ' || lpad(mod(ID * 7, 667), 4, '0'), "
                       "FORENAME = iif(mod(mod(ID * 7, 667), 5) = 0, null, 'Ana')",
                       "create index ITEMS_NAME_FORENAME on ITEMS (NAME, FORENAME)"}
        << "NAME desc, FORENAME desc, ID desc" << true << false << others;
    QTest::newRow(qPrintable(QString("name descending, sorted") + who))
        << QList<SortColumn>{{"NAME", true}} << QStringList() << "NAME desc, ID" << true << true
        << others;
  }
}

void ScrollWindowTest::downThenUpGivesThePlainRead() {
  QFETCH(QList<SortColumn>, order);
  QFETCH(QStringList, indexes);
  QFETCH(QString, plainOrder);
  QFETCH(bool, letsGo);
  QFETCH(bool, sorted);
  QFETCH(bool, others);
  TestDatabase db;
  CreateTiedItems(db);
  for (const QString& sql : indexes) db.exec(sql);
  OtherUser other(db.path());
  TableDataset ds;
  OpenItems(ds, db, order, kHeld);
  QVERIFY(ds.KeyedPositioning());

  // Down to the end, as Siguiente goes, and as a grid asks for rows ahead of the screen.
  const QList<int> atStart = PlainIds(db, plainOrder);
  QList<int> down{CurrentId(ds)};
  int mostHeld = 0;
  for (int step = 1; !ds.Eof(); ++step) {
    if (ds.RecNo() + 10 >= ds.RowCount() && ds.CanFetchMore()) ds.FetchMore(50);
    ds.Next();
    if (!ds.Eof()) down << CurrentId(ds);
    mostHeld = qMax(mostHeld, ds.RowCount());
    // Another user changes rows far behind the screen, in the rows already let go (keys
    // below all others lie there in the key order too).
    if (others && step == kRows / 2) {
      other.Exec(QStringLiteral("delete from ITEMS where ID = %1").arg(atStart[100]));
      other.Exec(
          QStringLiteral("insert into ITEMS (ID, NAME) values (%1, '%2')")
              .arg(-1)
              .arg(db.scalar(
                         QStringLiteral("select NAME from ITEMS where ID = %1").arg(atStart[150]))
                       .toString()));
      // In the ascending orders the first names are nulls.
      other.Exec(
          QStringLiteral("insert into ITEMS (ID, NAME) select %1, NAME from ITEMS where ID = %2")
              .arg(-2)
              .arg(atStart[50]));
      // A row let go moves among other rows let go.
      other.Exec(QStringLiteral("update ITEMS set NAME = (select NAME from ITEMS where ID = %1) "
                                "where ID = %2")
                     .arg(atStart[60])
                     .arg(atStart[120]));
    }
  }
  QCOMPARE(down, atStart);
  QCOMPARE(ds.RecNo(), ds.RowCount() - 1);
  if (letsGo) {
    QVERIFY2(mostHeld <= kHeld + 100, qPrintable(QString::number(mostHeld)));
    QVERIFY(ds.CanFetchBefore());
    QCOMPARE(ds.RowsBeforeWindow(false) + ds.RowCount(), qint64(kRows));  // still counted
  } else {
    QCOMPARE(ds.RowCount(), kRows);
  }

  // Back up to the start, as Anterior goes and a grid reads rows before the screen: the rows
  // let go are read again as the table has them now.
  const QList<int> now = PlainIds(db, plainOrder);
  // Rows that stay held are the ones read before the other user's changes; rows the engine
  // sorted come back at the places it gave them.
  const QList<int> expected = sorted ? StillThere(atStart, now) : letsGo ? now : atStart;
  QList<int> up{CurrentId(ds)};
  mostHeld = 0;
  while (!ds.Bof()) {
    if (ds.RecNo() < 10 && ds.CanFetchBefore()) ds.FetchBefore(30);
    ds.Prior();
    if (!ds.Bof()) up << CurrentId(ds);
    mostHeld = qMax(mostHeld, ds.RowCount());
  }
  std::reverse(up.begin(), up.end());
  QCOMPARE(up, expected);
  QVERIFY(!ds.CanFetchBefore());
  QCOMPARE(ds.RecNo(), 0);
  if (letsGo) {
    QVERIFY2(mostHeld <= kHeld + 100, qPrintable(QString::number(mostHeld)));
    QVERIFY(ds.CanFetchMore());  // the rows ahead were let go too
  }

  // While the rows ahead are let go to be read again by key, another user adds rows far
  // ahead (one past every other) and takes one away there.
  QList<int> ahead = expected;
  if (others && letsGo && !sorted) {
    other.Exec(QStringLiteral("insert into ITEMS (ID, NAME) select 5000, NAME from ITEMS "
                              "where ID = %1")
                   .arg(now[1500]));
    other.Exec(QStringLiteral("delete from ITEMS where ID = %1").arg(now[1200]));
    other.Exec(plainOrder.contains("desc") ? "insert into ITEMS (ID, NAME) values (-11, null)"
                                           : "insert into ITEMS (ID, NAME) values (5001, 'Zz')");
    ahead = PlainIds(db, plainOrder);
  }
  // And down again: the rows let go ahead come back by key.
  QList<int> again{CurrentId(ds)};
  while (!ds.Eof()) {
    ds.Next();
    if (!ds.Eof()) again << CurrentId(ds);
  }
  QCOMPARE(again, ahead);
}

void ScrollWindowTest::screenFarFromTheCurrentRowLetsItGo_data() {
  downThenUpGivesThePlainRead_data();
}

void ScrollWindowTest::screenFarFromTheCurrentRowLetsItGo() {
  // A grid's screen scrolled far from the current row (its scroll bar dragged, its wheel
  // turned) reads rows as the screen needs them, with the current row left where it is.
  QFETCH(QList<SortColumn>, order);
  QFETCH(QStringList, indexes);
  QFETCH(QString, plainOrder);
  QFETCH(bool, letsGo);
  QFETCH(bool, sorted);
  QFETCH(bool, others);
  TestDatabase db;
  CreateTiedItems(db);
  for (const QString& sql : indexes) db.exec(sql);
  OtherUser other(db.path());
  TableDataset ds;
  OpenItems(ds, db, order, kHeld);
  constexpr int kPlace = 5;
  for (int i = 0; i < kPlace; ++i) ds.Next();
  const int current = CurrentId(ds);

  // The screen down to the end: every row once, in order; the current record stays, and its
  // number with the rows before the held ones as they are let go.
  const QList<int> atStart = PlainIds(db, plainOrder);
  QList<int> down = HeldIds(ds, 0, ds.RowCount());
  int mostHeld = 0;
  for (int step = 0; ds.CanFetchMore(); ++step) {
    const int got = ds.FetchMore(50);
    down << HeldIds(ds, ds.RowCount() - got, got);
    mostHeld = qMax(mostHeld, ds.RowCount());
    QCOMPARE(ds.RowsBeforeWindow(false) + ds.RowCount(), qint64(down.size()));
    QCOMPARE(CurrentId(ds), current);
    QCOMPARE(ds.RowsBeforeWindow(false) + ds.CurrentPlace(), qint64(kPlace));
    if (others && step == kRows / 100) {
      // Far behind the screen, before the current row and after it.
      other.Exec(QStringLiteral("delete from ITEMS where ID = %1").arg(atStart[100]));
      other.Exec(
          QStringLiteral("insert into ITEMS (ID, NAME) select -1, NAME from ITEMS where ID = %1")
              .arg(atStart[2]));
      // Where rows keep their places, the current row itself changes its place in the order
      // meanwhile: it is still the one held again at its place.
      if (sorted)
        other.Exec(QStringLiteral("update ITEMS set NAME = 'Cambiado' where ID = %1").arg(current));
    }
  }
  QCOMPARE(down, atStart);
  if (letsGo) {
    QVERIFY2(mostHeld <= kHeld + 100, qPrintable(QString::number(mostHeld)));
    QVERIFY(ds.CurrentLetGo());
    QCOMPARE(ds.RecNo(), -1);
  } else {
    QCOMPARE(ds.RowCount(), kRows);
    QCOMPARE(ds.RecNo(), kPlace);
  }

  // Back up to the start: the rows let go are read again as the table has them now, and the
  // current row is held again on the way, at its place.
  const QList<int> now = PlainIds(db, plainOrder);
  const QList<int> expected = sorted ? StillThere(atStart, now) : letsGo ? now : atStart;
  QList<int> up = HeldIds(ds, 0, ds.RowCount());
  mostHeld = 0;
  while (ds.CanFetchBefore()) {
    const int got = ds.FetchBefore(30);
    up = HeldIds(ds, 0, got) + up;
    mostHeld = qMax(mostHeld, ds.RowCount());
    if (!ds.CurrentLetGo()) QCOMPARE(RowId(ds, ds.RecNo()), current);
  }
  QCOMPARE(up, expected);
  QVERIFY(!ds.CurrentLetGo());
  QCOMPARE(CurrentId(ds), current);
  QCOMPARE(ds.RecNo(), int(expected.indexOf(current)));
  if (letsGo) QVERIFY2(mostHeld <= kHeld + 100, qPrintable(QString::number(mostHeld)));

  // The current row the last one (reached by key), the screen up to the start and down
  // again: let go below the screen, and held again at the end.
  ds.SetSequentialReach(50);
  ds.Last();
  const int last = CurrentId(ds);
  const qint64 total = now.size();  // every row is read again from here on
  QCOMPARE(ds.RowsBeforeWindow(true) + ds.RecNo(), total - 1);
  while (ds.CanFetchBefore()) {
    ds.FetchBefore(30);
    QCOMPARE(ds.RowsBeforeWindow(false) + ds.CurrentPlace(), total - 1);
  }
  QCOMPARE(ds.CurrentLetGo(), letsGo);
  QCOMPARE(CurrentId(ds), last);
  QList<int> again = HeldIds(ds, 0, ds.RowCount());
  while (ds.CanFetchMore()) {
    const int got = ds.FetchMore(50);
    again << HeldIds(ds, ds.RowCount() - got, got);
  }
  QCOMPARE(again, now);
  QVERIFY(!ds.CurrentLetGo());
  QCOMPARE(ds.RecNo(), ds.RowCount() - 1);

  // A move from the current row let go reads the rows around it first.
  while (ds.CanFetchBefore()) ds.FetchBefore(30);
  QCOMPARE(ds.CurrentLetGo(), letsGo);
  ds.Prior();
  QVERIFY(!ds.CurrentLetGo());
  QCOMPARE(CurrentId(ds), now[now.size() - 2]);
  QCOMPARE(ds.RowsBeforeWindow(true) + ds.RecNo(), total - 2);
}

void ScrollWindowTest::moveFromTheCurrentRowLetGoBeforeTheScreen_data() {
  downThenUpGivesThePlainRead_data();
}

void ScrollWindowTest::moveFromTheCurrentRowLetGoBeforeTheScreen() {
  // The screen scrolled to the end, then Siguiente: the rows around the current row are read
  // again, it moves on by one, and its number is the one it had plus one.
  QFETCH(QList<SortColumn>, order);
  QFETCH(QStringList, indexes);
  QFETCH(QString, plainOrder);
  TestDatabase db;
  CreateTiedItems(db);
  for (const QString& sql : indexes) db.exec(sql);
  TableDataset ds;
  OpenItems(ds, db, order, kHeld);
  constexpr int kPlace = 5;
  for (int i = 0; i < kPlace; ++i) ds.Next();
  const QList<int> plain = PlainIds(db, plainOrder);
  while (ds.CanFetchMore()) ds.FetchMore(50);
  QVERIFY(ds.CurrentLetGo());

  ds.Next();
  QVERIFY(!ds.CurrentLetGo());
  QCOMPARE(CurrentId(ds), plain[kPlace + 1]);
  QCOMPARE(ds.RowsBeforeWindow(false) + ds.RecNo(), qint64(kPlace + 1));
  QList<int> on{CurrentId(ds)};
  while (!ds.Eof()) {
    ds.Next();
    if (!ds.Eof()) on << CurrentId(ds);
  }
  QCOMPARE(on, plain.mid(kPlace + 1));
  QCOMPARE(ds.RowsBeforeWindow(true) + ds.RecNo(), qint64(plain.size() - 1));
}

void ScrollWindowTest::editAfterScrollingBackWritesThatRow_data() {
  QTest::addColumn<bool>("indexed");  // otherwise the engine sorts, and rows keep their places
  QTest::newRow("name through indexes") << true;
  QTest::newRow("name, sorted") << false;
}

void ScrollWindowTest::editAfterScrollingBackWritesThatRow() {
  // A row let go and read again is the row itself: an edit of it writes that row alone.
  QFETCH(bool, indexed);
  TestDatabase db;
  CreateTiedItems(db);
  TableDataset ds;
  ds.SetDatabase(&db.database());
  ds.SetTransaction(&db.transaction());
  ds.SetTableName("ITEMS");
  ds.SetOrder({{"NAME", false}});
  if (indexed) {
    db.exec("create index ITEMS_NAME on ITEMS (NAME, ID)");
    db.exec("create descending index ITEMS_NAME_DESC on ITEMS (NAME, ID)");
  }
  ds.SetHeldRows(kHeld);
  ds.AfterPost = [](Dataset& d) { d.GetTransaction()->CommitRetaining(); };
  ds.Open();
  const QList<int> ids = PlainIds(db, "NAME, ID");
  while (!ds.Eof()) ds.Next();
  QVERIFY(ds.CanFetchBefore());
  // Back to a row far behind the end, read again by key.
  const int target = ids[kRows / 3];
  while (CurrentId(ds) != target && !ds.Bof()) ds.Prior();
  QCOMPARE(CurrentId(ds), target);
  QVERIFY(ds.CanFetchBefore());
  ds.Edit();
  ds.FieldByName("NAME").SetValue(QStringLiteral("Cambiado"));
  ds.Post();
  QCOMPARE(db.scalar(QStringLiteral("select NAME from ITEMS where ID = %1").arg(target)),
           QVariant("Cambiado"));
  QCOMPARE(db.scalar("select count(*) from ITEMS where NAME = 'Cambiado'").toInt(), 1);
  QCOMPARE(CurrentId(ds), target);
  QCOMPARE(ds.FieldByName("NAME").Value(), QVariant("Cambiado"));
}

void ScrollWindowTest::screenBackTakesFewStatements_data() {
  QTest::addColumn<QStringList>("shape");
  QTest::addColumn<int>("mostForLast");     // statements for Ultimo, at most
  QTest::addColumn<int>("mostForAScreen");  // and for a screen back
  // Through a server each statement is a round trip: a screen back must not ask for every
  // name.
  QTest::newRow("names in threes, an ascending index only") << kNamesInThrees << 80 << 16;
  // Groups of ties longer than a screen, forenames null in some: each group is read as one
  // piece, split by the key.
  QTest::newRow("names in groups of 400, an ascending index only")
      << QStringList{"alter table ITEMS add FORENAME varchar(20)",
                     "update ITEMS set NAME = 'Fernández ' || lpad(ID / 400, 4, '0'), "
                     "FORENAME = iif(mod(ID / 400, 3) = 1, null, 'Ana')",
                     "create index ITEMS_NAME_FORENAME on ITEMS (NAME, FORENAME)"}
      << 80 << 48;
}

void ScrollWindowTest::screenBackTakesFewStatements() {
  // From the last row up to the first, a grid's screen of 256 rows at a time.
  QFETCH(QStringList, shape);
  QFETCH(int, mostForLast);
  QFETCH(int, mostForAScreen);
  TestDatabase db;
  CreateItems(db, 3000);
  for (const QString& sql : shape) db.exec(sql);
  TableDataset ds;
  OpenItems(ds, db, {{"NAME", false}}, kHeld);
  const qint64 atOpen = StatementsRun();
  ds.Last();
  const qint64 forLast = StatementsRun() - atOpen;
  QVERIFY2(forLast <= mostForLast, qPrintable(QString::number(forLast)));
  QList<int> up = HeldIds(ds, 0, ds.RowCount());
  qint64 mostAScreen = 0;
  while (ds.CanFetchBefore()) {
    const qint64 before = StatementsRun();
    const int got = ds.FetchBefore(256);
    mostAScreen = qMax(mostAScreen, StatementsRun() - before);
    up = HeldIds(ds, 0, got) + up;
  }
  QCOMPARE(up, PlainIds(db, "NAME, FORENAME, ID"));
  QVERIFY2(mostAScreen <= mostForAScreen, qPrintable(QString::number(mostAScreen)));
}

void ScrollWindowTest::screenBackAfterOthersTakeAwayTheNextRows() {
  // Ultimo finds bounds for the pieces of the whole read back at once. Another user then
  // takes away nearly every row below the screen: the read back still gives every row the
  // table has, once and in order (a piece already sorted may give rows taken away since).
  TestDatabase db;
  CreateItems(db, 3000);
  for (const QString& sql : kNamesInThrees) db.exec(sql);
  OtherUser other(db.path());
  TableDataset ds;
  OpenItems(ds, db, {{"NAME", false}}, kHeld);
  const QList<int> atStart = PlainIds(db, "NAME, FORENAME, ID");
  ds.Last();
  QList<int> up = HeldIds(ds, 0, ds.RowCount());
  other.Exec("delete from ITEMS where NAME >= 'Fernández 0011' and NAME < 'Fernández 0990'");
  while (ds.CanFetchBefore()) up = HeldIds(ds, 0, ds.FetchBefore(256)) + up;
  const QList<int> now = PlainIds(db, "NAME, FORENAME, ID");
  QList<int> given;
  for (int id : atStart)
    if (up.contains(id)) given << id;
  QCOMPARE(up, given);  // in order, each once
  for (int id : now) QVERIFY2(up.contains(id), qPrintable(QString::number(id)));
}

QTEST_GUILESS_MAIN(ScrollWindowTest)
#include "tst_ScrollWindow.moc"
