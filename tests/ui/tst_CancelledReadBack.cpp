// Rows let go in an order the engine sorts come back read by key; a read of them that is
// cancelled (it waits for a row another connection holds, and Cancelar stops it) loses none:
// read again once the row is free, every row comes back once, in the order. So do the rows
// let go ahead in an order an index walks, whose read opens only when they are reached.

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "tests/ui/UiTestDatabase.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Field.h"
#include "toolkit/db/SortColumn.h"
#include "toolkit/db/Statement.h"
#include "toolkit/db/TableDataset.h"
#include "toolkit/ui/WorkerCallRunner.h"

namespace {

constexpr int kRows = 600;

// Another user's uncommitted change of one ITEMS row: a reader that waits for the last
// committed version waits for it.
class RowHolder {
 public:
  RowHolder(const QString& path, int id) {
    database_.SetDatabaseName(path);
    database_.Open();
    transaction_.SetDefaultDatabase(&database_);
    transaction_.SetParams({"read_committed", "rec_version", "nowait"});
    transaction_.EnsureStarted();
    Statement hold(database_, transaction_,
                   QStringLiteral("update ITEMS set NAME = 'Retenido' where ID = %1").arg(id));
    hold.Execute();
  }
  void Release() { transaction_.Rollback(); }

 private:
  Database database_;
  Transaction transaction_;
};

QList<int> HeldIds(TableDataset& items, int first, int count) {
  QList<int> ids;
  for (int row = first; row < first + count; ++row)
    ids << items.RowValue(row, items.FieldByName("ID").Index()).toInt();
  return ids;
}

// Opens ITEMS in the order through a transaction that waits for rows others changed and did
// not commit yet, at most 100 rows held.
void OpenWaiting(UiTestDatabase& db, Transaction& waiting, TableDataset& items,
                 const SortOrder& order) {
  waiting.SetDefaultDatabase(&db.fixture().database());
  waiting.SetParams({"read_committed", "no_rec_version", "wait"});
  items.SetDatabase(&db.fixture().database());
  items.SetTransaction(&waiting);
  items.SetTableName("ITEMS");
  items.SetHiddenFields({"PIC"});
  items.SetOrder(order);
  items.SetHeldRows(100);
  items.Open();
}

// Clicks Cancelar as soon as the wait's box shows in the window.
void CancelWhenAsked(QWidget& window, QTimer& timer) {
  QObject::connect(&timer, &QTimer::timeout, &window, [&] {
    auto* box = window.findChild<QWidget*>("LongCallBox");
    if (!box || !box->isVisible()) return;
    QTest::mouseClick(box->findChild<QPushButton*>("btnCancelarEspera"), Qt::LeftButton);
    timer.stop();
  });
  timer.start(5);
}

}  // namespace

class TestCancelledReadBack : public QObject {
  Q_OBJECT

 private slots:
  void cancelledReadBackLosesNoRow() {
    UiTestDatabase db;
    db.CreateItems(kRows);
    WorkerCallRunner runner;
    db.fixture().database().SetLongCallRunner(&runner);
    Transaction waiting;
    TableDataset items;
    // No index on AMOUNT: the engine sorts, and rows let go keep their places.
    OpenWaiting(db, waiting, items, {{"AMOUNT", true}});
    QList<int> plain;
    for (const QVariantList& row : db.fixture().rows("select ID from ITEMS order by AMOUNT desc"))
      plain << row[0].toInt();

    QWidget window;  // where the wait's box shows
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    while (items.CanFetchMore()) items.FetchMore(50);
    const qint64 front = items.RowsBeforeWindow(false);
    QVERIFY(front > 100);

    // The row 40 places before the first held one is held by another user: a read of 50 rows
    // back reads a batch of keys, then waits in the next one and is cancelled there.
    const int heldId = plain[static_cast<int>(front) - 40];
    RowHolder holder(db.fixture().path(), heldId);
    QTimer cancel;
    CancelWhenAsked(window, cancel);
    QString error;
    try {
      items.FetchBefore(50);
    } catch (const DatabaseError& e) {
      error = e.message();
    }
    QCOMPARE(error, QString("Operación cancelada"));
    QCOMPARE(items.RowsBeforeWindow(false), front);

    // Back to the start once the row is free: every row once, in the order.
    holder.Release();
    QList<int> up = HeldIds(items, 0, items.RowCount());
    while (items.CanFetchBefore()) {
      const int got = items.FetchBefore(50);
      up = HeldIds(items, 0, got) + up;
    }
    QCOMPARE(up, plain);
    db.fixture().database().SetLongCallRunner(nullptr);
  }

  void cancelledReadAheadLosesNoRow() {
    UiTestDatabase db;
    db.CreateItems(kRows);
    // Names in ties sharing a long beginning, through an ascending index of the name alone.
    db.Exec("update ITEMS set NAME = 'Ferná ' || mod(ID * 7, 13)");
    db.Exec("create index ITEMS_NAME on ITEMS (NAME)");
    WorkerCallRunner runner;
    db.fixture().database().SetLongCallRunner(&runner);
    Transaction waiting;
    TableDataset items;
    OpenWaiting(db, waiting, items, {{"NAME", false}});
    QList<int> plain;
    for (const QVariantList& row : db.fixture().rows("select ID from ITEMS order by NAME, ID"))
      plain << row[0].toInt();

    QWidget window;
    window.resize(300, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Down to the end and back to the start: the rows ahead are let go.
    while (items.CanFetchMore()) items.FetchMore(50);
    while (items.CanFetchBefore()) items.FetchBefore(50);
    QList<int> down = HeldIds(items, 0, items.RowCount());
    QCOMPARE(down, plain.mid(0, down.size()));
    QVERIFY(down.size() < plain.size());
    QVERIFY(items.CanFetchMore());

    // The row after the last one held is held by another user: reading on waits for it and
    // is cancelled.
    RowHolder holder(db.fixture().path(), plain[down.size()]);
    QTimer cancel;
    CancelWhenAsked(window, cancel);
    QString error;
    try {
      items.FetchMore(50);
    } catch (const DatabaseError& e) {
      error = e.message();
    }
    QCOMPARE(error, QString("Operación cancelada"));
    QCOMPARE(items.RowCount(), static_cast<int>(down.size()));

    // On to the end once the row is free: every row once, in the order.
    holder.Release();
    QVERIFY(items.CanFetchMore());
    while (items.CanFetchMore()) {
      const int got = items.FetchMore(50);
      down << HeldIds(items, items.RowCount() - got, got);
    }
    QCOMPARE(down, plain);
    db.fixture().database().SetLongCallRunner(nullptr);
  }
};

QTEST_MAIN(TestCancelledReadBack)
#include "tst_CancelledReadBack.moc"
