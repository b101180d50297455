// The main window with the stock modules over a real database, driven by clicks and keys: the
// category button that is highlighted, where the focus lands after a switch, Enter on a
// focused button and the access key of a disabled action.

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/SettingsLocation.h"
#include "app/main.h"
#include "framework/Modules.h"
#include "framework/dmActions.h"
#include "modules/uBiolife.h"
#include "modules/uEditEmpleado.h"
#include "modules/uEmpleados.h"
#include "tests/app/ShellWithStockModules.h"
#include "tests/modules/BrowserFixture.h"
#include "tests/support/db/ReadOnlyFile.h"
#include "toolkit/ui/CategoryButtons.h"
#include "toolkit/ui/WorkerCallRunner.h"

namespace {

TfrmCustomModule* FrameOf(const QString& name) {
  return ModuleInfoManager().FindModule(name)->Frame();
}

}  // namespace

class ShellWithModulesTest : public QObject, protected ShellWithStockModules {
  Q_OBJECT
 private slots:
  void initTestCase() { QGuiApplication::setApplicationDisplayName(QStringLiteral("Corvandel")); }

  void init() { QVERIFY(OpenShell()); }

  void cleanup() { CloseShell(); }

  void highlightFollowsTheShownModule() {
    CategoryButtons* buttons = window_->ctaBtns;
    QCOMPARE(buttons->SelectedCaption(), QStringLiteral("Help"));

    QTest::mouseClick(Button("Employee"), Qt::LeftButton);
    QCOMPARE(buttons->SelectedCaption(), QStringLiteral("Employee"));
    MenuEntry("Tablas", "Biolife")->trigger();
    QCOMPARE(ActiveName(), QStringLiteral("Biolife"));
    QCOMPARE(buttons->SelectedCaption(), QStringLiteral("Biolife"));
    QTest::mouseClick(Button("Employee"), Qt::LeftButton);

    // A module's own request: the record module has no button, so none is highlighted.
    AppActions()->ActionByIndex(kAcModificar)->trigger();
    QCOMPARE(ActiveName(), QStringLiteral("Ficha_empleado"));
    QCOMPARE(buttons->SelectedCaption(), QString());

    // A refused switch: the clicked button does not stay highlighted.
    auto* record = qobject_cast<TwndFichaEmpleados*>(FrameOf("Ficha_empleado"));
    TypeInto(record->fieldSALARY, "xyz");
    QTest::mouseClick(Button("Biolife"), Qt::LeftButton);
    QVERIFY2(fixture_->Errors().size() == 1, qPrintable(fixture_->Errors().join("|")));
    QCOMPARE(ActiveName(), QStringLiteral("Ficha_empleado"));
    QCOMPARE(buttons->SelectedCaption(), QString());
    QVERIFY(!Button("Biolife")->isChecked());

    // Back through Cancelar, the module's request again.
    AppActions()->ActionByIndex(kAcCancelar)->trigger();
    QCOMPARE(ActiveName(), QStringLiteral("Employee"));
    QCOMPARE(buttons->SelectedCaption(), QStringLiteral("Employee"));
  }

  void focusLandsInTheModule_data() {
    // The switch's database calls come back before any event loop turns, or each waits in one
    // (a busy server): the window's activation and the focus must not depend on which.
    QTest::addColumn<bool>("callsWaitInEventLoop");
    QTest::newRow("calls back at once") << false;
    QTest::newRow("calls waiting in the event loop") << true;
  }

  void focusLandsInTheModule() {
    QFETCH(bool, callsWaitInEventLoop);
    WorkerCallRunner::SetAlwaysWaitInEventLoop(callsWaitInEventLoop);
    const auto restore = qScopeGuard([] { WorkerCallRunner::SetAlwaysWaitInEventLoop(false); });
    // From the menu, by keyboard.
    QMenu* tablas = TopMenu("Tablas");
    QTest::keyClick(window_.get(), MnemonicKey(tablas->title()), Qt::AltModifier);
    QTRY_VERIFY(tablas->isVisible());
    // A menu opened by keyboard starts on its first entry, "Employee".
    QTest::keyClick(tablas, Qt::Key_Return);
    QTRY_VERIFY(!tablas->isVisible());
    auto* browser = qobject_cast<TwndEmpleados*>(FrameOf("Employee"));
    QVERIFY(browser);
    QCOMPARE(ActiveName(), QStringLiteral("Employee"));
    // The menu closed, the main window is the active one again, with the focus in the module.
    QTRY_COMPARE(QApplication::activeWindow(), window_.get());
    QTRY_COMPARE(QApplication::focusWidget(), browser->rejillaEmpleados);
    PressOnFocus(Qt::Key_Down);
    QCOMPARE(browser->dsGeneral()->DataSet()->RecNo(), 1);

    // The record module and back, by the actions' access keys.
    PressOnFocus(Qt::Key_M, Qt::AltModifier);
    QCOMPARE(ActiveName(), QStringLiteral("Ficha_empleado"));
    auto* record = qobject_cast<TwndFichaEmpleados*>(FrameOf("Ficha_empleado"));
    QTRY_COMPARE(QApplication::focusWidget(), record->fieldEMPNO);
    PressOnFocus(Qt::Key_C, Qt::AltModifier);
    QCOMPARE(ActiveName(), QStringLiteral("Employee"));
    QTRY_COMPARE(QApplication::focusWidget(), browser->rejillaEmpleados);

    // A browser left on its record page comes back to its key edit.
    QTabBar* tabs = browser->pgcEmpleados->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(TTableBrowser::kRecordPage).center());
    QCOMPARE(browser->pgcEmpleados->currentIndex(), TTableBrowser::kRecordPage);
    QTest::mouseClick(Button("Biolife"), Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(),
                 static_cast<TTableBrowser*>(FrameOf("Biolife"))->Grid());
    QTest::mouseClick(Button("Employee"), Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), browser->fieldEMPNO);
    QVERIFY(fixture_->Errors().isEmpty());
  }

  void keysRightAfterASwitchActOnTheModuleShown() {
    // Añadir, a row typed, Guardar and Volver, again and again, each key sent the moment the
    // one before it is handled: every key acts on the module shown after the key before it.
    QTest::mouseClick(Button("Employee"), Qt::LeftButton);
    const int before = fixture_->Count("select count(*) from EMPLOYEE");
    constexpr int kCycles = 6;
    for (int i = 0; i < kCycles; ++i) {
      PressOnFocus(Qt::Key_A, Qt::AltModifier);
      QTest::keyClicks(QApplication::focusWidget(), QString::number(9000 + i));
      PressOnFocus(Qt::Key_Return);
      QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Rapido"));
      PressOnFocus(Qt::Key_G, Qt::AltModifier);
      PressOnFocus(Qt::Key_V, Qt::AltModifier);
    }
    QVERIFY2(fixture_->Errors().isEmpty(), qPrintable(fixture_->Errors().join("|")));
    QCOMPARE(ActiveName(), QStringLiteral("Employee"));
    QCOMPARE(fixture_->Count("select count(*) from EMPLOYEE"), before + kCycles);
    QCOMPARE(fixture_->Count("select count(*) from EMPLOYEE where EMPNO between 9000 and 9005 "
                             "and FIRSTNAME = 'Rapido'"),
             kCycles);
    for (QAction* top : window_->MenuPrincipal->actions()) QVERIFY(!top->menu()->isVisible());
    // The browser on its record page: Volver there turns to the grid at once as well.
    TwndEmpleados* browser = ShowEmployeeRecordPage();
    QTest::mouseClick(browser->fieldLASTNAME, Qt::LeftButton);
    PressOnFocus(Qt::Key_V, Qt::AltModifier);
    QCOMPARE(browser->pgcEmpleados->currentIndex(), TTableBrowser::kGridPage);
  }

  void readOnlyFileKeepsTheModuleShown() {
    // Nothing holds the file open when the first browser connects: the engine meets the file
    // read-only then, the browser cannot be made and the welcome page stays on the screen.
    fixture_->db().database().Close();
    auto readOnly = std::make_unique<ReadOnlyFile>(fixture_->db().path());
    QVERIFY(readOnly->Applied());
    QTest::mouseClick(Button("Employee"), Qt::LeftButton);
    QCOMPARE(fixture_->Errors().size(), 1);
    QVERIFY2(fixture_->Errors().first().contains("solo lectura"),
             qPrintable(fixture_->Errors().first()));
    QCOMPARE(ActiveName(), QStringLiteral("Help"));
    QVERIFY(FrameOf("Help")->isVisible());
    QCOMPARE(window_->ctaBtns->SelectedCaption(), QStringLiteral("Help"));
    // Writable again: the same click opens the browser.
    readOnly.reset();
    QTest::mouseClick(Button("Employee"), Qt::LeftButton);
    QCOMPARE(ActiveName(), QStringLiteral("Employee"));
    QVERIFY(FrameOf("Employee")->isVisible());
    QCOMPARE(fixture_->Errors().size(), 1);
  }

  void enterPressesAFocusedButton() {
    TwndEmpleados* browser = ShowEmployeeRecordPage();
    QTest::mouseClick(browser->fieldSALARY, Qt::LeftButton);
    PressOnFocus(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), browser->btnVolver);
    PressOnFocus(Qt::Key_Return);
    QCOMPARE(browser->pgcEmpleados->currentIndex(), TTableBrowser::kGridPage);
  }

  void disabledActionAccessKeyDoesNothing() {
    TwndEmpleados* browser = ShowEmployeeRecordPage();
    QTest::mouseClick(browser->fieldLASTNAME, Qt::LeftButton);
    QAction* cancelar = AppActions()->ActionByIndex(kAcCancelar);
    QVERIFY(cancelar->isVisible() && !cancelar->isEnabled());

    PressOnFocus(Qt::Key_C, Qt::AltModifier);
    QCOMPARE(browser->fieldLASTNAME->text(), QStringLiteral("Arrieta"));
    QCOMPARE(browser->dsGeneral()->State(), DatasetState::Browse);

    // Once the record is being edited the same key cancels the edit.
    QTest::keyClick(browser->fieldLASTNAME, Qt::Key_X);
    QVERIFY(cancelar->isEnabled());
    PressOnFocus(Qt::Key_C, Qt::AltModifier);
    QCOMPARE(browser->dsGeneral()->State(), DatasetState::Browse);
    QCOMPARE(browser->fieldLASTNAME->text(), QStringLiteral("Arrieta"));
    QVERIFY(fixture_->Errors().isEmpty());
  }

 private:
  QAbstractButton* Button(const QString& caption) const {
    const CategoryButtons* buttons = window_->ctaBtns;
    for (int group = 0; group < buttons->CategoryCount(); ++group)
      for (int i = 0; i < buttons->ButtonCount(group); ++i)
        if (buttons->ButtonCaption(group, i) == caption) return buttons->Button(group, i);
    return nullptr;
  }

  QMenu* TopMenu(const QString& category) const {
    for (QAction* top : window_->MenuPrincipal->actions())
      if (QString(top->text()).remove('&') == category) return top->menu();
    return nullptr;
  }

  QAction* MenuEntry(const QString& category, const QString& module) const {
    for (QAction* entry : TopMenu(category)->actions())
      if (QString(entry->text()).remove('&') == module) return entry;
    return nullptr;
  }

  static Qt::Key MnemonicKey(const QString& caption) {
    return Qt::Key(QKeySequence::mnemonic(caption)[0].key());
  }

  TwndEmpleados* ShowEmployeeRecordPage() {
    QTest::mouseClick(Button("Employee"), Qt::LeftButton);
    auto* browser = qobject_cast<TwndEmpleados*>(FrameOf("Employee"));
    QTabBar* tabs = browser->pgcEmpleados->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(TTableBrowser::kRecordPage).center());
    return browser;
  }
};

QTEST_MAIN(ShellWithModulesTest)
#include "tst_ShellWithModules.moc"
