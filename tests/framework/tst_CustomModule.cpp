// The base frame: two-phase creation, action bindings and their execution, parameters, the
// destroy notification and the base behaviour of the seventeen operations.

#include <QLabel>
#include <QTest>

#include "FrameworkFixture.h"
#include "toolkit/core/Exception.h"

namespace {

// Counts UpdateActionStates and records the order of the set-up steps.
class ProbeFrame : public TfrmCustomModule {
 public:
  // The label is a child of the frame, so the destroy test can look for it with findChild and
  // learn whether the children still exist when the notification runs.
  ProbeFrame() { new QLabel(QStringLiteral("etiqueta"), this); }
  // The count goes up before the base call, so a call is counted even when the base version
  // throws.
  void UpdateActionStates() override {
    ++updates;
    TfrmCustomModule::UpdateActionStates();
  }
  int updates = 0;
  QStringList steps;

 protected:
  // The entry carries the number of bindings present when the hook runs. "BindActions0" therefore
  // means that the list was empty at that moment.
  void BindActions() override {
    steps << QStringLiteral("BindActions") + QString::number(ActionBindings().size());
  }
  void AfterCreate() override { steps << QStringLiteral("AfterCreate"); }
};

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table of rows for
// the test of the same name.
class TestCustomModule : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<LinkedActions> linked_;

 private slots:
  // Qt Test calls init and cleanup around each test function and each data row. Enabled flags or a
  // detached manager left by one test therefore do not reach the next.
  void init() { linked_ = std::make_unique<LinkedActions>(); }
  void cleanup() { linked_.reset(); }

  void constructorBuildsTheEmptyLayout() {
    ProbeFrame frame;
    QVERIFY(frame.dsGeneral());
    // The frame is the QObject parent of its data source, so the data source is deleted together
    // with it.
    QCOMPARE(frame.dsGeneral()->parent(), &frame);
    QVERIFY(frame.dsGeneral()->DataSet() == nullptr);
    // Tab stops at the frame's controls, never at the frame itself (nothing would show it).
    QCOMPARE(frame.focusPolicy(), Qt::NoFocus);
    QCOMPARE(frame.size(), QSize(320, 361));
    QVERIFY(frame.steps.isEmpty());  // set-up waits for Create()
  }

  void createRunsTheMostDerivedSetUpInOrder() {
    ProbeFrame frame;
    // This binding is added before Create() on purpose. The later "BindActions0" then shows that
    // Create() empties the list before it calls BindActions; without this line the zero would
    // prove nothing.
    frame.AddActionBinding(linked_->Action(kAcAlta), [](QObject*) {});
    frame.Create();
    QCOMPARE(frame.steps, QStringList({"BindActions0", "AfterCreate"}));  // list starts empty
    QCOMPARE(frame.UserName(), AppActions()->UserName());
    QCOMPARE(frame.ComputerName(), AppActions()->ComputerName());
    QVERIFY(!frame.HasParams());
  }

  // HasParams depends on the number of values, not on their content: {1, QVariant(), 3} counts
  // although one value is invalid. A later SetParams replaces the earlier list, so {5} followed by
  // {} goes from true to false.
  void params_data() {
    QTest::addColumn<TModuleParams>("atCreation");
    QTest::addColumn<TModuleParams>("later");
    QTest::addColumn<bool>("hasParamsAtCreation");
    QTest::addColumn<bool>("hasParamsLater");
    QTest::newRow("one, then none") << TModuleParams{5} << TModuleParams{} << true << false;
    QTest::newRow("one, then three")
        << TModuleParams{QStringLiteral("a")} << TModuleParams{1, QVariant(), 3} << true << true;
    QTest::newRow("none, then one") << TModuleParams{} << TModuleParams{1} << false << true;
  }
  void params() {
    QFETCH(TModuleParams, atCreation);
    QFETCH(TModuleParams, later);
    QFETCH(bool, hasParamsAtCreation);
    QFETCH(bool, hasParamsLater);
    ProbeFrame frame;
    frame.CreateWithParams(atCreation);
    // Creation with parameters runs the same set-up steps as Create(), each of them once.
    QCOMPARE(frame.steps, QStringList({"BindActions0", "AfterCreate"}));
    QCOMPARE(frame.HasParams(), hasParamsAtCreation);
    frame.SetParams(later);
    QCOMPARE(frame.HasParams(), hasParamsLater);
  }

  void executeAction_data() {
    QTest::addColumn<int>("bindings");  // 0 none, 1 one, 2 empty handler, 3 two for one action
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QStringList>("ran");
    QTest::newRow("unbound") << 0 << false << QStringList();
    QTest::newRow("bound") << 1 << true << QStringList({"first"});
    QTest::newRow("empty handler") << 2 << false << QStringList();
    QTest::newRow("two bindings") << 3 << true << QStringList({"first"});
  }
  void executeAction() {
    QFETCH(int, bindings);
    QFETCH(bool, handled);
    QFETCH(QStringList, ran);
    ProbeFrame frame;
    frame.Create();
    QAction* action = linked_->Action(kAcGuardar);
    QStringList log;
    QObject* sender = nullptr;
    // A binding whose handler is empty counts as no binding. The lookup finds nothing and
    // ExecuteAction returns false, exactly as in the "unbound" row.
    if (bindings == 2) frame.AddActionBinding(action, nullptr);
    if (bindings == 1 || bindings == 3)
      frame.AddActionBinding(action, [&](QObject* s) {
        log << QStringLiteral("first");
        sender = s;
      });
    // The same action is bound a second time. Only "first" is expected in the log, so the earliest
    // binding wins and later ones are not run.
    if (bindings == 3)
      frame.AddActionBinding(action, [&](QObject*) { log << QStringLiteral("second"); });
    // A handler for another action keeps the list from being empty in the "unbound" row. A lookup
    // that ignored the action would leave "other" in the log.
    frame.AddActionBinding(linked_->Action(kAcAlta), [&](QObject*) { log << "other"; });

    QCOMPARE(frame.HasActionBinding(action), handled);
    QCOMPARE(bool(frame.FindActionBinding(action)), handled);
    QCOMPARE(frame.ExecuteAction(action), handled);
    QCOMPARE(log, ran);
    if (handled) QCOMPARE(sender, action);
    // The states are worked out once per execution, also when nothing handled the action: the
    // "unbound" row expects false above and still 1 here.
    QCOMPARE(frame.updates, 1);
  }

  void failingHandlerSkipsTheStateUpdate() {
    ProbeFrame frame;
    frame.Create();
    QAction* action = linked_->Action(kAcEliminar);
    frame.AddActionBinding(action,
                           [](QObject*) { throw Exception(QStringLiteral("No se puede borrar")); });
    // The exception leaves ExecuteAction and reaches the caller. The state update comes after the
    // handler, so it is not reached and the count stays at 0.
    QVERIFY_THROWS_EXCEPTION(Exception, frame.ExecuteAction(action));
    QCOMPARE(frame.updates, 0);
  }

  void baseStatesHideUnboundAndDisableAll() {
    ProbeFrame frame;
    frame.Create();
    frame.AddActionBinding(linked_->Action(kAcPrimero), [](QObject*) {});
    // The empty handler makes this action count as unbound, so the loop below expects it hidden
    // like the seven actions that have no binding at all.
    frame.AddActionBinding(linked_->Action(kAcUltimo), nullptr);
    // All nine actions start enabled, so the check below proves that the base version switches
    // them off, the bound one included. A derived frame has to enable what it supports after
    // calling the base.
    for (int i = 0; i < 9; ++i) linked_->Action(i)->setEnabled(true);
    frame.ShowBoundActions();
    frame.UpdateActionStates();
    for (int i = 0; i < 9; ++i) {
      QCOMPARE(linked_->Action(i)->isVisible(), i == kAcPrimero);
      QVERIFY(!linked_->Action(i)->isEnabled());
    }
  }

  void statesNeedALinkedManager() {
    ProbeFrame frame;
    frame.Create();
    // Taking the manager away makes both calls below fail with the same message.
    linked_->actions->SetActionManager(nullptr);
    const QString expected = QStringLiteral("No es valida la referencia al manejador de acciones");
    try {
      frame.ShowBoundActions();
      QFAIL("no error");
    } catch (const Exception& e) {
      QCOMPARE(e.message(), expected);
    }
    try {
      // The qualified name bypasses the override in ProbeFrame and calls the base version
      // directly.
      frame.TfrmCustomModule::UpdateActionStates();
      QFAIL("no error");
    } catch (const Exception& e) {
      QCOMPARE(e.message(), expected);
    }
  }

  void dataSourceEventsUpdateTheStates() {
    ProbeFrame frame;
    frame.Create();
    // The signals are raised by hand, with no dataset behind them. Outside ExecuteAction each
    // signal brings its own update before emit returns, so the count goes 0, 1, 2 without an event
    // loop.
    emit frame.dsGeneral()->stateChanged();
    QCOMPARE(frame.updates, 1);
    emit frame.dsGeneral()->dataChanged(nullptr);
    QCOMPARE(frame.updates, 2);
  }

  // With no dataset attached the nine record operations return quietly. They neither throw nor
  // change the state of the data source, so a frame without a table can keep the base versions.
  void recordOperationsWithoutDatasetDoNothing() {
    ProbeFrame frame;
    frame.Create();
    frame.Alta(nullptr);
    frame.Modificar(nullptr);
    frame.Eliminar(nullptr);
    frame.Guardar(nullptr);
    frame.Cancelar(nullptr);
    frame.Primero(nullptr);
    frame.Anterior(nullptr);
    frame.Posterior(nullptr);
    frame.Ultimo(nullptr);
    QCOMPARE(frame.dsGeneral()->State(), DatasetState::Inactive);
    QVERIFY(!frame.HasPendingChanges());
  }

  // The base version throws, so a frame that is to be opened on a given record has to override
  // ShowRecord.
  void showRecordIsAbstract() {
    ProbeFrame frame;
    try {
      frame.ShowRecord(1);
      QFAIL("no error");
    } catch (const Exception& e) {
      QCOMPARE(e.message(), QStringLiteral("Abstract Error"));
    }
  }

  void ncPaintCallsItsHandler() {
    ProbeFrame frame;
    frame.DoNCPaint();  // nothing set: nothing happens
    TfrmCustomModule* sender = nullptr;
    frame.OnNCPaint = [&](TfrmCustomModule* s) { sender = s; };
    frame.DoNCPaint();
    QCOMPARE(sender, &frame);
  }

  void destroyNotifiesOnceBeforeBindingsAndChildrenGo() {
    // The frame lives on the heap so that the test decides when it is destroyed.
    auto* frame = new ProbeFrame();
    frame->Create();
    frame->AddActionBinding(linked_->Action(kAcAlta), [](QObject*) {});
    frame->AddActionBinding(linked_->Action(kAcGuardar), [](QObject*) {});
    int calls = 0;
    // The start values -1 and false differ from the expected ones, so the checks at the end fail
    // if the handler never ran.
    qsizetype bindingsSeen = -1;
    bool childrenSeen = false;
    frame->OnDestroyNotify = [&](TfrmCustomModule* sender) {
      ++calls;
      QCOMPARE(sender, frame);
      bindingsSeen = sender->ActionBindings().size();
      // The label and the data source are still reachable here, which means that the notification
      // comes before the QObject destructor deletes the children. A handler may therefore still
      // read the frame.
      childrenSeen = sender->findChild<QLabel*>() && sender->dsGeneral();
    };
    delete frame;
    QCOMPARE(calls, 1);
    QCOMPARE(bindingsSeen, 2);
    QVERIFY(childrenSeen);
  }
};

// QTEST_MAIN creates the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestCustomModule)
#include "tst_CustomModule.moc"
