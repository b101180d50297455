// The grid's order, find bar, filter, record counter, copy and CSV export, driven the way a user
// drives them: a click on a title, keys typed into the grid, the find bar's buttons and the
// grid's context menu, over a real table.

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "tests/support/ContextMenu.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/ui/GridTestWindow.h"
#include "tests/ui/UiTestDatabase.h"
#include "toolkit/ui/DBGridPanel.h"
#include "toolkit/ui/GridFindBar.h"
#include "toolkit/ui/RecordCounter.h"

class TestGridPanel : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() {
    window_.reset();
    source_.reset();
    db_.reset();
  }

  void titleClickOrdersAndKeepsTheRow() {
    QVERIFY(Build());
    QVERIFY(items_->Locate("ID", 3));
    ClickTitle(1);  // NAME
    QCOMPARE(items_->Order(), SortOrder({{"NAME", false}}));
    QCOMPARE(Names(), ExpectedNames(false));
    QCOMPARE(CurrentId(), 3);  // still the same record, and in sight
    QVERIFY(grid_->viewport()->rect().intersects(grid_->visualRect(grid_->currentIndex())));
    QVERIFY(grid_->horizontalHeader()->isSortIndicatorShown());
    QCOMPARE(grid_->horizontalHeader()->sortIndicatorSection(), 1);
    QCOMPARE(grid_->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);

    ClickTitle(1);
    QCOMPARE(items_->Order(), SortOrder({{"NAME", true}}));
    QCOMPARE(Names(), ExpectedNames(true));
    QCOMPARE(grid_->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(CurrentId(), 3);

    ClickTitle(3);  // NOTES, a memo: not an order
    QCOMPARE(items_->Order(), SortOrder({{"NAME", true}}));

    ClickTitle(2);  // another column starts ascending, whatever the last one was
    QCOMPARE(items_->Order(), SortOrder({{"AMOUNT", false}}));
    QCOMPARE(grid_->horizontalHeader()->sortIndicatorSection(), 2);
    QCOMPARE(grid_->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    QCOMPARE(CurrentId(), 3);

    ClickTitle(2, Qt::ControlModifier);  // back to the table's own order
    QVERIFY(items_->Order().isEmpty());
    QCOMPARE(grid_->horizontalHeader()->sortIndicatorSection(), -1);
    QCOMPARE(Column(0), QStringList({"1", "2", "3", "4", "5", "6"}));
  }

  void typingFindsFarRowsBetweenKeys() {
    // Far past the first screen: the index answers the key at once, and what only a
    // comparison ignoring case and accents finds before that row comes between events.
    QVERIFY(Build(10000));
    db_->Exec("update ITEMS set NAME = 'Peñalver' where ID = 9000");
    db_->Exec("update ITEMS set NAME = 'PENALVER' where ID = 4000");
    items_->Refresh();
    grid_->setFocus();
    grid_->setCurrentIndex(grid_->model()->index(0, 1));  // the NAME column, in the key order
    Type(grid_, "p");                                     // opens the bar
    GridFindBar* bar = panel_->FindBar();
    QVERIFY(bar->isVisible());
    Type(bar->TextEdit(), "eñal");
    QCOMPARE(bar->TextEdit()->text(), QStringLiteral("peñal"));
    QTRY_COMPARE(CurrentId(), 4000);
    QVERIFY(!bar->findChild<QLabel*>("labNoEncontrado")->isVisible());
    // A text no row has: said once every row is compared; the next key starts over.
    Type(bar->TextEdit(), "verx");
    QTRY_VERIFY(bar->findChild<QLabel*>("labNoEncontrado")->isVisible());
    QTest::keyClick(bar->TextEdit(), Qt::Key_Backspace);
    QTRY_COMPARE(CurrentId(), 4000);
    QVERIFY(!bar->findChild<QLabel*>("labNoEncontrado")->isVisible());
    // The grid shows the row it is on.
    QCOMPARE(grid_->currentIndex().row(), items_->RecNo());
  }

  void typingFindsAsTyped() {
    QVERIFY(Build());
    ClickTitle(1);
    grid_->setFocus();
    QTest::keyClicks(grid_, "n");  // opens the bar with what was typed
    GridFindBar* bar = panel_->FindBar();
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->TextEdit()->text(), QString("n"));
    QVERIFY(bar->TextEdit()->hasFocus());
    QCOMPARE(CurrentName(), QString("Ñandú"));  // case and accents do not count
    QTest::keyClicks(bar->TextEdit(), "u ");
    QCOMPARE(bar->TextEdit()->text(), QString("nu "));
    // Said once the search is over, which may take the events after the key.
    QTRY_VERIFY(bar->findChild<QLabel*>("labNoEncontrado")->isVisible());
    QTest::keyClick(bar->TextEdit(), Qt::Key_Backspace);
    QCOMPARE(CurrentName(), QString("Ñu"));
    QVERIFY(!bar->findChild<QLabel*>("labNoEncontrado")->isVisible());

    // F3 and Shift+F3: next and previous match, here of "ñ".
    bar->TextEdit()->clear();
    Type(bar->TextEdit(), "Ñ");
    QCOMPARE(CurrentName(), QString("Ñandú"));
    QTest::keyClick(bar->TextEdit(), Qt::Key_F3);
    QCOMPARE(CurrentName(), QString("Ñu"));
    QTest::keyClick(bar->TextEdit(), Qt::Key_F3);
    QCOMPARE(CurrentName(), QString("Ñu"));  // no further match: it stays
    QTest::keyClick(bar->TextEdit(), Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(CurrentName(), QString("Ñandú"));

    QTest::keyClick(bar->TextEdit(), Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    QVERIFY(grid_->hasFocus());
    QTest::keyClick(grid_, Qt::Key_F3);  // the last search again, from the grid
    QCOMPARE(CurrentName(), QString("Ñu"));
  }

  void findLooksInTheFocusedColumnWhenUnordered() {
    QVERIFY(Build());
    grid_->setCurrentIndex(grid_->DataModel()->index(0, 2));  // AMOUNT
    QTest::keyClick(grid_, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(panel_->FindBar()->isVisible());
    QTest::keyClicks(panel_->FindBar()->TextEdit(), "50");
    QCOMPARE(CurrentId(), 5);
  }

  void filterPostDeleteAndBack() {
    QVERIFY(Build());
    ClickTitle(1);
    Type(grid_, "ñ");
    GridFindBar* bar = panel_->FindBar();
    QTest::mouseClick(bar->findChild<QPushButton*>("btnFiltrar"), Qt::LeftButton);
    QVERIFY(items_->Filtered());
    QCOMPARE(Names(), QStringList({"Ñandú", "Ñu"}));
    QVERIFY(panel_->Counter()->text().contains("filtrado"));
    QCOMPARE(panel_->Counter()->text(),
             QString("Registro 1 de 2  (filtrado: NAME empieza por \"ñ\")"));
    // A post and a delete under the filter keep it.
    items_->Edit();
    items_->FieldByName("AMOUNT").SetValue(999);
    items_->Post();
    items_->Refresh();
    QCOMPARE(Names(), QStringList({"Ñandú", "Ñu"}));
    ScriptedDialogs dialogs;
    dialogs.QueueMessageAnswer(DialogButton::Ok);
    grid_->setFocus();
    QTest::keyClick(grid_, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(db_->fixture().scalar("select count(*) from ITEMS").toInt(), 5);
    items_->Refresh();
    QVERIFY(items_->Filtered());
    QCOMPARE(Names(), QStringList({"Ñu"}));
    QCOMPARE(panel_->Counter()->text(),
             QString("Registro 1 de 1  (filtrado: NAME empieza por \"ñ\")"));
    QTest::mouseClick(bar->findChild<QPushButton*>("btnQuitarFiltro"), Qt::LeftButton);
    QVERIFY(!items_->Filtered());
    QCOMPARE(Names().size(), 5);
    QCOMPARE(CurrentName(), QString("Ñu"));  // the same record
    QVERIFY(!bar->findChild<QPushButton*>("btnQuitarFiltro")->isEnabled());
  }

  void counterCountsLazilyWhenRowsAreNotAllFetched() {
    QVERIFY(Build(3000));
    // The first screen does not wait for the count; the count comes once the loop is idle.
    QTRY_COMPARE(panel_->Counter()->text(), QString("Registro 1 de 3000"));
    items_->Next();
    QCOMPARE(panel_->Counter()->text(), QString("Registro 2 de 3000"));
    items_->Delete();
    QCOMPARE(panel_->Counter()->text(), QString("Registro 2 de 2999"));
    // A row added while most rows are still unread counts as one more.
    QVERIFY(items_->CanFetchMore());
    items_->Insert();
    items_->FieldByName("ID").SetValue(9002);
    items_->FieldByName("NAME").SetValue(QStringLiteral("Nuevo"));
    items_->Post();
    QTRY_VERIFY(panel_->Counter()->text().endsWith(QStringLiteral(" de 3000")));
  }

  void counterCountsAgainOnlyAfterAPauseAndWhileShown() {
    QVERIFY(Build(3000));
    RecordCounter* counter = panel_->Counter();
    QTRY_COMPARE(counter->text(), QString("Registro 1 de 3000"));
    counter->SetRecountPause(3600 * 1000);
    // Another user's row, then the same rows read again, as after every save of ours: the
    // number stays as counted and follows our own delete, with no count of the table.
    db_->Exec("insert into ITEMS (ID, NAME, AMOUNT) values (9001, 'Otro', 1)");
    items_->Refresh();
    QVERIFY(!counter->Counting());
    QCOMPARE(counter->text(), QString("Registro 1 de 3000"));
    items_->Delete();
    QVERIFY(!counter->Counting());
    QCOMPARE(counter->text(), QString("Registro 1 de 2999"));
    // Hidden, nothing is counted even once the pause is over; shown, the database counts.
    // Hidden first: shown, a pause of none would rightly start the count at once.
    counter->hide();
    counter->SetRecountPause(0);
    items_->Refresh();
    QVERIFY(!counter->Counting());
    QCOMPARE(counter->text(), QString("Registro 1 de 2999"));
    counter->show();
    QTRY_COMPARE(counter->text(), QString("Registro 1 de 3000"));
  }

  void counterKeepsTheRowsNumberThroughAReRead() {
    // Far from both ends, as after a save and its relocation: the rows are read again around
    // the current one, whose number stays on show with no count of the rows before it, until
    // the pause is over.
    QVERIFY(Build(3000));
    items_->SetSequentialReach(40);
    RecordCounter* counter = panel_->Counter();
    QVERIFY(items_->Locate("ID", 2000));
    QTRY_COMPARE(counter->text(), QString("Registro 2000 de 3000"));
    QTRY_VERIFY(!counter->Counting());
    counter->SetRecountPause(3600 * 1000);
    items_->Refresh();
    QVERIFY(items_->CanFetchMore());
    QVERIFY(!counter->Counting());
    QCOMPARE(counter->text(), QString("Registro 2000 de 3000"));
    // Another user's row before it: told once the pause is over.
    db_->Exec("insert into ITEMS (ID, NAME, AMOUNT) values (0, 'Otro', 1)");
    items_->Refresh();
    QVERIFY(!counter->Counting());
    QCOMPARE(counter->text(), QString("Registro 2000 de 3000"));
    counter->SetRecountPause(0);
    QTRY_COMPARE(counter->text(), QString("Registro 2001 de 3001"));
    // The row gone from its place: the one now there, 2001, is counted at once, not taken for
    // the one that stood there.
    counter->SetRecountPause(3600 * 1000);
    QTRY_VERIFY(!counter->Counting());
    db_->Exec("update ITEMS set ID = 5000 where ID = 2000");
    items_->Refresh();
    QCOMPARE(items_->FieldByName("ID").Value().toInt(), 2001);
    QTRY_COMPARE(counter->text(), QString("Registro 2001 de 3001"));
  }

  void counterTrustsItsCountUntilToldOfAChange_data() {
    QTest::addColumn<QString>("change");  // another user's, before the current row
    QTest::addColumn<int>("moved");       // what it does to the row's number and the total
    QTest::newRow("insert") << "insert into ITEMS (ID, NAME, AMOUNT) values (0, 'Otro', 1)" << 1;
    QTest::newRow("delete") << "delete from ITEMS where ID = 1" << -1;
  }

  void counterTrustsItsCountUntilToldOfAChange() {
    // Where every change of other users is told, nothing counted is counted again on a pause
    // of none: not after the re-read of a save, nor for a row picked far away, which is
    // counted from the nearest place an earlier count passed.
    QFETCH(QString, change);
    QFETCH(int, moved);
    QVERIFY(Build(3000));
    items_->SetSequentialReach(40);
    RecordCounter* counter = panel_->Counter();
    counter->SetChangesAnnounced(true);
    counter->SetRecountPause(0);
    QTRY_COMPARE(counter->text(), QString("Registro 1 de 3000"));
    QTRY_VERIFY(!counter->Counting());
    QVERIFY(items_->Locate("ID", 2000));
    QTRY_COMPARE(counter->text(), QString("Registro 2000 de 3000"));
    // Counted before it was told of changes: once more, then never again.
    QTRY_VERIFY(!counter->CountAhead());
    items_->Refresh();
    QVERIFY(!counter->CountAhead());
    QCOMPARE(counter->text(), QString("Registro 2000 de 3000"));
    // Another user's change before the row: the number on show is right once it is told.
    db_->Exec(change);
    items_->Refresh();
    QCOMPARE(counter->text(), QString("Registro 2000 de 3000"));
    counter->OthersChanged();
    QTRY_COMPARE(counter->text(), QString("Registro %1 de %2").arg(2000 + moved).arg(3000 + moved));
    QTRY_VERIFY(!counter->Counting());
    // A change told while the pause is long: a row picked far away is counted from places
    // counted before it, a guess on show until the pause is over, and then right.
    counter->SetRecountPause(3600 * 1000);
    db_->Exec(change == QString("delete from ITEMS where ID = 1")
                  ? QString("delete from ITEMS where ID = 2")
                  : QString("insert into ITEMS (ID, NAME, AMOUNT) values (-1, 'Otro', 1)"));
    counter->OthersChanged();
    QVERIFY(items_->Locate("ID", 2500));
    QTRY_VERIFY(!counter->Counting());
    QVERIFY(counter->text().startsWith(QString("Registro %1 de ").arg(2500 + moved)));
    counter->SetRecountPause(0);
    QTRY_COMPARE(counter->text(),
                 QString("Registro %1 de %2").arg(2500 + 2 * moved).arg(3000 + 2 * moved));
    // A row this program adds through another dataset, as the record module does, is news too:
    // told by no event of its own, it is counted once the pause is over.
    QTRY_VERIFY(!counter->Counting());
    counter->SetRecountPause(3600 * 1000);
    TableDataset record;
    record.SetDatabase(&db_->fixture().database());
    record.SetTransaction(&db_->fixture().transaction());
    record.SetTableName(QStringLiteral("ITEMS"));
    record.SetHiddenFields({QStringLiteral("PIC")});
    record.Open();
    record.Insert();
    record.FieldByName("ID").SetValue(-2);
    record.FieldByName("NAME").SetValue(QStringLiteral("Nuestro"));
    record.Post();
    db_->fixture().transaction().CommitRetaining();
    items_->Refresh();
    counter->SetRecountPause(0);
    QTRY_COMPARE(counter->text(),
                 QString("Registro %1 de %2").arg(2501 + 2 * moved).arg(3001 + 2 * moved));
  }

  void counterFollowsTheRowAfterAJump() {
    // Far from the start the rows before the held ones are counted by the database, so the
    // number is the row's place in the whole order.
    QVERIFY(Build(3000));
    items_->SetSequentialReach(40);
    grid_->setFocus();
    QTest::keyClick(grid_, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(CurrentId(), 3000);
    QCOMPARE(items_->FirstRowIndex(), -1);  // reached by key, not read in sequence
    QTRY_COMPARE(panel_->Counter()->text(), QString("Registro 3000 de 3000"));
    QTest::keyClick(grid_, Qt::Key_Up);
    QCOMPARE(panel_->Counter()->text(), QString("Registro 2999 de 3000"));
    // The same rows read again, as after every save: the numbers stay on show while the
    // database counts them anew.
    items_->Refresh();
    QCOMPARE(panel_->Counter()->text(), QString("Registro 2999 de 3000"));
    QTRY_COMPARE(panel_->Counter()->text(), QString("Registro 2999 de 3000"));
    // Typed in a sorted grid: "N999" is the last name of all, found by the database.
    ClickTitle(1);
    grid_->setFocus();
    QTest::keyClicks(grid_, "n");
    QTest::keyClicks(panel_->FindBar()->TextEdit(), "999");
    QCOMPARE(CurrentName(), QString("N999"));
    QTRY_COMPARE(panel_->Counter()->text(), QString("Registro 3000 de 3000"));
  }

  void counterAfterAJumpAndBackUp_data() {
    QTest::addColumn<QString>("found");  // typed in the find bar; empty: Ctrl+End
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("stepsUp");
    QTest::newRow("last row, up within the rows read") << "" << 3000 << 5;
    QTest::newRow("last row, up past them") << "" << 3000 << 150;
    QTest::newRow("row found, up within the rows read") << "2000" << 2000 << 5;
    QTest::newRow("row found, up past them") << "2000" << 2000 << 150;
    QTest::newRow("row found, up past several reads") << "2000" << 2000 << 300;
  }

  void counterAfterAJumpAndBackUp() {
    // Reached by key, far from the start; the rows read before the held ones as the user goes
    // back up come off what was counted before them, so the number follows the row.
    QFETCH(QString, found);
    QFETCH(int, from);
    QFETCH(int, stepsUp);
    QVERIFY(Build(3000));
    items_->SetSequentialReach(40);
    grid_->setFocus();
    if (found.isEmpty()) {
      QTest::keyClick(grid_, Qt::Key_End, Qt::ControlModifier);
    } else {
      grid_->setCurrentIndex(grid_->DataModel()->index(0, 0));  // ID
      QTest::keyClick(grid_, Qt::Key_F, Qt::ControlModifier);
      QTest::keyClicks(panel_->FindBar()->TextEdit(), found);
      QTest::keyClick(panel_->FindBar()->TextEdit(), Qt::Key_Escape);
      QVERIFY(grid_->hasFocus());
    }
    QCOMPARE(CurrentId(), from);
    QCOMPARE(items_->FirstRowIndex(), -1);  // reached by key, not read in sequence
    QTRY_COMPARE(panel_->Counter()->text(), QString("Registro %1 de 3000").arg(from));
    for (int step = 0; step < stepsUp; ++step) QTest::keyClick(grid_, Qt::Key_Up);
    QCOMPARE(CurrentId(), from - stepsUp);
    QCOMPARE(items_->FirstRowIndex(), -1);  // still far from the start
    const QString expected = QString("Registro %1 de 3000").arg(from - stepsUp);
    QCOMPARE(panel_->Counter()->text(), expected);
    QTRY_COMPARE(panel_->Counter()->text(), expected);
  }

  void pagingFarLetsRowsGoAndBackShowsTheTable() {
    // Page by page to the end and back: rows far behind the screen are let go and read again
    // by key, while the screen, the current row and the counter go on as with every row held.
    QVERIFY(Build(3000));
    items_->SetHeldRows(200);
    grid_->setFocus();
    int mostHeld = 0;
    auto checkScreen = [&] {
      const QList<int> shown = ShownIds();
      QVERIFY(!shown.isEmpty());
      for (int i = 1; i < shown.size(); ++i) QCOMPARE(shown[i], shown[i - 1] + 1);
      QVERIFY2(shown.contains(CurrentId()),
               qPrintable(QStringLiteral("%1 not in %2..%3, held %4, top %5")
                              .arg(CurrentId())
                              .arg(shown.first())
                              .arg(shown.last())
                              .arg(items_->RowCount())
                              .arg(grid_->verticalScrollBar()->value())));
      QCOMPARE(grid_->DataModel()->data(grid_->currentIndex()).toInt(), CurrentId());
      QCOMPARE(panel_->Counter()->text().section(' ', 1, 1), QString::number(CurrentId()));
      mostHeld = qMax(mostHeld, items_->RowCount());
    };
    for (int presses = 0; CurrentId() < 3000 && presses < 1000; ++presses) {
      QTest::keyClick(grid_, Qt::Key_PageDown);
      checkScreen();
      if (QTest::currentTestFailed()) return;
    }
    QCOMPARE(CurrentId(), 3000);
    QVERIFY(items_->CanFetchBefore());  // the first rows were let go
    QVERIFY2(mostHeld < 600, qPrintable(QString::number(mostHeld)));
    // The rows let go on the way were counted as they went: the total needs no count.
    QCOMPARE(panel_->Counter()->text(), QString("Registro 3000 de 3000"));
    for (int presses = 0; CurrentId() > 1 && presses < 1000; ++presses) {
      QTest::keyClick(grid_, Qt::Key_PageUp);
      checkScreen();
      if (QTest::currentTestFailed()) return;
    }
    QCOMPARE(CurrentId(), 1);
    QCOMPARE(items_->FirstRowIndex(), 0);
    QVERIFY(items_->CanFetchMore());  // the last rows were let go
    QVERIFY2(mostHeld < 600, qPrintable(QString::number(mostHeld)));
    QTRY_COMPARE(panel_->Counter()->text(), QString("Registro 1 de 3000"));
  }

  void namesDescendingThroughAnAscendingIndexPageByPage() {
    // The name title clicked twice over a table whose only name index is ascending, the names
    // in ties that share their beginning, some null: Ctrl+End, Ctrl+Home and paging to the end
    // and back show the rows as a plain select orders them, rows far from the screen let go
    // and the counter on the row's place.
    QVERIFY(Build(3000));
    db_->Exec("update ITEMS set NAME = iif(mod(ID, 101) = 0, null, 'Fer ' || mod(ID * 7, 97))");
    db_->Exec("create index ITEMS_NAME on ITEMS (NAME)");
    items_->SetHeldRows(200);
    ClickTitle(1);
    ClickTitle(1);
    QCOMPARE(items_->Order(), SortOrder({{"NAME", true}}));
    QList<int> plain;
    for (const QVariantList& row :
         db_->fixture().rows("select ID from ITEMS order by NAME desc, ID desc"))
      plain << row[0].toInt();
    grid_->setFocus();
    QTest::keyClick(grid_, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(CurrentId(), plain.last());
    QTRY_COMPARE(panel_->Counter()->text(), QString("Registro 3000 de 3000"));
    QTest::keyClick(grid_, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(CurrentId(), plain.first());
    int mostHeld = 0;
    auto checkScreen = [&] {
      const QList<int> shown = ShownIds();
      QVERIFY(!shown.isEmpty());
      const qsizetype top = plain.indexOf(shown.first());
      QCOMPARE(shown, plain.mid(top, shown.size()));
      QVERIFY(shown.contains(CurrentId()));
      QCOMPARE(panel_->Counter()->text().section(' ', 1, 1),
               QString::number(plain.indexOf(CurrentId()) + 1));
      mostHeld = qMax(mostHeld, items_->RowCount());
    };
    for (int presses = 0; CurrentId() != plain.last() && presses < 1000; ++presses) {
      QTest::keyClick(grid_, Qt::Key_PageDown);
      checkScreen();
      if (QTest::currentTestFailed()) return;
    }
    QCOMPARE(CurrentId(), plain.last());
    QVERIFY(items_->CanFetchBefore());  // the first rows were let go
    for (int presses = 0; CurrentId() != plain.first() && presses < 1000; ++presses) {
      QTest::keyClick(grid_, Qt::Key_PageUp);
      checkScreen();
      if (QTest::currentTestFailed()) return;
    }
    QCOMPARE(CurrentId(), plain.first());
    QVERIFY(items_->CanFetchMore());  // the last rows were let go
    QVERIFY2(mostHeld < 600, qPrintable(QString::number(mostHeld)));
  }

  void findInNamesDescendingThroughAnAscendingIndex() {
    // The name title clicked twice over a table whose only name index is ascending, the names
    // sharing their beginning, in ties, some null: what is typed into the find bar, F3 and
    // Shift+F3 land on the rows a plain select of that order gives.
    QVERIFY(Build(3000));
    db_->Exec("update ITEMS set NAME = iif(mod(ID, 101) = 0, null, 'Fernán ' || mod(ID * 7, 97))");
    db_->Exec("create index ITEMS_NAME on ITEMS (NAME)");
    items_->SetHeldRows(200);
    ClickTitle(1);
    ClickTitle(1);
    QCOMPARE(items_->Order(), SortOrder({{"NAME", true}}));
    QList<int> matches;
    for (const QVariantList& row :
         db_->fixture().rows("select ID from ITEMS where NAME starting with 'Fernán 5' "
                             "order by NAME desc, ID desc"))
      matches << row[0].toInt();
    QVERIFY(matches.size() > 3);
    grid_->setFocus();
    QTest::keyClick(grid_, Qt::Key_Home, Qt::ControlModifier);
    Type(grid_, "f");  // opens the bar
    GridFindBar* bar = panel_->FindBar();
    QVERIFY(bar->isVisible());
    Type(bar->TextEdit(), QStringLiteral("ernán 5"));  // case does not count
    QTRY_COMPARE(CurrentId(), matches[0]);
    QTest::keyClick(bar->TextEdit(), Qt::Key_F3);
    QTRY_COMPARE(CurrentId(), matches[1]);
    QTest::keyClick(bar->TextEdit(), Qt::Key_F3);
    QTRY_COMPARE(CurrentId(), matches[2]);
    QTest::keyClick(bar->TextEdit(), Qt::Key_F3, Qt::ShiftModifier);
    QTRY_COMPARE(CurrentId(), matches[1]);
    QVERIFY(!bar->findChild<QLabel*>("labNoEncontrado")->isVisible());
    QCOMPARE(grid_->currentIndex().row(), items_->RecNo());
  }

  void scrollingFarFromTheCurrentRowLetsItGo_data() {
    QTest::addColumn<bool>("wheel");  // otherwise the scroll bar's thumb is dragged
    // Ordered by AMOUNT, a title click: no index serves it, the engine sorts, and the rows let
    // go come back by key from their places. AMOUNT follows ID, so the rows come as in the key.
    QTest::addColumn<bool>("sorted");
    QTest::newRow("wheel") << true << false;
    QTest::newRow("scroll bar dragged") << false << false;
    QTest::newRow("wheel, sorted by the engine") << true << true;
    QTest::newRow("scroll bar dragged, sorted by the engine") << false << true;
  }

  void scrollingFarFromTheCurrentRowLetsItGo() {
    // The screen scrolled to the end and back with the current row left on the first one:
    // rows far from the screen are let go, the current row among them, and every row shows
    // once, in order, with the counter's number and the record indicator the current row's.
    QFETCH(bool, wheel);
    QFETCH(bool, sorted);
    QVERIFY(Build(3000));
    items_->SetHeldRows(200);
    grid_->setFocus();
    if (sorted) {
      ClickTitle(2);  // AMOUNT
      QCOMPARE(items_->Order(), SortOrder({{"AMOUNT", false}}));
    }
    QCOMPARE(CurrentId(), 1);
    DatasetTableModel* model = grid_->DataModel();
    QScrollBar* bar = grid_->verticalScrollBar();
    int mostHeld = 0;
    int lastTop = 0;
    auto check = [&](bool down) {
      const QList<int> shown = ShownIds();
      QVERIFY(!shown.isEmpty());
      QVERIFY2(down ? shown.first() >= lastTop : shown.first() <= lastTop,
               qPrintable(QStringLiteral("%1 after %2").arg(shown.first()).arg(lastTop)));
      lastTop = shown.first();
      // The held rows: each once, in order.
      for (int row = 1; row < model->rowCount(); ++row)
        QCOMPARE(model->data(model->index(row, 0)).toInt(),
                 model->data(model->index(row - 1, 0)).toInt() + 1);
      QCOMPARE(CurrentId(), 1);
      QCOMPARE(panel_->Counter()->text().section(' ', 1, 1), QString("1"));
      // No other row is current, nor marked so.
      const int current = model->CurrentRow();
      if (current >= 0) QCOMPARE(model->data(model->index(current, 0)).toInt(), 1);
      QVERIFY(!grid_->currentIndex().isValid() || grid_->currentIndex().row() == current);
      for (int row = grid_->rowAt(0);
           row >= 0 && row <= grid_->rowAt(grid_->viewport()->height() - 1); ++row)
        if (row != current) QCOMPARE(model->headerData(row, Qt::Vertical).toString(), QString());
      mostHeld = qMax(mostHeld, items_->RowCount());
    };
    auto scroll = [&](bool down) {
      if (wheel)
        Wheel(down ? -10 : 10);
      else
        DragThumb(down);
      QCoreApplication::processEvents();  // the rows before the screen come queued
    };
    for (int steps = 0; (bar->value() < bar->maximum() || items_->CanFetchMore()) && steps < 1000;
         ++steps) {
      scroll(true);
      check(true);
      if (QTest::currentTestFailed()) return;
    }
    QCOMPARE(ShownIds().last(), 3000);
    QVERIFY(items_->CurrentLetGo());
    QVERIFY2(mostHeld < 600, qPrintable(QString::number(mostHeld)));
    QTRY_COMPARE(panel_->Counter()->text(), QString("Registro 1 de 3000"));

    for (int steps = 0; (bar->value() > 0 || items_->CanFetchBefore()) && steps < 1000; ++steps) {
      scroll(false);
      check(false);
      if (QTest::currentTestFailed()) return;
    }
    QCOMPARE(ShownIds().first(), 1);
    QVERIFY(!items_->CurrentLetGo());
    QVERIFY2(mostHeld < 600, qPrintable(QString::number(mostHeld)));
    // The current row read again is the grid's current cell and carries the indicator.
    QCOMPARE(grid_->currentIndex().row(), model->CurrentRow());
    QCOMPARE(model->data(grid_->currentIndex()).toInt(), 1);
    QCOMPARE(model->headerData(model->CurrentRow(), Qt::Vertical).toString(),
             DatasetTableModel::kBrowseMark);

    // Far down again, a key moves from the current row: it is read again with its neighbours.
    for (int steps = 0; (bar->value() < bar->maximum() || items_->CanFetchMore()) && steps < 1000;
         ++steps)
      scroll(true);
    QVERIFY(items_->CurrentLetGo());
    QTest::keyClick(grid_, Qt::Key_Down);
    QCOMPARE(CurrentId(), 2);
    QVERIFY(ShownIds().contains(2));
    QCOMPARE(model->data(grid_->currentIndex()).toInt(), 2);
    QTRY_COMPARE(panel_->Counter()->text(), QString("Registro 2 de 3000"));
  }

  void copyPutsTheSelectedRowsOnTheClipboard() {
    QVERIFY(Build());
    const QRect second = grid_->visualRect(grid_->DataModel()->index(1, 1));
    const QRect fourth = grid_->visualRect(grid_->DataModel()->index(3, 1));
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, second.center());
    QTest::keyClick(grid_, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(),
             QString("ID\tNAME\tAMOUNT\tNOTES\n2\tÁlamo\t20\t(MEMO)\n"));
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, Qt::ControlModifier, fourth.center());
    QTest::keyClick(grid_, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(),
             QString("ID\tNAME\tAMOUNT\tNOTES\n2\tÁlamo\t20\t(MEMO)\n4\tZorro\t40\t(MEMO)\n"));
  }

  void exportWritesWhatCsvReadersReadBack() {
    QVERIFY(Build());
    db_->Exec(
        "update ITEMS set NOTES = 'dice \"hola\"; adiós' || ascii_char(13) || ascii_char(10) "
        "|| 'otra línea' where ID = 1");
    db_->Exec("update ITEMS set NAME = 'a;b\"c' where ID = 6");
    items_->Refresh();
    ClickTitle(2);  // AMOUNT descending next
    ClickTitle(2);
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    const QString path = dir.filePath("items.csv");
    dialogs.QueueSaveFileAnswer(path);
    ChooseFromContextMenu("Exportar a CSV…");
    QCOMPARE(dialogs.saveRequests.size(), 1);
    QVERIFY(dialogs.saveRequests[0].filterDescription.contains("\";\""));
    QVERIFY(dialogs.saveRequests[0].filterDescription.contains("\",\""));
    QCOMPARE(dialogs.saveRequests[0].proposedFileName, QString("items.csv"));
    // Parsed back by Python's csv module: the rows of the current order, the memo whole, the
    // picture left out.
    const QJsonArray rows = ParseCsv(path);
    QCOMPARE(rows.size(), 7);
    QCOMPARE(rows[0].toArray().toVariantList(), QVariantList({"ID", "NAME", "AMOUNT", "NOTES"}));
    QCOMPARE(rows[1].toArray().toVariantList(), QVariantList({"6", "a;b\"c", "60", ""}));
    QCOMPARE(rows[6].toArray().toVariantList(),
             QVariantList({"1", "Oca", "10", "dice \"hola\"; adiós\r\notra línea"}));
    QCOMPARE(rows[2].toArray()[1].toString(), QString("Ñu"));
  }

  // An export that cannot be written says why and what to do, and leaves the folder as it was.
  // Some places can only be made as the superuser (a full disk: a tiny tmpfs; a read-only
  // folder: a read-only bind mount), others only without its powers (file modes).
  void failedExportSaysWhyAndWhatToDo_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("why");  // "%1" stands for the folder
    QTest::newRow("full disk") << "full"
                               << "no queda espacio en el disco. Libere espacio o elija otro "
                                  "disco.";
    QTest::newRow("missing folder") << "missing"
                                    << "la carpeta «%1» no existe. Elija otra carpeta.";
    QTest::newRow("a folder as the file") << "folder"
                                          << "es una carpeta. Elija un nombre de archivo.";
    QTest::newRow("folder that takes no files")
        << "read-only folder"
        << "en la carpeta «%1» no se pueden crear archivos (no tiene permiso o es de solo "
           "lectura). Elija otra carpeta.";
    QTest::newRow("writable file in a folder that takes no files")
        << "writable file, locked folder"
        << "el archivo se podría escribir, pero en la carpeta «%1» no se pueden crear archivos, "
           "y la exportación escribe primero uno nuevo para no dejar nunca un archivo a medias. "
           "Elija otra carpeta.";
    QTest::newRow("read-only file") << "read-only file"
                                    << "el archivo es de solo lectura. Elija otro nombre o quite "
                                       "la protección del archivo.";
  }
  void failedExportSaysWhyAndWhatToDo() {
    QFETCH(QString, place);
    QFETCH(QString, why);
    const bool root = geteuid() == 0;
    QTemporaryDir dir;
    QString folder = dir.filePath("destino");
    QVERIFY(QDir().mkdir(folder));
    QString path = QDir(folder).filePath("todo.csv");
    const QByteArray before = "lo que había\n";
    bool mounted = false;
    const auto undo = qScopeGuard([&] {
      if (mounted) QProcess::execute("umount", {folder});
      chmod(QFile::encodeName(folder).constData(), 0755);
    });
    if (place == "full") {
      if (!root) QSKIP("a full disk is made as the superuser");
      mounted = QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=16k", "tmpfs", folder}) == 0;
      if (!mounted) QSKIP("no tmpfs can be mounted here");
    } else if (place == "missing") {
      folder = dir.filePath("no-existe");
      path = QDir(folder).filePath("todo.csv");
    } else if (place == "folder") {
      path = folder;
      folder = dir.path();
    } else {
      if (place != "read-only folder") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
      }
      if (place == "read-only file") {
        if (root) QSKIP("file modes do not stop the superuser");
        QVERIFY(chmod(QFile::encodeName(path).constData(), 0444) == 0);
      } else if (root) {
        if (place != "read-only folder") QSKIP("file modes do not stop the superuser");
        mounted = QProcess::execute("mount", {"--bind", "-o", "ro", folder, folder}) == 0;
        if (!mounted) QSKIP("no read-only bind mount here");
      } else {
        QVERIFY(chmod(QFile::encodeName(folder).constData(), 0555) == 0);
      }
    }
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden);
    QVERIFY(Build(3000));
    ScriptedDialogs dialogs;
    dialogs.QueueSaveFileAnswer(path);
    ChooseFromContextMenu("Exportar a CSV…");
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].text,
             QStringLiteral("No se puede exportar a «%1»: ").arg(QFileInfo(path).fileName()) +
                 (why.contains("%1") ? why.arg(folder) : why));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden), entries);
    if (QFileInfo(path).isFile()) {
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadOnly));
      QCOMPARE(file.readAll(), before);
    }
  }

  void cancelledExportLeavesNoFile() {
    QVERIFY(Build(2000));
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    const QString path = dir.filePath("todo.csv");
    dialogs.QueueSaveFileAnswer(path);
    // Its Cancel button is pressed as soon as the progress dialog takes events.
    dialogs.onSaveFile = [](const SaveFileRequest&) { QTimer::singleShot(0, &PressCancel); };
    ChooseFromContextMenu("Exportar a CSV…");
    QCOMPARE(dialogs.saveRequests.size(), 1);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
  }

 private:
  static void PressCancel() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* progress = qobject_cast<QProgressDialog*>(w)) {
        progress->findChild<QPushButton*>()->click();
        return;
      }
    QTimer::singleShot(0, &PressCancel);  // not there yet
  }

  [[nodiscard]] bool Build(int generated = 0) {
    db_ = std::make_unique<UiTestDatabase>();
    if (generated > 0) {
      db_->CreateItems(generated);
    } else {
      db_->CreateItems(0);
      const char* rows[] = {"1, 'Oca', 10",   "2, 'Álamo', 20", "3, 'Ñandú', 30",
                            "4, 'Zorro', 40", "5, 'Ñu', 50",    "6, 'alba', 60"};
      for (const char* r : rows)
        db_->Exec(QStringLiteral("insert into ITEMS (ID, NAME, AMOUNT) values (%1)")
                      .arg(QString::fromUtf8(r)));
    }
    items_ = &db_->Items();
    items_->AfterPost = [this](Dataset&) { db_->fixture().transaction().CommitRetaining(); };
    items_->AfterDelete = [this](Dataset&) { db_->fixture().transaction().CommitRetaining(); };
    items_->Open();
    source_ = std::make_unique<DataSource>();
    source_->SetDataSet(items_);
    window_ = std::make_unique<QWidget>();
    window_->resize(500, 400);
    auto* layout = new QVBoxLayout(window_.get());
    panel_ = new DBGridPanel(window_.get());
    panel_->SetDataSource(source_.get());
    grid_ = panel_->Grid();
    layout->addWidget(panel_);
    return ShowWithFirstScreen(*window_, *grid_);
  }

  // Typed text, letters outside ASCII too, as key presses carrying it.
  static void Type(QWidget* target, const QString& text) {
    for (const QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(target, &press);
      QApplication::sendEvent(target, &release);
    }
  }

  // The mouse wheel over the grid's rows, turned by notches (below 0: towards the end).
  void Wheel(int notches) {
    QWidget* rows = grid_->viewport();
    const QPoint at = rows->rect().center();
    QWheelEvent event(at, rows->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(rows, &event);
  }

  // The vertical scroll bar's thumb pressed, dragged to the bar's end (or its start) and let go.
  void DragThumb(bool down) {
    QScrollBar* bar = grid_->verticalScrollBar();
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = Qt::Vertical;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    const QRect thumb = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                     QStyle::SC_ScrollBarSlider, bar);
    const QPoint from = thumb.center();
    const QPoint to(from.x(), down ? bar->height() - 1 : 0);
    auto send = [&](QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
      QMouseEvent event(type, at, bar->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
      QApplication::sendEvent(bar, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
  }

  void ClickTitle(int column, Qt::KeyboardModifiers modifiers = {}) {
    QHeaderView* titles = grid_->horizontalHeader();
    const QPoint at(titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2,
                    titles->height() / 2);
    QTest::mouseClick(titles->viewport(), Qt::LeftButton, modifiers, at);
  }

  void ChooseFromContextMenu(const QString& entry) {
    ChooseFromBlockingMenu(grid_->viewport(), grid_->visualRect(grid_->currentIndex()).center(),
                           entry);
  }

  QStringList Column(int column) {
    while (items_->CanFetchMore()) items_->FetchMore(100);
    QStringList values;
    for (int row = 0; row < grid_->DataModel()->rowCount(); ++row)
      values << grid_->DataModel()->data(grid_->DataModel()->index(row, column)).toString();
    return values;
  }
  QStringList Names() { return Column(1); }
  // The IDs of the rows on the grid's screen, top to bottom.
  QList<int> ShownIds() {
    QList<int> ids;
    const int top = grid_->rowAt(0);
    int bottom = grid_->rowAt(grid_->viewport()->height() - 1);
    if (bottom < 0) bottom = grid_->DataModel()->rowCount() - 1;
    for (int row = top; top >= 0 && row <= bottom; ++row)
      ids << grid_->DataModel()->data(grid_->DataModel()->index(row, 0)).toInt();
    return ids;
  }
  // The names in the database's binary order of the text (capitals, then small letters, then
  // accented capitals), ties none.
  static QStringList ExpectedNames(bool descending) {
    QStringList names = {"Oca", "Zorro", "alba", "Álamo", "Ñandú", "Ñu"};
    if (descending) std::reverse(names.begin(), names.end());
    return names;
  }
  int CurrentId() { return items_->FieldByName("ID").Value().toInt(); }
  QString CurrentName() { return items_->FieldByName("NAME").Value().toString(); }

  static QJsonArray ParseCsv(const QString& path) {
    QProcess python;
    python.start("python3", {"-c",
                             "import csv, json, sys\n"
                             "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                             "    print(json.dumps(list(csv.reader(f, delimiter=';'))))\n",
                             path});
    if (!python.waitForFinished(60000)) return {};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
  }

  std::unique_ptr<UiTestDatabase> db_;
  TableDataset* items_ = nullptr;
  std::unique_ptr<DataSource> source_;
  std::unique_ptr<QWidget> window_;
  DBGridPanel* panel_ = nullptr;
  DBGrid* grid_ = nullptr;
};

QTEST_MAIN(TestGridPanel)
#include "tst_GridPanel.moc"
