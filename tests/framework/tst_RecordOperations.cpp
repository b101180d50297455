// The nine record operations of the base frame on a real table: each reaches dsGeneral's
// dataset, and the data source's events make the frame recompute its action states.

#include <QTest>

#include "FrameworkFixture.h"
#include "framework/dmActions.h"
#include "tests/support/db/TestDatabase.h"
#include "toolkit/db/TableDataset.h"
#include "toolkit/db/Transaction.h"

namespace {

// The count tells how often the data source or ExecuteAction made the frame work out its states;
// the base version still does the work.
class CountingFrame : public TfrmCustomModule {
 public:
  void UpdateActionStates() override {
    ++updates;
    TfrmCustomModule::UpdateActionStates();
  }
  int updates = 0;
};

}  // namespace

class TestRecordOperations : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<LinkedActions> linked_;
  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<TableDataset> table_;
  std::unique_ptr<CountingFrame> frame_;

  // The position is read from the table and not through the frame, so the tests see where the
  // dataset itself stands.
  QVariant CurrentId() const { return table_->FieldByName(QStringLiteral("ID")).Value(); }

 private slots:
  void init() {
    linked_ = std::make_unique<LinkedActions>();
    db_ = std::make_unique<TestDatabase>();
    db_->exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))"));
    // arg() replaces both places marked %1, so id 2 gives the row (2, 'fila 2').
    for (int id = 1; id <= 3; ++id)
      db_->exec(QStringLiteral("INSERT INTO T VALUES (%1, 'fila %1')").arg(id));
    table_ = std::make_unique<TableDataset>();
    // Database, transaction and table name are set before Open(), which needs them to read the
    // rows.
    table_->SetDatabase(&db_->database());
    table_->SetTransaction(&db_->transaction());
    table_->SetTableName(QStringLiteral("T"));
    table_->Open();
    frame_ = std::make_unique<CountingFrame>();
    frame_->Create();
    frame_->dsGeneral()->SetDataSet(table_.get());
    // Set-up may already have raised events, so the count starts again from zero once the dataset
    // is attached.
    frame_->updates = 0;
  }
  // Teardown runs against the order of creation. The frame's data source points at the table, the
  // table uses the database and transaction of db_, and the bindings refer to the actions, so each
  // user goes before what it uses.
  void cleanup() {
    frame_.reset();
    table_.reset();
    db_.reset();
    linked_.reset();
  }

  // The moves visit 3, 2, 1 and 2. Each check depends on the position left by the move before it.
  void navigation() {
    frame_->Ultimo(nullptr);
    QCOMPARE(CurrentId().toInt(), 3);
    frame_->Anterior(nullptr);
    QCOMPARE(CurrentId().toInt(), 2);
    frame_->Primero(nullptr);
    QCOMPARE(CurrentId().toInt(), 1);
    frame_->Posterior(nullptr);
    QCOMPARE(CurrentId().toInt(), 2);
    QVERIFY(frame_->updates > 0);  // scrolling is a data change of the data source
  }

  void editCycle() {
    frame_->Modificar(nullptr);
    QCOMPARE(table_->State(), DatasetState::Edit);
    QVERIFY(frame_->updates > 0);
    frame_->Cancelar(nullptr);
    QCOMPARE(table_->State(), DatasetState::Browse);

    frame_->Alta(nullptr);
    QCOMPARE(table_->State(), DatasetState::Insert);
    table_->FieldByName(QStringLiteral("ID")).SetValue(4);
    table_->FieldByName(QStringLiteral("NAME")).SetValue(QStringLiteral("nueva"));
    frame_->Guardar(nullptr);
    QCOMPARE(table_->State(), DatasetState::Browse);
    // The retaining commit keeps the transaction context alive, so the open table can be used in
    // the steps that follow.
    db_->transaction().CommitRetaining();
    QCOMPARE(db_->scalar(QStringLiteral("SELECT NAME FROM T WHERE ID = 4")).toString(),
             QStringLiteral("nueva"));

    // Eliminar acts on the current record, so the table is first moved to the row that is to go.
    table_->Locate(QStringLiteral("ID"), 2);
    frame_->Eliminar(nullptr);
    db_->transaction().CommitRetaining();
    QCOMPARE(db_->scalar(QStringLiteral("SELECT COUNT(*) FROM T WHERE ID = 2")).toInt(), 0);
  }

  void oneActionWorksTheStatesOutOnce_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("editFirst");  // a changed record to act on
    QTest::newRow("Guardar") << int(kAcGuardar) << true;
    QTest::newRow("Cancelar") << int(kAcCancelar) << true;
    QTest::newRow("Alta") << int(kAcAlta) << false;
    QTest::newRow("Eliminar") << int(kAcEliminar) << false;
    QTest::newRow("Ultimo") << int(kAcUltimo) << false;
  }

  void oneActionWorksTheStatesOutOnce() {
    // A save raises several data events (state, record, scroll); the states follow the last.
    QFETCH(int, action);
    QFETCH(bool, editFirst);
    // The handlers are bound here because the base frame does not bind its operations by itself.
    // They capture this, which is fine as cleanup destroys the frame while the test object still
    // exists.
    frame_->AddActionBinding(linked_->Action(kAcAlta), [this](QObject* s) { frame_->Alta(s); });
    frame_->AddActionBinding(linked_->Action(kAcEliminar),
                             [this](QObject* s) { frame_->Eliminar(s); });
    frame_->AddActionBinding(linked_->Action(kAcGuardar),
                             [this](QObject* s) { frame_->Guardar(s); });
    frame_->AddActionBinding(linked_->Action(kAcCancelar),
                             [this](QObject* s) { frame_->Cancelar(s); });
    frame_->AddActionBinding(linked_->Action(kAcUltimo), [this](QObject* s) { frame_->Ultimo(s); });
    // Saving and cancelling need a changed record. The edit goes straight to the table and its
    // events come before the count is reset, so they do not add to the result.
    if (editFirst) {
      table_->Edit();
      table_->FieldByName(QStringLiteral("NAME")).SetValue(QStringLiteral("cambiada"));
    }
    frame_->updates = 0;
    QVERIFY(frame_->ExecuteAction(linked_->Action(action)));
    // Events raised while the handler runs must not each bring an update of their own. Moving from
    // row 1 to row 3 with Ultimo, for example, is a data change, and still the total is the single
    // update of ExecuteAction.
    QCOMPARE(frame_->updates, 1);
  }
};

QTEST_MAIN(TestRecordOperations)
#include "tst_RecordOperations.moc"
