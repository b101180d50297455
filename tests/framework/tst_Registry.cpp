// The module registry: order, lookups, registration rules and the show algorithm, with frames
// that log what the registry asks of them.

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <stdexcept>

#include "FrameworkFixture.h"
#include "toolkit/core/Exception.h"

namespace {

// The names are arrays with static storage because they serve as template arguments, which a
// string literal cannot do. Each array makes TaggedFrame a distinct type with its own name in the
// log.
constexpr char kHelp[] = "Help";
constexpr char kEmployee[] = "Employee";
constexpr char kFicha[] = "Ficha_empleado";

using HelpFrame = TaggedFrame<kHelp>;
using EmployeeFrame = TaggedFrame<kEmployee>;
using FichaFrame = TaggedFrame<kFicha>;

// Runs the call and returns the text of the Exception it throws. The marker "<no error>" makes a
// comparison fail visibly when nothing was thrown. Exceptions of other types are not caught here.
QString MessageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.message();
  }
  return QStringLiteral("<no error>");
}

}  // namespace

class TestRegistry : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<LinkedActions> linked_;
  std::unique_ptr<QWidget> host_;
  // The registry is asked for on each use and not kept. FreeModuleInfoManager destroys it and the
  // next call builds a new one, so a stored reference would dangle.
  TModuleInfoManager& Registry() { return ModuleInfoManager(); }

  // The stock shape: two categories, three modules, one of them without category.
  void RegisterStockLike() {
    Registry().AddCategory(QStringLiteral("Home"), 0);
    Registry().RegisterModule(QStringLiteral("Help"), FrameClassOf<HelpFrame>("HelpFrame"),
                              Registry().FindCategory(QStringLiteral("Home")), 1);
    Registry().AddCategory(QStringLiteral("Tablas"), 0);
    // The category was added as "Tablas" and is looked up as "TABLAS", so the set-up already
    // relies on lookups that ignore ASCII case.
    Registry().RegisterModule(QStringLiteral("Employee"),
                              FrameClassOf<EmployeeFrame>("EmployeeFrame"),
                              Registry().FindCategory(QStringLiteral("TABLAS")), 2);
    // Looking up a null name gives a null category, so this module is registered without one.
    Registry().RegisterModule(QStringLiteral("Ficha_empleado"),
                              FrameClassOf<FichaFrame>("FichaFrame"),
                              Registry().FindCategory(QString()), 1);
    // Creating this frame throws, which failedConstructionKeepsNoFrame relies on.
    Registry().RegisterModule(QStringLiteral("Failing"), FrameClassOf<FailingFrame>("FailingFrame"),
                              nullptr, 2);
  }
  // The name must be registered, as the result of FindModule is used unchecked. For a module that
  // has no frame yet the result is null.
  LoggingFrame* FrameOf(const char* name) {
    return static_cast<LoggingFrame*>(Registry().FindModule(QLatin1String(name))->Frame());
  }

 private slots:
  void init() {
    FrameLog::Reset();
    linked_ = std::make_unique<LinkedActions>();
    host_ = std::make_unique<QWidget>();
    host_->resize(400, 300);
    RegisterStockLike();
  }
  // The registry goes first, while the host and the actions still exist, then the host, then the
  // actions. The last check shows that no frame built during the test is left. Tests may have
  // freed the registry or the host already; both calls cope with that.
  void cleanup() {
    FreeModuleInfoManager();
    host_.reset();
    linked_.reset();
    QCOMPARE(FrameLog::Alive(), 0);
  }

  void categoriesAndModulesInRegistrationOrder() {
    QCOMPARE(Registry().CategoryCount(), 2);
    QCOMPARE(Registry().Categories(0)->Name, QStringLiteral("Home"));
    QCOMPARE(Registry().Categories(1)->Name, QStringLiteral("Tablas"));
    QCOMPARE(Registry().ModuleCount(), 4);
    const QStringList expected{"Help", "Employee", "Ficha_empleado", "Failing"};
    for (int i = 0; i < expected.size(); ++i) QCOMPARE(Registry().Modules(i)->Name, expected[i]);
    QCOMPARE(Registry().Modules(0)->Category, Registry().Categories(0));
    QCOMPARE(Registry().Modules(1)->Category, Registry().Categories(1));
    QCOMPARE(Registry().Modules(1)->ImageIndex, 2);
    QVERIFY(Registry().Modules(2)->Category == nullptr);
    QVERIFY(Registry().Modules(0)->Frame() == nullptr);
    QCOMPARE(CategoryIndex(Registry().Modules(1)->Category), 1);
    // The stranger has the name of a registered category but is another object. CategoryIndex
    // compares identity and not names, so the answer is -1, the same as for null.
    TCategoryInfo stranger(QStringLiteral("Tablas"), 0);
    QCOMPARE(CategoryIndex(&stranger), -1);
    QCOMPARE(CategoryIndex(nullptr), -1);
  }

  void indexOutsideTheListsIsAnIndexError() {
    // With two categories the valid indexes are 0 and 1, and with four modules they run from 0 to
    // 3. The tests use the first index past each end, and -1.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, Registry().Categories(2));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, Registry().Categories(-1));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, Registry().Modules(4));
  }

  void lookupsIgnoreAsciiCaseOnly() {
    QCOMPARE(Registry().FindCategory(QStringLiteral("TABLAS")), Registry().Categories(1));
    QCOMPARE(Registry().FindModule(QStringLiteral("Ficha_Empleado")), Registry().Modules(2));
    QCOMPARE(Registry().FindModule(QStringLiteral("HELP")), Registry().Modules(0));
    QVERIFY(Registry().FindCategory(QString()) == nullptr);
    // Names are not trimmed: the trailing space makes this a different name.
    QVERIFY(Registry().FindModule(QStringLiteral("Help ")) == nullptr);
  }

  void sameTextAscii_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("letters") << "Ficha_empleado"
                             << "FICHA_EMPLEADO" << true;
    QTest::newRow("empty") << ""
                           << "" << true;
    QTest::newRow("prefix") << "Tabla"
                            << "Tablas" << false;
    QTest::newRow("accented") << QString::fromUtf8("Árbol") << QString::fromUtf8("árbol") << false;
    // A and O match their small forms, but Ñ and ñ lie outside ASCII and are compared as they are,
    // so the whole text differs.
    QTest::newRow("eñe") << QString::fromUtf8("AÑO") << QString::fromUtf8("año") << false;
    // In ASCII "[" is 0x5B, right after "Z", and "{" is 0x7B, right after "z". Case folding must
    // test for a letter before it changes the bit, or these two would match.
    QTest::newRow("bracket/brace") << "["
                                   << "{" << false;  // differ only in bit 0x20
    // These characters sit just below the letters: "@" is 0x40 before "A", and the backtick is
    // 0x60 before "a". They catch a letter range that starts one too early.
    QTest::newRow("at/backtick") << "@"
                                 << "`" << false;
  }
  void sameTextAscii() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(SameTextAscii(a, b), same);
    // The comparison must give the same answer with its arguments swapped.
    QCOMPARE(SameTextAscii(b, a), same);
  }

  void defaultCategoryOnlyForAFirstModuleWithoutCategories() {
    // The modules from init are dropped so that the registry has no categories, the condition for
    // "Default" to appear.
    FreeModuleInfoManager();
    Registry().RegisterModule(QStringLiteral("Solo"), FrameClassOf<HelpFrame>("HelpFrame"), nullptr,
                              3);
    QCOMPARE(Registry().CategoryCount(), 1);
    QCOMPARE(Registry().Categories(0)->Name, QStringLiteral("Default"));
    QCOMPARE(Registry().Categories(0)->ImageIndex, -1);
    QVERIFY(Registry().Modules(0)->Category == nullptr);  // keeps its own (empty) category
    // A category exists by now, so this registration adds none and the count stays at 1.
    Registry().RegisterModule(QStringLiteral("Otro"), FrameClassOf<HelpFrame>("HelpFrame"),
                              Registry().Categories(0), 3);
    QCOMPARE(Registry().CategoryCount(), 1);
    QCOMPARE(Registry().Modules(1)->Category, Registry().Categories(0));
  }

  // "EMPLOYEE" clashes with "Employee" because the check ignores ASCII case. The message quotes
  // the spelling of the request, and the counts show that a refused registration leaves both lists
  // as they were.
  void duplicateNameIsRefusedWithTheNameAsSpelled() {
    const QString message = MessageOf([this] {
      Registry().RegisterModule(QStringLiteral("EMPLOYEE"), FrameClassOf<HelpFrame>("HelpFrame"),
                                nullptr, 0);
    });
    QCOMPARE(message, QString::fromUtf8("El módulo con nombre \"EMPLOYEE\" ya existe"));
    QCOMPARE(Registry().ModuleCount(), 4);
    QCOMPARE(Registry().CategoryCount(), 2);
  }

  void unknownModuleIsAnErrorAndChangesNothing() {
    // A module is shown first, so the test can see that the name is checked before the active
    // frame is hidden.
    Registry().ShowModule(QStringLiteral("Help"), host_.get());
    const QString message =
        MessageOf([this] { Registry().ShowModule(QStringLiteral("Nadie"), host_.get()); });
    QCOMPARE(message, QStringLiteral("El Modulo con nombre \"Nadie\" no existe."));
    QCOMPARE(Registry().ActiveModule(), Registry().FindModule(QStringLiteral("Help")));
    QVERIFY(!FrameOf("Help")->isHidden());
  }

  // The three rows fix the place of the guard. An unknown name gets the message about pending
  // changes and not the one about a missing module, and even a request for the active module is
  // refused. The guard therefore runs before the lookup result and the active module are
  // considered.
  void pendingChangesGuardComesFirst_data() {
    QTest::addColumn<QString>("requested");
    QTest::newRow("other module") << "Employee";
    QTest::newRow("unknown module") << "Nadie";
    QTest::newRow("the active module") << "Help";
  }
  void pendingChangesGuardComesFirst() {
    QFETCH(QString, requested);
    Registry().ShowModule(QStringLiteral("Help"), host_.get());
    FrameOf("Help")->pending = true;
    // The log is cleared after the set-up, so the empty log at the end proves that the refused
    // request built no frame and touched no actions.
    FrameLog::Entries().clear();
    const QString message = MessageOf([&] { Registry().ShowModule(requested, host_.get()); });
    QCOMPARE(message,
             QStringLiteral("Error: Existen cambios pendientes. Debe grabarlos o descartarlos."));
    QCOMPARE(Registry().ActiveModule()->Name, QStringLiteral("Help"));
    QVERIFY(!FrameOf("Help")->isHidden());
    QVERIFY(Registry().FindModule(QStringLiteral("Employee"))->Frame() == nullptr);
    QCOMPARE(FrameLog::Entries(), QStringList());
  }

  void firstShowBuildsPlacesAndActivates() {
    Registry().ShowModule(QStringLiteral("employee"), host_.get());
    // The frame is built, then goes through its two set-up steps, and only then are the actions
    // shown and their states worked out. The states depend on the bindings, so this order matters.
    QCOMPARE(FrameLog::Entries(),
             QStringList({"Construct Employee", "BindActions Employee", "AfterCreate Employee",
                          "ShowBoundActions Employee", "UpdateActionStates Employee"}));
    LoggingFrame* frame = FrameOf("Employee");
    QCOMPARE(Registry().ActiveModule(), Registry().FindModule(QStringLiteral("Employee")));
    QCOMPARE(frame->parentWidget(), host_.get());
    QCOMPARE(frame->ModuleName(), QStringLiteral("Employee"));
    QVERIFY(!frame->isHidden());
    QVERIFY(!frame->HasParams());
    host_->show();
    host_->resize(500, 350);
    // The host was created without a layout, so the one found here came with showing the module.
    QVERIFY(host_->layout());
    // Activating the layout applies the new size now instead of waiting for an event. The frame
    // must then fill the whole host, 500 by 350.
    host_->layout()->activate();
    QCOMPARE(frame->geometry(), host_->rect());
  }

  void hiddenModuleKeepsItsFrame() {
    Registry().ShowModule(QStringLiteral("Help"), host_.get());
    LoggingFrame* help = FrameOf("Help");
    // A dynamic property belongs to one object, so reading 42 later shows that the same frame came
    // back and not a rebuilt one.
    help->setProperty("position", 42);  // stands for the frame's data state
    Registry().ShowModule(QStringLiteral("Employee"), host_.get());
    QVERIFY(help->isHidden());
    QCOMPARE(help->parentWidget(), host_.get());
    FrameLog::Entries().clear();
    Registry().ShowModule(QStringLiteral("HELP"), host_.get());
    QCOMPARE(FrameOf("Help"), help);
    QCOMPARE(help->property("position").toInt(), 42);
    QVERIFY(!help->isHidden());
    QVERIFY(FrameOf("Employee")->isHidden());
    // Coming back costs no new construction or set-up; the actions are shared between modules, so
    // they are set again for this frame.
    QCOMPARE(FrameLog::Entries(),
             QStringList({"ShowBoundActions Help", "UpdateActionStates Help"}));
  }

  void showingTheActiveModuleAgainDoesNothing() {
    Registry().ShowModule(QStringLiteral("Help"), host_.get());
    QWidget otherHost;
    FrameLog::Entries().clear();
    // A request for the active module ends early, whatever host or parameters come with it. The
    // frame stays in its first host, and SetParams is not called, not even with an empty list.
    Registry().ShowModule(QStringLiteral("help"), &otherHost);
    Registry().ShowModuleWithParams(QStringLiteral("Help"), &otherHost, {1, QStringLiteral("x")});
    Registry().ShowModuleWithParams(QStringLiteral("Help"), &otherHost, {});
    QCOMPARE(FrameLog::Entries(), QStringList());
    QCOMPARE(FrameOf("Help")->parentWidget(), host_.get());
  }

  void showWithParams_data() {
    QTest::addColumn<bool>("shownBefore");
    QTest::addColumn<TModuleParams>("params");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("hasParams");
    // A new frame with an empty list takes the plain Create() path, so no "CreateWithParams ... 0"
    // entry may appear. An existing frame gets SetParams even for an empty list, because its old
    // values have to be cleared.
    QTest::newRow("new, empty") << false << TModuleParams{} << "AfterCreate Ficha_empleado"
                                << false;
    QTest::newRow("new, three") << false << TModuleParams{2, 1, QVariant()}
                                << "CreateWithParams Ficha_empleado 3" << true;
    QTest::newRow("existing, empty")
        << true << TModuleParams{} << "SetParams Ficha_empleado 0" << false;
    QTest::newRow("existing, one")
        << true << TModuleParams{7} << "SetParams Ficha_empleado 1" << true;
  }
  void showWithParams() {
    QFETCH(bool, shownBefore);
    QFETCH(TModuleParams, params);
    QFETCH(QString, expected);
    QFETCH(bool, hasParams);
    // This prepares a frame that already holds three values and then hides it behind "Help".
    // Without that second show the module would be active and the request under test would do
    // nothing.
    if (shownBefore) {
      Registry().ShowModuleWithParams(QStringLiteral("Ficha_empleado"), host_.get(), {1, 2, 3});
      Registry().ShowModule(QStringLiteral("Help"), host_.get());
    }
    FrameLog::Entries().clear();
    Registry().ShowModuleWithParams(QStringLiteral("Ficha_Empleado"), host_.get(), params);
    QVERIFY2(FrameLog::Entries().contains(expected), qPrintable(FrameLog::Entries().join('|')));
    QCOMPARE(FrameLog::Entries().filter(QStringLiteral("Construct")).size(), shownBefore ? 0 : 1);
    QVERIFY(!FrameLog::Entries().contains(QStringLiteral("CreateWithParams Ficha_empleado 0")));
    QCOMPARE(FrameOf("Ficha_empleado")->HasParams(), hasParams);
    // The last two entries are the action steps, so the parameters are in place before the states
    // are worked out.
    QCOMPARE(FrameLog::Entries().mid(FrameLog::Entries().size() - 2),
             QStringList({"ShowBoundActions Ficha_empleado", "UpdateActionStates Ficha_empleado"}));
  }

  // A new frame has to be complete before the current one is hidden. When its creation throws, the
  // unfinished frame is destroyed, the module keeps no pointer to it, and "Help" remains active
  // and visible; it is the one frame still alive.
  void failedConstructionKeepsNoFrame() {
    Registry().ShowModule(QStringLiteral("Help"), host_.get());
    const QString message =
        MessageOf([this] { Registry().ShowModule(QStringLiteral("Failing"), host_.get()); });
    QCOMPARE(message, QStringLiteral("No se pudo abrir la tabla"));
    QVERIFY(Registry().FindModule(QStringLiteral("Failing"))->Frame() == nullptr);
    QVERIFY(FrameLog::Entries().contains(QStringLiteral("Destroy Failing")));
    QCOMPARE(FrameLog::Alive(), 1);
    // The module shown before stays shown, not only active.
    QCOMPARE(Registry().ActiveModule()->Name, QStringLiteral("Help"));
    QVERIFY(!FrameOf("Help")->isHidden());
    // The next request still works and the previous module can come back.
    Registry().ShowModule(QStringLiteral("Employee"), host_.get());
    Registry().ShowModule(QStringLiteral("Help"), host_.get());
    QVERIFY(!FrameOf("Help")->isHidden());
  }

  void frameDestroyedByItsHostIsNotDestroyedAgain() {
    Registry().ShowModule(QStringLiteral("Help"), host_.get());
    Registry().ShowModule(QStringLiteral("Employee"), host_.get());
    host_.reset();  // the host deletes both frames as its children
    QCOMPARE(FrameLog::Alive(), 0);
    // The frames died through their parent and not through the registry. Frame() must turn null
    // then, or a later show or the registry's destructor would use a deleted frame.
    QVERIFY(Registry().FindModule(QStringLiteral("Help"))->Frame() == nullptr);
    QVERIFY(Registry().FindModule(QStringLiteral("Employee"))->Frame() == nullptr);
    QCOMPARE(FrameLog::Entries().filter(QStringLiteral("Destroy")).size(), 2);
    // A later show builds a new frame.
    QWidget newHost;
    Registry().ShowModule(QStringLiteral("Help"), &newHost);
    QVERIFY(FrameOf("Help"));
    QCOMPARE(FrameOf("Help")->parentWidget(), &newHost);
    FreeModuleInfoManager();
    // Two frames went with the first host and one with the registry. A higher count would mean
    // that the registry deleted a frame twice.
    QCOMPARE(FrameLog::Entries().filter(QStringLiteral("Destroy")).size(), 3);
  }

  void registryDestructionFreesFramesInModuleOrder() {
    // The modules are shown in an order that differs from their registration, so the log below can
    // tell the two apart: frames are freed by module index, 0 to 2.
    Registry().ShowModuleWithParams(QStringLiteral("Ficha_empleado"), host_.get(), {1});
    Registry().ShowModule(QStringLiteral("Employee"), host_.get());
    Registry().ShowModule(QStringLiteral("Help"), host_.get());
    FrameLog::Entries().clear();
    FreeModuleInfoManager();
    QCOMPARE(FrameLog::Entries(),
             QStringList({"Destroy Help", "Destroy Employee", "Destroy Ficha_empleado"}));
    QCOMPARE(FrameLog::Alive(), 0);
    // The host is still alive here and must not keep any of the deleted frames as children.
    QVERIFY(host_->findChildren<TfrmCustomModule*>().isEmpty());
    QCOMPARE(ModuleInfoManager().ModuleCount(), 0);  // the next use starts afresh
  }
};

QTEST_MAIN(TestRegistry)
#include "tst_Registry.moc"
