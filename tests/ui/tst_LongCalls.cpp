// Long database calls through the worker runner: the event loop keeps turning, a box says what
// is waited for and Cancelar stops the call, input meanwhile waits and follows in order. The
// long call is a save that waits for a row another connection holds.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <functional>
#include <thread>

#include "tests/ui/UiTestDatabase.h"
#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Field.h"
#include "toolkit/db/LongCall.h"
#include "toolkit/db/Statement.h"
#include "toolkit/ui/WorkerCallRunner.h"

namespace {

// Another user's uncommitted change of ITEMS row 1: a writer of that row waits for it.
class RowHolder {
 public:
  explicit RowHolder(const QString& path) {
    database_.SetDatabaseName(path);
    database_.Open();
    transaction_.SetDefaultDatabase(&database_);
    transaction_.SetParams({"read_committed", "rec_version", "nowait"});
    transaction_.EnsureStarted();
    Statement hold(database_, transaction_, "update ITEMS set AMOUNT = -1 where ID = 1");
    hold.Execute();
  }
  void Release() { transaction_.Rollback(); }

 private:
  Database database_;
  Transaction transaction_;
};

// Runs step every few milliseconds from the event loop until it says it is done: the test's
// hands while the call holds the test function.
class Script : public QObject {
 public:
  explicit Script(std::function<bool()> step) : step_(std::move(step)) {
    connect(&timer_, &QTimer::timeout, this, [this] {
      ++ticks;
      if (step_()) timer_.stop();
    });
    timer_.start(5);
  }
  int ticks = 0;

 private:
  std::function<bool()> step_;
  QTimer timer_;
};

}  // namespace

class TestLongCalls : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    db_ = std::make_unique<UiTestDatabase>();
    db_->CreateItems(3);
    runner_ = std::make_unique<WorkerCallRunner>();
    db_->fixture().database().SetLongCallRunner(runner_.get());
    waiting_ = std::make_unique<Transaction>();
    waiting_->SetDefaultDatabase(&db_->fixture().database());
    waiting_->SetParams({"read_committed", "rec_version", "wait"});
    items_ = std::make_unique<TableDataset>();
    items_->SetDatabase(&db_->fixture().database());
    items_->SetTransaction(waiting_.get());
    items_->SetTableName("ITEMS");
    items_->SetHiddenFields({"PIC"});
    items_->Open();
    window_ = std::make_unique<QWidget>();
    window_->resize(400, 300);
    auto* layout = new QVBoxLayout(window_.get());
    edit_ = new QLineEdit(window_.get());
    button_ = new QPushButton("Pulsar", window_.get());
    button_->setFocusPolicy(Qt::NoFocus);  // as a tool bar's: keys stay with the edit
    layout->addWidget(edit_);
    layout->addWidget(button_);
    connect(button_, &QPushButton::clicked, edit_, [this] { edit_->insert("|"); });
    auto* action = new QAction(window_.get());
    action->setShortcut(QKeySequence("Ctrl+K"));
    window_->addAction(action);
    connect(action, &QAction::triggered, edit_, [this] { edit_->insert("#"); });
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->activateWindow();
    edit_->setFocus();
    QTRY_VERIFY(edit_->hasFocus());
  }
  void cleanup() {
    window_.reset();
    items_.reset();
    waiting_.reset();
    db_->fixture().database().SetLongCallRunner(nullptr);
    runner_.reset();
    db_.reset();
  }

  void cancelStopsTheCallAndLeavesTheDatasetUsable_data() {
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Cancelar") << false;
    QTest::newRow("Escape") << true;
  }
  void cancelStopsTheCallAndLeavesTheDatasetUsable() {
    QFETCH(bool, byEscape);
    RowHolder holder(db_->fixture().path());
    items_->Edit();
    items_->FieldByName("AMOUNT").SetValue(99);
    QString shown;
    Script script([&] {
      auto* box = window_->findChild<QWidget*>("LongCallBox");
      if (!box || !box->isVisible()) return false;
      shown = box->findChild<QLabel*>("LongCallText")->text();
      if (byEscape)
        QTest::keyClick(window_->windowHandle(), Qt::Key_Escape);
      else
        QTest::mouseClick(box->findChild<QPushButton*>("btnCancelarEspera"), Qt::LeftButton);
      return true;
    });
    QString error;
    try {
      LongCallTopic topic("Guardando el registro");
      items_->Post();
    } catch (const DatabaseError& e) {
      error = e.message();
    }
    QCOMPARE(error, QString("Operación cancelada"));
    QCOMPARE(shown, QString("Guardando el registro…"));
    // The loop turned while the call waited: the script ran until the box showed.
    QVERIFY(script.ticks > 1);
    QVERIFY(!window_->findChild<QWidget*>("LongCallBox")->isVisible());
    // The typed value is kept, and the same save goes through once the row is free.
    QCOMPARE(items_->State(), DatasetState::Edit);
    QCOMPARE(items_->FieldByName("AMOUNT").Value().toInt(), 99);
    holder.Release();
    items_->Post();
    waiting_->CommitRetaining();
    QCOMPARE(db_->fixture().scalar("select AMOUNT from ITEMS where ID = 1").toInt(), 99);
    items_->Next();
    QCOMPARE(items_->FieldByName("ID").Value().toInt(), 2);
  }

  void inputDuringTheCallFollowsItInOrder() {
    RowHolder holder(db_->fixture().path());
    items_->Edit();
    items_->FieldByName("AMOUNT").SetValue(98);
    int step = 0;
    QString duringCall;
    Script script([&] {
      switch (step++) {
        case 0:
          QTest::keyClick(edit_, Qt::Key_A);  // straight to the widget
          return false;
        case 1:
          // Through the window, as the window system gives it.
          QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {},
                            button_->mapTo(window_.get(), button_->rect().center()));
          return false;
        case 2:
          QTest::keyClick(window_->windowHandle(), Qt::Key_B);
          return false;
        case 3:
          QTest::keyClick(window_->windowHandle(), Qt::Key_K, Qt::ControlModifier);  // a shortcut
          return false;
        default:
          duringCall = edit_->text();
          holder.Release();
          return true;
      }
    });
    items_->Post();
    // The caller applies the call's result before anything typed meanwhile.
    edit_->setText("X");
    QCOMPARE(duringCall, QString());
    QTRY_COMPARE(edit_->text(), QString("Xa|b#"));
    QCOMPARE(items_->State(), DatasetState::Browse);
  }

  void shortCallsInARowLetTheLoopTurn() {
    // One step making many short calls (a module opening through a busy server): each alone
    // comes back before any event loop, but together they do not hold the window.
    bool turned = false;
    QMetaObject::invokeMethod(
        this, [&] { turned = true; }, Qt::QueuedConnection);
    const auto shortCall = [] { std::this_thread::sleep_for(std::chrono::milliseconds(8)); };
    for (int i = 0; i < 10 && !turned; ++i) runner_->Run("Esperando", shortCall, {});
    QVERIFY(turned);
    QVERIFY(!window_->findChild<QWidget*>("LongCallBox"));
  }

  void shortCallsNeedNoBox() {
    Script script([] { return false; });
    for (int i = 0; i < 20; ++i) items_->Refresh();
    QVERIFY(!window_->findChild<QWidget*>("LongCallBox"));
    QTest::keyClick(edit_, Qt::Key_C);
    QCOMPARE(edit_->text(), QString("c"));
  }

 private:
  std::unique_ptr<UiTestDatabase> db_;
  std::unique_ptr<WorkerCallRunner> runner_;
  std::unique_ptr<Transaction> waiting_;
  std::unique_ptr<TableDataset> items_;
  std::unique_ptr<QWidget> window_;
  QLineEdit* edit_ = nullptr;
  QPushButton* button_ = nullptr;
};

QTEST_MAIN(TestLongCalls)
#include "tst_LongCalls.moc"
