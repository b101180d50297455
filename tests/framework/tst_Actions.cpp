// The application actions: the nine stock actions, the image list, the manager link, the
// execute route to the active module, and the user and computer names.

#include <pwd.h>
#include <unistd.h>

#include <QImage>
#include <QTest>

#include "FrameworkFixture.h"
#include "tests/support/ScriptedDialogs.h"
#include "toolkit/core/Exception.h"

namespace {

// Drives the application actions from both ends: directly through TdmAppActions, and by triggering
// actions of the manager linked to it. A triggered action goes to the manager's OnExecute hook,
// then to the active frame if one has bound it, and otherwise to the action's own handler. The
// small frames below stand in for real modules and are shown through the registry. Every test gets
// a new fixture from init, and cleanup takes it down, registry first. The stock action table, the
// images and the system names are checked separately.
const QString kNoManager = QStringLiteral("No es valida la referencia al manejador de acciones");

// Returns a marker text when nothing is thrown, so a call that wrongly succeeds fails the
// comparison. Exceptions of other types pass through to the test.
QString MessageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.message();
  }
  return QStringLiteral("<no error>");
}

// A welcome-like module: binds nothing.
class NothingBound : public TfrmCustomModule {};

// A record-like module: binds Guardar and Cancelar, enables Guardar only; counts its saves.
class SaveCancelFrame : public TfrmCustomModule {
 public:
  // Static because the registry creates the frame and the tests hold no pointer to it. init resets
  // both members, otherwise one test's saves would count in the next.
  static inline int saves = 0;
  static inline bool failSave = false;
  void Guardar(QObject*) override {
    // Throws before the counter moves, so a failed save is not counted.
    if (failSave) throw Exception(QStringLiteral("Valor no válido"));
    ++saves;
  }
  // Sets only the enabled state. Which actions are visible follows from the bindings made in
  // BindActions.
  void UpdateActionStates() override {
    AppActions()->ActionByIndex(kAcGuardar)->setEnabled(true);
    AppActions()->ActionByIndex(kAcCancelar)->setEnabled(false);
  }

 protected:
  void BindActions() override {
    AddActionBinding(AppActions()->ActionByIndex(kAcGuardar),
                     [this](QObject* sender) { Guardar(sender); });
    AddActionBinding(AppActions()->ActionByIndex(kAcCancelar),
                     [this](QObject* sender) { Cancelar(sender); });
  }
};

// Icons cannot be compared directly, so they are drawn at one fixed size and compared pixel by
// pixel.
QImage Render(const QIcon& icon) {
  return icon.pixmap(16, 16).toImage();
}

}  // namespace

class TestActions : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<LinkedActions> linked_;
  std::unique_ptr<QWidget> host_;

  // Registers the class without a category and shows it inside host_. Showing makes it the active
  // frame, which then receives the triggered actions.
  void RegisterAndShow(const char* name, TFrameClass frameClass) {
    ModuleInfoManager().RegisterModule(QLatin1String(name), frameClass, nullptr, 2);
    ModuleInfoManager().ShowModule(QLatin1String(name), host_.get());
  }

 private slots:
  // Qt Test calls this before each test function and again before each data row.
  void init() {
    linked_ = std::make_unique<LinkedActions>();
    host_ = std::make_unique<QWidget>();
    SaveCancelFrame::saves = 0;
    SaveCancelFrame::failSave = false;
  }
  // The registry goes first, while the host widget and the actions still exist. The LinkedActions
  // destructor frees the registry once more, so that call has to accept a registry already gone.
  void cleanup() {
    FreeModuleInfoManager();
    host_.reset();
    linked_.reset();
  }

  void stockActions_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("image");
    // The name serves both as the row's label and as the expected object name. Captions and hints
    // are decoded as UTF-8 because of their accents.
    auto row = [](int index, const char* name, const char* caption, const char* hint, int tag,
                  int image) {
      QTest::newRow(name) << index << QString::fromLatin1(name) << QString::fromUtf8(caption)
                          << QString::fromUtf8(hint) << tag << image;
    };
    // Texts are compared character for character, so a change of wording in the stock actions must
    // be repeated here. The image column covers 3 to 11; images 0 to 2 belong to no stock action.
    row(0, "acAlta", "&Añadir", "Añadir un registro", 0, 7);
    row(1, "acModificar", "&Modificar", "Modificar el registro activo", 1, 9);
    row(2, "acEliminar", "&Eliminar", "Borrar el registro activo", 2, 8);
    row(3, "acGuardar", "&Guardar", "Guardar los cambios", 0, 10);
    row(4, "acCancelar", "&Cancelar", "Cancelar los cambios", 0, 11);
    row(5, "acPrimero", "&Primero", "Primer registro", 0, 3);
    row(6, "acAnterior", "A&nterior", "Registro anterior", 0, 4);
    row(7, "acPosterior", "P&osterior", "Registro posterior", 0, 5);
    row(8, "acUltimo", "U&ltimo", "Ultimo regisro", 0, 6);
  }
  void stockActions() {
    QFETCH(int, index);
    QFETCH(QString, objectName);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(int, tag);
    QFETCH(int, image);
    QCOMPARE(linked_->manager->ActionCount(), 9);
    QAction* action = AppActions()->ActionByIndex(index);
    QCOMPARE(action->objectName(), objectName);
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->statusTip(), hint);
    QCOMPARE(action->toolTip(), hint);
    QCOMPARE(action->data().toInt(), tag);
    // The tag is kept in two places, the action's data and a dynamic property, and both must
    // agree.
    QCOMPARE(action->property("tag").toInt(), tag);
    QCOMPARE(action->property("imageIndex").toInt(), image);
    QCOMPARE(Render(action->icon()), Render(AppActions()->BarManagerImages().at(image)));
    // Stock actions start visible but disabled, so tests that trigger one must enable it or show a
    // frame that does.
    QVERIFY(!action->isEnabled());
    QVERIFY(action->isVisible());
    QVERIFY(action->shortcut().isEmpty());
    QCOMPARE(action->parent(), linked_->manager);
  }

  void barImagesAreTwelveDistinctTransparentPictures() {
    const QList<QIcon>& images = AppActions()->BarManagerImages();
    QCOMPARE(images.size(), 12);
    QList<QImage> rendered;
    for (const QIcon& icon : images) {
      const QImage image = Render(icon);
      QCOMPARE(image.size(), QSize(16, 16));
      QVERIFY(image.hasAlphaChannel());
      QCOMPARE(qAlpha(image.pixel(0, 0)), 0);  // the corner is background
      bool drawn = false;
      // Both loops stop at the first fully opaque pixel; one is enough to prove that the picture
      // is not blank.
      for (int y = 0; y < 16 && !drawn; ++y)
        for (int x = 0; x < 16 && !drawn; ++x) drawn = qAlpha(image.pixel(x, y)) == 255;
      QVERIFY(drawn);
      // Each picture is compared with all those before it, so twelve images make 66 pairs.
      QVERIFY(!rendered.contains(image));
      rendered << image;
    }
  }

  void indexedAccessNeedsALinkedManager() {
    TdmAppActions unlinked;
    QCOMPARE(MessageOf([&] { unlinked.ActionCount(); }), kNoManager);
    QCOMPARE(MessageOf([&] { unlinked.ActionByIndex(0); }), kNoManager);
    QCOMPARE(MessageOf([&] { unlinked.AssignEmptyHandlers(); }), kNoManager);
    QCOMPARE(linked_->actions->ActionCount(), 9);
    QCOMPARE(linked_->actions->ActionByIndex(8)->objectName(), QStringLiteral("acUltimo"));
    // Valid indexes run from 0 to 8. With a manager linked, 9 gets past the link check and fails
    // on range, with a standard exception instead of the toolkit's message.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, linked_->actions->ActionByIndex(9));
  }

  void linkingTwiceGivesTheSameResult() {
    // The fixture has already linked this manager once. The second link must replace the hook, not
    // add to it, so one trigger below still makes one save.
    linked_->actions->SetActionManager(linked_->manager);
    QCOMPARE(linked_->actions->ActionManager(), linked_->manager);
    QVERIFY(bool(linked_->manager->OnExecute));
    RegisterAndShow("Ficha", FrameClassOf<SaveCancelFrame>("SaveCancelFrame"));
    linked_->Action(kAcGuardar)->trigger();
    QCOMPARE(SaveCancelFrame::saves, 1);
  }

  void unlinkingClearsTheHook() {
    linked_->actions->SetActionManager(nullptr);
    QVERIFY(!linked_->manager->OnExecute);
    QVERIFY(linked_->actions->ActionManager() == nullptr);
    QCOMPARE(MessageOf([this] { linked_->actions->ActionCount(); }), kNoManager);
  }

  void executeWithoutActiveModuleIsNotHandled() {
    bool handled = false;
    // With no frame shown the route leaves handled as it was, which tells the manager to fall back
    // on the action's own handler.
    linked_->actions->ActionManagerExecute(linked_->Action(kAcAlta), handled);
    QVERIFY(!handled);
    // Through the manager: the action's own handler runs instead.
    int own = 0;
    QAction* action = linked_->Action(kAcAlta);
    linked_->manager->SetOwnHandler(action, [&](QAction* sender) {
      // A failed comparison returns from the lambda only, before the counter moves, so the final
      // check on own fails too.
      QCOMPARE(sender, action);
      ++own;
    });
    // Qt ignores trigger on a disabled action, and the stock actions start disabled.
    action->setEnabled(true);
    action->trigger();
    QCOMPARE(own, 1);
  }

  void executeRoutesToTheActiveFrame() {
    RegisterAndShow("Ficha", FrameClassOf<SaveCancelFrame>("SaveCancelFrame"));
    int own = 0;
    QAction* save = linked_->Action(kAcGuardar);
    linked_->manager->SetOwnHandler(save, [&](QAction*) { ++own; });
    save->trigger();
    QCOMPARE(SaveCancelFrame::saves, 1);
    QCOMPARE(own, 0);  // handled by the frame
    // A disabled action does nothing, neither the frame nor its own handler.
    QAction* cancel = linked_->Action(kAcCancelar);
    linked_->manager->SetOwnHandler(cancel, [&](QAction*) { ++own; });
    QVERIFY(!cancel->isEnabled());
    // Calls the manager directly because trigger would stop at Qt's own enabled check and never
    // reach the manager's.
    linked_->manager->Execute(cancel);
    QCOMPARE(own, 0);
  }

  void executeErrorGoesToTheErrorDisplay() {
    ScriptedDialogs dialogs;
    RegisterAndShow("Ficha", FrameClassOf<SaveCancelFrame>("SaveCancelFrame"));
    SaveCancelFrame::failSave = true;
    linked_->Action(kAcGuardar)->trigger();  // must not throw out of Qt's signal
    QCOMPARE(dialogs.messages.size(), 1);
    // The exception text has no final full stop; the display adds one, so "Valor no válido" is
    // shown as "Valor no válido."
    QCOMPARE(dialogs.messages[0].text, QString::fromUtf8("Valor no válido."));
    QCOMPARE(dialogs.messages[0].icon, DialogIcon::Error);
  }

  void moduleBindingNothingHidesAndDisablesAll() {
    // Actions start disabled, so they are enabled first; otherwise the check below would pass even
    // if showing the module disabled nothing.
    for (int i = 0; i < 9; ++i) linked_->Action(i)->setEnabled(true);
    RegisterAndShow("Help", FrameClassOf<NothingBound>("NothingBound"));
    for (int i = 0; i < 9; ++i) {
      QVERIFY(!linked_->Action(i)->isVisible());
      QVERIFY(!linked_->Action(i)->isEnabled());
    }
  }

  void moduleBindingSaveAndCancelShowsOnlyThose() {
    // Showing this module first hides all nine actions, so the next one has to make its two
    // visible again as well as leave the others hidden.
    RegisterAndShow("Help", FrameClassOf<NothingBound>("NothingBound"));
    RegisterAndShow("Ficha", FrameClassOf<SaveCancelFrame>("SaveCancelFrame"));
    for (int i = 0; i < 9; ++i)
      QCOMPARE(linked_->Action(i)->isVisible(), i == kAcGuardar || i == kAcCancelar);
    QVERIFY(linked_->Action(kAcGuardar)->isEnabled());
    QVERIFY(!linked_->Action(kAcCancelar)->isEnabled());
  }

  void upperAscii_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("upper");
    // Only the letters a to z change; dots, hyphens and digits stay, and so do accented letters,
    // as the next rows show.
    QTest::newRow("plain") << "juan.perez-2"
                           << "JUAN.PEREZ-2";
    QTest::newRow("accented") << QString::fromUtf8("josé") << QString::fromUtf8("JOSé");
    QTest::newRow("eñe") << QString::fromUtf8("peña") << QString::fromUtf8("PEñA");
    // The opening brace comes right after z in ASCII, so a range test one too wide would turn it
    // into a square bracket.
    QTest::newRow("brackets stay") << "{a}"
                                   << "{A}";
    QTest::newRow("empty") << ""
                           << "";
  }
  void upperAscii() {
    QFETCH(QString, text);
    QFETCH(QString, upper);
    QCOMPARE(TdmAppActions::UpperAscii(text), upper);
  }

  void nameLengthLimits_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("kept");
    // A name at the limit is kept whole, and one character more gives an empty string, not a
    // shortened name: 20 letters stay 20, while 21 become none.
    QTest::newRow("user 20") << 20 << int(TdmAppActions::kMaxUserNameLength) << true;
    QTest::newRow("user 21") << 21 << int(TdmAppActions::kMaxUserNameLength) << false;
    QTest::newRow("computer 15") << 15 << int(TdmAppActions::kMaxComputerNameLength) << true;
    QTest::newRow("computer 16") << 16 << int(TdmAppActions::kMaxComputerNameLength) << false;
    QTest::newRow("empty") << 0 << int(TdmAppActions::kMaxUserNameLength) << true;
  }
  void nameLengthLimits() {
    QFETCH(int, length);
    QFETCH(int, limit);
    QFETCH(bool, kept);
    const QString name(length, QLatin1Char('u'));
    QCOMPARE(TdmAppActions::NameWithinLimit(name, limit), kept ? name : QString());
  }

  void namesComeFromTheSystemUpperCased() {
    // The expectations come from the system and from QByteArray's own ASCII upper-casing,
    // never from the code under test.
    passwd* entry = getpwuid(geteuid());
    QVERIFY(entry);
    const QByteArray user(entry->pw_name);
    QCOMPARE(TdmAppActions::ReadUserName(),
             user.size() <= 20 ? QString::fromLocal8Bit(user) : QString());
    // The buffer starts zeroed and its last byte is held back, so the name is terminated even if
    // the system cuts it at 255 bytes.
    char host[256] = {};
    QCOMPARE(gethostname(host, sizeof host - 1), 0);
    const QByteArray machine(host);
    QCOMPARE(TdmAppActions::ReadComputerName(),
             machine.size() <= 15 ? QString::fromLocal8Bit(machine) : QString());
    // The read functions return the name as the system spells it; the module's properties hold the
    // upper-cased form, under the same length limits.
    QCOMPARE(linked_->actions->UserName(),
             user.size() <= 20 ? QString::fromLocal8Bit(user.toUpper()) : QString());
    QCOMPARE(linked_->actions->ComputerName(),
             machine.size() <= 15 ? QString::fromLocal8Bit(machine.toUpper()) : QString());
  }

  void appActionsIsCreatedWhenMissing() {
    // Clears the global so that the next AppActions call has to create a module, which it gives to
    // the application object as parent. A second call must return that same one.
    SetAppActionsInstance(nullptr);
    TdmAppActions* made = AppActions();
    QVERIFY(made);
    QCOMPARE(made->parent(), QCoreApplication::instance());
    QCOMPARE(AppActions(), made);
    delete made;  // its destructor forgets the global
    // Puts the fixture's module back, so that teardown runs with the usual instance in place.
    SetAppActionsInstance(linked_->actions);
  }

  void destroyedActionsModuleLeavesNoHookBehind() {
    auto* actions = new TdmAppActions();
    // Takes over the hook from the fixture's module, so the manager now calls into the object
    // deleted on the next line. Its destructor must clear the hook, or the trigger below would
    // reach freed memory.
    actions->SetActionManager(linked_->manager);
    delete actions;
    QVERIFY(!linked_->manager->OnExecute);
    QAction* action = linked_->Action(kAcAlta);
    action->setEnabled(true);
    action->trigger();  // nothing left to call into
  }
};

// Unlike a guiless main, this one creates a full application object, which the widgets and pixmaps
// here need.
QTEST_MAIN(TestActions)
#include "tst_Actions.moc"
