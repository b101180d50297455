// The data-aware grid over a real table: its columns, rows fetched as it scrolls, the current
// row in both directions, Ctrl+Del, the pending insert on leaving, and no editing.

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "tests/support/ScriptedDialogs.h"
#include "tests/ui/GridTestWindow.h"
#include "tests/ui/UiTestDatabase.h"
#include "toolkit/ui/DBGrid.h"

// Every test starts with Build, which puts a DBGrid over an ITEMS table of the size the test
// needs. The tests then act on one side, the dataset or the grid, and check the other: the current
// row, the marks in the vertical header, the row count and the dataset's state have to agree.
class TestDBGrid : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() {
    // The grid goes before the source it reads from, and the source before the dataset owned by
    // db_.
    window_.reset();
    source_.reset();
    db_.reset();
  }

  void columnsAreTheVisibleFieldsInOrder() {
    // Build only reports success. The QVERIFY stands in the test because a failed one returns just
    // from the function it is written in.
    QVERIFY(Build(3));
    DatasetTableModel* model = grid_->DataModel();
    QStringList titles;
    for (int column = 0; column < model->columnCount(); ++column)
      titles << model->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(titles, QStringList({"ID", "NAME", "AMOUNT", "NOTES"}));  // PIC is hidden
    QVERIFY(grid_->horizontalHeader()->font().bold());
    QCOMPARE(grid_->font().pointSize(), 8);
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->data(model->index(1, 1)).toString(), QString("N2"));
    QCOMPARE(model->data(model->index(2, 2)).toString(), QString("30"));
    QCOMPARE(items_->RecNo(), 0);  // reading cells does not move the dataset
    QCOMPARE(grid_->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
  }

  void rowsAreFetchedAsTheGridScrolls() {
    constexpr int kRows = 3000;
    QVERIFY(Build(kRows));
    QTRY_VERIFY(grid_->DataModel()->rowCount() > 0);
    const int first = grid_->DataModel()->rowCount();
    // Fewer than 750 of the 3000 rows may be loaded at first, which shows that opening the grid
    // does not read the whole table.
    QVERIFY2(first < kRows / 4, qPrintable(QString::number(first)));
    QCOMPARE(items_->RowCount(), first);

    QScrollBar* bar = grid_->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);  // laid out over the rows it has
    bar->setValue(bar->maximum());
    QTRY_VERIFY(grid_->DataModel()->rowCount() > first);
    // Each turn jumps to the bottom so that the view asks for more rows. The limit of 40 turns
    // ends the loop even if the rows stop coming, and the count below then fails.
    for (int i = 0; i < 40 && grid_->DataModel()->canFetchMore({}); ++i) {
      const int known = grid_->DataModel()->rowCount();
      // The scroll bar counts rows and its maximum is the rows known less those that fit on the
      // screen, fewer than 50 in this small window. Waiting for it means the new rows are laid
      // out; otherwise the jump would go to an old maximum.
      QTRY_VERIFY(bar->maximum() > known - 50);
      bar->setValue(bar->maximum());
    }
    QCOMPARE(grid_->DataModel()->rowCount(), kRows);
    QCOMPARE(grid_->DataModel()->data(grid_->DataModel()->index(kRows - 1, 0)).toString(),
             QString::number(kRows));
  }

  void currentRowFollowsTheDatasetBothWays() {
    QVERIFY(Build(5));
    DatasetTableModel* model = grid_->DataModel();
    QCOMPARE(grid_->currentIndex().row(), 0);
    QCOMPARE(model->headerData(0, Qt::Vertical).toString(), DatasetTableModel::kBrowseMark);
    items_->Next();
    items_->Next();
    QCOMPARE(grid_->currentIndex().row(), 2);
    QCOMPARE(model->headerData(2, Qt::Vertical).toString(), DatasetTableModel::kBrowseMark);
    QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QString());

    // The cell in row 4 and column 1: a click on any column selects the whole row and moves the
    // dataset there.
    const QRect cell = grid_->visualRect(model->index(4, 1));
    QTest::mouseClick(grid_->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(items_->RecNo(), 4);
    QVERIFY(grid_->selectionModel()->isRowSelected(4, {}));

    QSignalSpy doubleClicks(grid_, &QAbstractItemView::doubleClicked);
    QTest::mouseDClick(grid_->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(doubleClicks.count(), 1);

    items_->Edit();
    QCOMPARE(model->headerData(4, Qt::Vertical).toString(), DatasetTableModel::kEditMark);
    items_->Cancel();
    items_->Insert();
    // The record being inserted already has a row of its own, 6 instead of 5, and RecNo tells
    // where it stands.
    QCOMPARE(model->rowCount(), 6);
    QCOMPARE(model->headerData(items_->RecNo(), Qt::Vertical).toString(),
             DatasetTableModel::kInsertMark);
  }

  void tabStaysInsideTheGrid() {
    QVERIFY(Build(2));
    grid_->setFocus();
    QVERIFY(grid_->hasFocus());
    QTest::keyClick(grid_, Qt::Key_Tab);
    QCOMPARE(grid_->currentIndex().column(), 1);
    // There are four columns. From column 1, two keys reach column 3 and the third wraps to column
    // 0 of row 1.
    for (int i = 0; i < 3; ++i) QTest::keyClick(grid_, Qt::Key_Tab);
    QCOMPARE(grid_->currentIndex().row(), 1);  // wrapped onto the next row, which is current
    QCOMPARE(items_->RecNo(), 1);
    // Three of the ten keys reach the last cell, column 3 of the last row. The other seven must
    // neither wrap to the start nor pass the focus to the line edit.
    for (int i = 0; i < 10; ++i) QTest::keyClick(grid_, Qt::Key_Tab);
    QVERIFY(grid_->hasFocus());
    QCOMPARE(grid_->currentIndex(), grid_->DataModel()->index(1, 3));
    QTest::keyClick(grid_, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(grid_->hasFocus());
    QCOMPARE(grid_->currentIndex().column(), 2);
  }

  void ctrlDeleteAsksFirst_data() {
    QTest::addColumn<DialogButton>("answer");
    QTest::addColumn<int>("rowsLeft");
    QTest::newRow("OK deletes") << DialogButton::Ok << 2;
    QTest::newRow("Cancel keeps") << DialogButton::Cancel << 3;
  }
  void ctrlDeleteAsksFirst() {
    QFETCH(DialogButton, answer);
    QFETCH(int, rowsLeft);
    QVERIFY(Build(3));
    // Moves to the record with ID 2, the one that the last check looks for.
    items_->Next();
    ScriptedDialogs dialogs;
    // Queued before the key, because the question is asked and answered while the key is being
    // handled.
    dialogs.QueueMessageAnswer(answer);
    grid_->setFocus();
    QTest::keyClick(grid_, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(dialogs.messages.size(), 1);
    const MessageRequest& asked = dialogs.messages[0];
    QCOMPARE(asked.caption, QString("Confirm"));
    QCOMPARE(asked.text, QString("Delete record?"));
    QCOMPARE(asked.buttons.size(), 2);
    QCOMPARE(asked.buttons[0].role, DialogButton::Ok);
    QCOMPARE(asked.buttons[1].role, DialogButton::Cancel);
    QCOMPARE(grid_->DataModel()->rowCount(), rowsLeft);
    QCOMPARE(items_->RowCount(), rowsLeft);
    // Locate finds ID 2 only if the answer was Cancel, so the right record was deleted and not
    // just any one.
    QCOMPARE(items_->Locate("ID", 2), rowsLeft == 3);
  }

  void ctrlDeleteOnAnEmptyTableDoesNothing() {
    QVERIFY(Build(0));
    ScriptedDialogs dialogs;
    grid_->setFocus();
    QTest::keyClick(grid_, Qt::Key_Delete, Qt::ControlModifier);
    // With no record to delete, the question is not asked either.
    QVERIFY(dialogs.messages.isEmpty());
    QCOMPARE(items_->State(), DatasetState::Browse);
  }

  void leavingCancelsAnUntouchedInsert_data() {
    QTest::addColumn<bool>("changed");
    QTest::newRow("untouched") << false;
    QTest::newRow("changed") << true;
  }
  void leavingCancelsAnUntouchedInsert() {
    QFETCH(bool, changed);
    QVERIFY(Build(3));
    grid_->setFocus();
    items_->Insert();
    // One value set is enough to make the insert worth keeping: leaving the grid then neither
    // cancels nor posts it.
    if (changed) items_->FieldByName("ID").SetValue(50);
    QCOMPARE(grid_->DataModel()->rowCount(), 4);
    other_->setFocus(Qt::MouseFocusReason);
    QVERIFY(other_->hasFocus());
    QCOMPARE(items_->State(), changed ? DatasetState::Insert : DatasetState::Browse);
    QCOMPARE(grid_->DataModel()->rowCount(), changed ? 4 : 3);
  }

  void keysDoNotEditOrSearch() {
    QVERIFY(Build(3));
    grid_->setFocus();
    // By default a Qt item view searches for typed text, and "3" would jump to the row with ID 3.
    // RecNo staying at 0 shows that it does not. F2 is the usual key to open a cell editor.
    QTest::keyClicks(grid_, "3N");
    QTest::keyClick(grid_, Qt::Key_Insert);
    QTest::keyClick(grid_, Qt::Key_F2);
    QTest::keyClick(grid_, Qt::Key_Delete);
    QTest::keyClick(grid_, Qt::Key_Return);
    QCOMPARE(items_->State(), DatasetState::Browse);
    QCOMPARE(items_->RecNo(), 0);
    QCOMPARE(items_->RowCount(), 3);
    QVERIFY(!(grid_->DataModel()->flags(grid_->DataModel()->index(0, 1)) & Qt::ItemIsEditable));
    QVERIFY(grid_->findChildren<QLineEdit*>().isEmpty());  // no cell editor was opened
  }

  void refreshKeepsTheCurrentRow() {
    QVERIFY(Build(300));
    QTRY_VERIFY(grid_->DataModel()->rowCount() > 0);
    QVERIFY(items_->Locate("ID", 120));
    // IDs start at 1 and rows at 0, so ID 120 is in row 119.
    QCOMPARE(grid_->currentIndex().row(), 119);
    items_->Refresh();
    QCOMPARE(items_->RecNo(), 119);
    QCOMPARE(grid_->currentIndex().row(), 119);
    const QRect shown = grid_->viewport()->rect();
    QVERIFY(shown.intersects(grid_->visualRect(grid_->currentIndex())));
  }

  void modelKeepsTheItemModelContract() {
    QVERIFY(Build(600));
    // Checks the model's signals and indexes at each change from here on, and reports a violation
    // as a failure of this test.
    QAbstractItemModelTester tester(grid_->DataModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    items_->Next();
    items_->Insert();
    items_->Cancel();
    items_->Insert();
    items_->FieldByName("ID").SetValue(1000);
    items_->Post();
    QVERIFY(items_->Locate("ID", 2));
    items_->Delete();
    items_->Refresh();
    items_->Last();
    // Still 600: the cancelled insert left nothing, the posted one with ID 1000 added a row and
    // the deletion of ID 2 took one away.
    QCOMPARE(grid_->DataModel()->rowCount(), 600);
    QCOMPARE(grid_->currentIndex().row(), 599);
    // A closed dataset leaves the model without rows and without columns, and opening it again
    // must fill it.
    items_->Close();
    QCOMPARE(grid_->DataModel()->rowCount(), 0);
    QCOMPARE(grid_->DataModel()->columnCount(), 0);
    items_->Open();
    QTRY_VERIFY(grid_->DataModel()->rowCount() > 1);
  }

  void farRowsShownAtOnceAndScrolledBothWays() {
    constexpr int kRows = 3000;
    QVERIFY(Build(kRows));
    items_->SetSequentialReach(40);  // so that these rows count as far
    QAbstractItemModelTester tester(grid_->DataModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    DatasetTableModel* model = grid_->DataModel();
    // Reads the ID in the current row instead of working it out from the row number: when only the
    // last rows are held, row 0 is not the record with ID 1.
    auto shownId = [&] { return model->data(model->index(grid_->currentIndex().row(), 0)); };
    auto inView = [&] {
      return grid_->viewport()->rect().intersects(grid_->visualRect(grid_->currentIndex()));
    };
    grid_->setFocus();
    QTest::keyClick(grid_, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(shownId().toString(), QString::number(kRows));
    QVERIFY(model->rowCount() < 500);  // the last rows, not every row before them
    QVERIFY(inView());

    // Up past the first row the grid holds: the rows before it come, the view stays on the row.
    const int held = model->rowCount();
    // held is fixed before the loop because rowCount grows during it. With 100 rows held, 120 keys
    // up from ID 3000 would end at ID 2880, 20 rows before the first one held.
    for (int i = 0; i < held + 20; ++i) QTest::keyClick(grid_, Qt::Key_Up);
    QCOMPARE(shownId().toString(), QString::number(kRows - held - 20));
    QCOMPARE(items_->FieldByName("ID").Value(), QVariant(kRows - held - 20));
    QVERIFY(model->rowCount() > held);
    QVERIFY(inView());
    // Scrolling to the top of what is held brings more rows in front, the shown ones staying.
    QScrollBar* bar = grid_->verticalScrollBar();
    const int rows = model->rowCount();
    bar->setValue(0);
    QTRY_VERIFY(model->rowCount() > rows);
    // The rows added in front push the shown ones down. A bar still at 0 would mean that the view
    // had jumped to the new rows.
    QVERIFY(bar->value() > 0);
    // Scrolling must not have moved the current row, so 20 keys down from ID 3000 - held - 20 end
    // at 3000 - held.
    for (int i = 0; i < 20; ++i) QTest::keyClick(grid_, Qt::Key_Down);
    QCOMPARE(shownId().toString(), QString::number(kRows - held));

    QTest::keyClick(grid_, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(shownId().toString(), QString("1"));
    // The grid is now at the real start of the table, with no rows left to bring in front.
    QVERIFY(!model->CanFetchBefore());
    QVERIFY(inView());
  }

 private:
  // A window with the grid over ITEMS holding that many rows, and one more widget.
  [[nodiscard]] bool Build(int rows) {
    db_ = std::make_unique<UiTestDatabase>();
    db_->CreateItems(rows);
    items_ = &db_->Items();
    items_->Open();
    source_ = std::make_unique<DataSource>();
    source_->SetDataSet(items_);
    window_ = std::make_unique<QWidget>();
    // A small fixed size keeps the first screen to a few rows, which the tests on fetching and
    // scrolling count on.
    window_->resize(400, 300);
    auto* layout = new QVBoxLayout(window_.get());
    grid_ = new DBGrid(window_.get());
    grid_->SetDataSource(source_.get());
    // Gives the focus somewhere to go when a test leaves the grid.
    other_ = new QLineEdit(window_.get());
    layout->addWidget(grid_);
    layout->addWidget(other_);
    return ShowWithFirstScreen(*window_, *grid_);
  }

  std::unique_ptr<UiTestDatabase> db_;
  // Owned by db_, while grid_ and other_ are children of window_; cleanup leaves these pointers
  // unusable until the next Build.
  TableDataset* items_ = nullptr;
  std::unique_ptr<DataSource> source_;
  std::unique_ptr<QWidget> window_;
  DBGrid* grid_ = nullptr;
  QLineEdit* other_ = nullptr;
};

// Runs each slot under a QApplication, which widgets need.
QTEST_MAIN(TestDBGrid)
#include "tst_DBGrid.moc"
