// The main window over a registry of test modules: navigation built from the registry, switches
// and their failures, captions, the settings it reads and writes, and the access keys.

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "app/ActionBar.h"
#include "app/DesignFonts.h"
#include "app/SettingsLocation.h"
#include "app/main.h"
#include "framework/ActionManager.h"
#include "framework/MainWindowAccess.h"
#include "framework/Modules.h"
#include "framework/dmActions.h"
#include "tests/app/TestModules.h"
#include "tests/support/ScriptedDialogs.h"
#include "toolkit/ui/CategoryButtons.h"

namespace {

// Drives a real TfrmMain with Qt Test and checks what it shows and what it stores. A test usually
// fills the global module registry or the settings file first and then calls MakeWindow, because
// the window reads both while it is constructed. After that it clicks, types or closes as a user
// would and compares captions, menus, the active module, the recorded messages or the bytes of the
// settings file. The registry, the settings path and the static members of TestFrame are shared by
// the whole process, so init and cleanup between them reset these around each test function and
// data row.
const QString kVersionPart = QStringLiteral(" (2007.5.2.23)");
// The blank between prefix and version belongs to kVersionPart, so a full title reads "VANTARO
// 2007 - (2007.5.2.23) - Alpha". A prefix from the settings file replaces only this first part.
const QString kStockPrefix = QStringLiteral("VANTARO 2007 -");

QStringList MenuTitles(const QMenuBar* bar) {
  QStringList titles;
  for (const QAction* action : bar->actions()) titles << action->text();
  return titles;
}

QStringList EntryTexts(const QMenu* menu) {
  QStringList texts;
  for (const QAction* action : menu->actions())
    texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  return texts;
}

// Compares the raw text, ampersand included, and returns the first match: "&Archivo" and
// "A&rchivo" are two different menus here. The result is null when no title matches, while
// EntryTexts needs a real menu.
QMenu* TopMenu(const QMenuBar* bar, const QString& title) {
  for (const QAction* action : bar->actions())
    if (action->text() == title) return action->menu();
  return nullptr;
}

QStringList ButtonCaptions(const CategoryButtons* buttons, int group) {
  QStringList captions;
  for (int i = 0; i < buttons->ButtonCount(group); ++i)
    captions << buttons->ButtonCaption(group, i);
  return captions;
}

// A right click as the window system delivers it: the press, then the context menu request.
void RightClick(QWidget* widget, const QPoint& at) {
  QTest::mousePress(widget, Qt::RightButton, {}, at);
  // sendEvent delivers the request synchronously and does not take ownership, so the event can
  // live on the stack.
  QContextMenuEvent request(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
  QApplication::sendEvent(widget, &request);
  QTest::mouseRelease(widget, Qt::RightButton, {}, at);
}

// A file that cannot be opened gives an empty array, so a missing file and an empty one look the
// same to the caller.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // QVERIFY leaves the enclosing function with a plain return, which is why this helper returns
  // void. The destructor of QFile flushes and closes the file before the window reads it.
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A null category registers the module without one; any other text is looked up in the registry,
// so the category has to be added before. Call this before MakeWindow, since the navigation is
// built in the constructor of the window.
template <class Frame>
void Register(const QString& name, const QString& category, int image = 2) {
  TModuleInfoManager& registry = ModuleInfoManager();
  registry.RegisterModule(name, FrameClassOf<Frame>("TestFrame"),
                          category.isNull() ? nullptr : registry.FindCategory(category), image);
}

// Tablas: Alpha, Beta, "A&B", Roto (fails); Archivo: Gamma; Vacía: nothing; Oculto: no category.
void RegisterStandardSet() {
  // The order matters to the tests: Alpha is registered first and so becomes the active module at
  // start, and the button indexes follow from it. The mixed spellings "TABLAS" and "tablas" must
  // land in the same category, because the lookup ignores case.
  TModuleInfoManager& registry = ModuleInfoManager();
  registry.AddCategory(QStringLiteral("Tablas"), 0);
  registry.AddCategory(QStringLiteral("Archivo"), 0);
  registry.AddCategory(QStringLiteral("Vacía"), 0);
  Register<TestFrame>("Alpha", "TABLAS");
  Register<TestFrame>("Beta", "tablas");
  Register<TestFrame>("Gamma", "Archivo", 1);
  Register<TestFrame>("A&B", "Tablas");
  Register<FailingFrame>("Roto", "Tablas");
  Register<TestFrame>("Oculto", QString());
}

}  // namespace

// Qt Test runs the private slots as tests, with init before and cleanup after each function or
// data row. A slot whose name ends in _data supplies the rows for the slot of the same name
// without that ending.
class TestMainWindow : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // failedSwitchKeepsCaption expects this same text as the caption of the error message.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Corvandel"));
    UseMetricCompatibleFonts();  // as the program does
  }

  // Starts from an empty registry, cleared counters and a settings path inside a fresh temporary
  // folder where no file exists yet. Tests that need a settings file write it themselves before
  // they build the window.
  void init() {
    FreeModuleInfoManager();
    TestFrame::pendingChanges = false;
    TestFrame::altaRuns = 0;
    // The new folder is created before the assignment destroys the old one, so the two paths
    // differ. Destroying a QTemporaryDir also removes its folder with whatever a test left in it.
    dir_ = std::make_unique<QTemporaryDir>();
    settingsPath_ = dir_->filePath(QStringLiteral("corvandel.INI"));
    SetMainSettingsPath(settingsPath_);
    dialogs_ = std::make_unique<ScriptedDialogs>();
  }

  void cleanup() {
    // As at program end: the registry (and its frames) before the window.
    FreeModuleInfoManager();
    window_.reset();
    // The scripted dialogs go after the window, so they are still in place while it is being
    // destroyed.
    dialogs_.reset();
    SetMainSettingsPath(QString());
  }

  void navigationFollowsTheRegistry() {
    RegisterStandardSet();
    MakeWindow();
    const CategoryButtons* buttons = window_->ctaBtns;
    QCOMPARE(buttons->CategoryCount(), 3);
    QCOMPARE(buttons->CategoryCaption(0), QStringLiteral("Tablas"));
    QCOMPARE(buttons->CategoryCaption(1), QStringLiteral("Archivo"));
    QCOMPARE(buttons->CategoryCaption(2), QStringLiteral("Vacía"));
    // Buttons in reverse order of registration, menu entries in registration order.
    QCOMPARE(ButtonCaptions(buttons, 0), QStringList({"Roto", "A&B", "Beta", "Alpha"}));
    QCOMPARE(ButtonCaptions(buttons, 1), QStringList({"Gamma"}));
    QCOMPARE(ButtonCaptions(buttons, 2), QStringList());

    const QMenuBar* bar = window_->MenuPrincipal;
    // The fixed "&Archivo" menu comes first and already uses the letter A, so the category of the
    // same name carries its mark on the r. Without the marks both titles read "Archivo".
    QCOMPARE(MenuTitles(bar), QStringList({"&Archivo", "&Tablas", "A&rchivo", "&Vacía"}));
    // Plain names get a mark on their first letter, while "A&B" already has an ampersand and stays
    // as registered.
    QCOMPARE(EntryTexts(TopMenu(bar, "&Tablas")), QStringList({"&Alpha", "&Beta", "A&B", "&Roto"}));
    // The category "Archivo" has its own empty entry; its modules go under the first match.
    QCOMPARE(EntryTexts(window_->Archivo1), QStringList({"-", "&Salir", "&Gamma"}));
    QCOMPARE(EntryTexts(TopMenu(bar, "A&rchivo")), QStringList());
    QCOMPARE(EntryTexts(TopMenu(bar, "&Vacía")), QStringList());

    QCOMPARE(window_->windowTitle(), kStockPrefix + kVersionPart + " - Alpha");

    // A click on a group's caption folds it and a second one unfolds it.
    QTest::mouseClick(buttons->CategoryHeader(0), Qt::LeftButton);
    QVERIFY(buttons->IsCollapsed(0));
    // The window is not shown in this test, so isVisible would be false for every child.
    // isVisibleTo asks whether the button would appear if the window did.
    QVERIFY(!buttons->Button(0, 0)->isVisibleTo(window_.get()));
    QTest::mouseClick(buttons->CategoryHeader(0), Qt::LeftButton);
    QVERIFY(buttons->Button(0, 0)->isVisibleTo(window_.get()));
  }

  void defaultCategoryAndUncategorisedFirstModule() {
    // The first registration without any category makes the registry add "Default".
    Register<TestFrame>("Inicio", QString());
    ModuleInfoManager().AddCategory(QStringLiteral("Home"), 0);
    Register<TestFrame>("Help", "Home", 1);
    // The registry holds two categories now, "Default" at index 0 and "Home" after it, but the
    // window shows only "Home". The module without a category is still the active one, as it was
    // registered first.
    QCOMPARE(ModuleInfoManager().Categories(0)->Name, QStringLiteral("Default"));
    MakeWindow();
    QCOMPARE(window_->ctaBtns->CategoryCount(), 1);
    QCOMPARE(window_->ctaBtns->CategoryCaption(0), QStringLiteral("Home"));
    QCOMPARE(MenuTitles(window_->MenuPrincipal), QStringList({"&Archivo", "&Home"}));
    QCOMPARE(ModuleInfoManager().ActiveModule()->Name, QStringLiteral("Inicio"));
    QCOMPARE(window_->windowTitle(), kStockPrefix + kVersionPart + " - Inicio");
  }

  void withoutModules() {
    MakeWindow();
    // With no active module the title ends after the version, without a trailing " - ".
    QCOMPARE(window_->windowTitle(), kStockPrefix + kVersionPart);
    QVERIFY(window_->Timer1->isActive());
    QCOMPARE(window_->Timer1->interval(), 1000);
    QCOMPARE(window_->BarraEstadoPanels[0]->text(), AppActions()->UserName());
    QCOMPARE(window_->BarraEstadoPanels[1]->text(), AppActions()->ComputerName());
    static const QRegularExpression clock(
        QStringLiteral("^\\d\\d-\\d\\d-\\d{4}  \\d\\d:\\d\\d:\\d\\d$"));
    // No event loop has run since the window was built, so the clock panel must be filled by the
    // constructor and not by the first tick of the timer.
    QVERIFY(clock.match(window_->BarraEstadoPanels[2]->text()).hasMatch());
    // A fixed time with single-digit parts shows the padding: 2 May 2007 at 9:05:07 becomes
    // "02-05-2007", two blanks, "09:05:07".
    QCOMPARE(ClockText(QDateTime(QDate(2007, 5, 2), QTime(9, 5, 7))),
             QStringLiteral("02-05-2007  09:05:07"));
  }

  void switchesFromButtonsAndMenus() {
    RegisterStandardSet();
    MakeWindow();
    // Buttons run in reverse order of registration: 0 is Roto, 1 is A&B, 2 is Beta and 3 is Alpha.
    QTest::mouseClick(window_->ctaBtns->Button(0, 2), Qt::LeftButton);  // Beta
    QCOMPARE(ModuleInfoManager().ActiveModule()->Name, QStringLiteral("Beta"));
    QCOMPARE(window_->windowTitle(), kStockPrefix + kVersionPart + " - Beta");
    // isHidden reads the frame's own state. isVisible would not do here, because it is also false
    // for a shown child of a window that is not on the screen.
    QVERIFY(!ModuleInfoManager().FindModule("Beta")->Frame()->isHidden());
    QVERIFY(ModuleInfoManager().FindModule("Alpha")->Frame()->isHidden());

    TopMenu(window_->MenuPrincipal, "&Archivo")->actions().last()->trigger();  // "&Gamma"
    QCOMPARE(window_->windowTitle(), kStockPrefix + kVersionPart + " - Gamma");
    QCOMPARE(window_->ctaBtns->SelectedCaption(), QStringLiteral("Gamma"));

    // A switch a module asks for leaves the caption naming the last choice from the window.
    frmMainAccess().OpenModule(QStringLiteral("oculto"));
    QCOMPARE(ModuleInfoManager().ActiveModule()->Name, QStringLiteral("Oculto"));
    QCOMPARE(window_->ctaBtns->SelectedCaption(), QString());  // it has no button
    QCOMPARE(window_->windowTitle(), kStockPrefix + kVersionPart + " - Gamma");
    frmMainAccess().OpenModuleWithParams(QStringLiteral("Beta"), {1, "x"});
    QVERIFY(ModuleInfoManager().FindModule("Beta")->Frame()->HasParams());
    // Repainting must not be left switched off after a series of switches, or the window would
    // stay frozen on the screen.
    QVERIFY(window_->updatesEnabled());
    QVERIFY(dialogs_->messages.isEmpty());
  }

  void failedSwitchKeepsCaption_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("highlighted");  // the module really shown afterwards
    // Buttons of "Tablas" from the top: Roto, A&B, Beta, Alpha.
    QTest::newRow("name with ampersand") << 1 << false << "El Modulo con nombre \"AB\" no existe."
                                         << "Alpha";
    QTest::newRow("pending changes") << 2 << true
                                     << "Error: Existen cambios pendientes. Debe grabarlos o "
                                        "descartarlos."
                                     << "Alpha";
    // Button 3 is Alpha, the module already open. Pending changes refuse the switch even when it
    // would lead back to the same module.
    QTest::newRow("pending changes, same module") << 3 << true
                                                  << "Error: Existen cambios pendientes. Debe "
                                                     "grabarlos o descartarlos."
                                                  << "Alpha";
    // Alpha stays on the screen: the working area never goes blank.
    QTest::newRow("frame fails") << 0 << false << "No se pudo abrir."
                                 << "Alpha";
  }

  void failedSwitchKeepsCaption() {
    QFETCH(int, button);
    QFETCH(bool, pending);
    QFETCH(QString, message);
    QFETCH(QString, highlighted);
    RegisterStandardSet();
    MakeWindow();
    const QString caption = window_->windowTitle();
    // Set after MakeWindow, so that opening the first module is not refused and Alpha is active
    // before the click.
    TestFrame::pendingChanges = pending;
    QTest::mouseClick(window_->ctaBtns->Button(0, button), Qt::LeftButton);
    // The count is checked first: a failed QCOMPARE returns from the test, so the index 0 below is
    // used only when a message exists.
    QCOMPARE(dialogs_->messages.size(), 1);
    QCOMPARE(dialogs_->messages[0].text, message);
    QCOMPARE(dialogs_->messages[0].caption, QStringLiteral("Corvandel"));
    QCOMPARE(dialogs_->messages[0].icon, DialogIcon::Error);
    QCOMPARE(window_->windowTitle(), caption);
    QCOMPARE(ModuleInfoManager().ActiveModule()->Name, QStringLiteral("Alpha"));
    QCOMPARE(window_->ctaBtns->SelectedCaption(), highlighted);
    QVERIFY(!ModuleInfoManager().FindModule("Alpha")->Frame()->isHidden());
    QVERIFY(window_->updatesEnabled());
  }

  void blankMenuCaptionAsksForEmptyName() {
    RegisterStandardSet();
    MakeWindow();
    // This action belongs to no menu; it is handed straight to the handler. Its two blanks are
    // reduced to an empty name, which still ends in the usual message and not in a silent return.
    QAction blank(QStringLiteral("  "));
    window_->PulsarItemMenuClick(&blank);
    QCOMPARE(dialogs_->messages.size(), 1);
    QCOMPARE(dialogs_->messages[0].text, QStringLiteral("El Modulo con nombre \"\" no existe."));
  }

  void removeFirstAmpersand_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("expected");
    // Two rules meet in these rows. A caption made only of blanks or control characters becomes
    // empty, while blanks around real text are kept: " &x " gives " x ". Only the first ampersand
    // goes, so "&&x" gives "&x".
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blanks") << "   "
                            << "";
    QTest::newRow("control characters") << "\t\r\n "
                                        << "";
    QTest::newRow("no mark") << "Help"
                             << "Help";
    QTest::newRow("leading mark") << "&Home"
                                  << "Home";
    QTest::newRow("only the first") << "A&B&C"
                                    << "AB&C";
    QTest::newRow("blanks kept") << " &x "
                                 << " x ";
    QTest::newRow("doubled") << "&&x"
                             << "&x";
    QTest::newRow("mark alone") << "&"
                                << "";
  }

  void removeFirstAmpersand() {
    QFETCH(QString, caption);
    QFETCH(QString, expected);
    QCOMPARE(RemoveFirstAmpersand(caption), expected);
  }

  void actionBar() {
    MakeWindow();
    const QList<QAction*> items = window_->BarraDeAcciones->actions();
    // Nine actions between two separators make 11 items, so action i sits at position i + 1 on the
    // bar. The context menu has no separators, and there action i sits at position i.
    QCOMPARE(items.size(), 11);
    QVERIFY(items.front()->isSeparator());
    QVERIFY(items.back()->isSeparator());
    const QList<QAction*> menu = window_->BarraDeAccionesMenu->actions();
    QCOMPARE(menu.size(), 9);
    for (int i = 0; i < 9; ++i) {
      QCOMPARE(items[i + 1], window_->ManejadorDeAcciones->ActionByIndex(i));
      QCOMPARE(menu[i], window_->ManejadorDeAcciones->ActionByIndex(i));
    }
    QCOMPARE(AppActions()->ActionManager(), window_->ManejadorDeAcciones);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QCOMPARE(window_->BarraDeAcciones->height(), 27);
    QCOMPARE(window_->BarraDeAcciones->font().family(), QStringLiteral("Tahoma"));
    QCOMPARE(window_->BarraDeAcciones->font().pointSize(), 8);
    QCOMPARE(window_->font().family(), QStringLiteral("MS Sans Serif"));
    // Our own icon, drawn from its SVG.
    QVERIFY(!window_->windowIcon().pixmap(32, 32).isNull());
  }

  // On a dark desktop the bar keeps its cream colour, so its captions stay dark on it.
  void actionBarReadableInDarkTheme() {
    const QPalette desktop = QApplication::palette();
    QPalette dark = desktop;
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base})
      dark.setColor(role, QColor(40, 40, 40));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
      dark.setColor(role, QColor(230, 230, 230));
    QApplication::setPalette(dark);
    // A failed check returns from the test early. The guard restores the palette on that path too,
    // so the dark colours do not leak into later tests.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(desktop); });
    MakeWindow();
    QAction* alta = window_->ManejadorDeAcciones->ActionByIndex(kAcAlta);
    // No module is registered here, so the test itself makes the action visible and enabled.
    alta->setVisible(true);
    alta->setEnabled(true);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QToolButton* button = window_->BarraDeAcciones->ButtonFor(alta);
    QTRY_VERIFY(button->isVisible());
    // The caption, right of the 16-pixel image.
    const QImage caption =
        button->grab().toImage().copy(QRect(24, 0, button->width() - 26, button->height()));
    // Lightness runs from 0 to 255. On the dark palette a background of 40 would count as dark and
    // letters of 230 as light, so the second check below would fail. Dark letters on cream give
    // the opposite: few dark pixels and many light ones. The values from 80 to 200 are ignored,
    // which leaves out the smoothed edges of the letters.
    int darkPixels = 0, lightPixels = 0;
    for (int y = 0; y < caption.height(); ++y) {
      for (int x = 0; x < caption.width(); ++x) {
        const int lightness = caption.pixelColor(x, y).lightness();
        darkPixels += lightness < 80;
        lightPixels += lightness > 200;
      }
    }
    QVERIFY(darkPixels > 10);           // the letters
    QVERIFY(lightPixels > darkPixels);  // on cream, not on the dark theme's grey
  }

  // Whatever the window's width, every visible action is a button on the bar or an entry of
  // the overflow list, never a clipped button.
  void actionBarOverflow_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("overflows");
    QTest::newRow("designed width") << 601 << false;
    QTest::newRow("narrow") << 300 << true;
    QTest::newRow("very narrow") << 160 << true;
  }

  void actionBarOverflow() {
    QFETCH(int, width);
    QFETCH(bool, overflows);
    MakeWindow();
    for (int i = 0; i < 9; ++i) window_->ManejadorDeAcciones->ActionByIndex(i)->setVisible(true);
    // Lifts the minimum size first, because resize would otherwise be held at that minimum and the
    // narrow rows would not get their width.
    window_->setMinimumSize(0, 0);
    window_->resize(width, window_->height());
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    ActionBar* bar = window_->BarraDeAcciones;
    QTRY_COMPARE(bar->width(), width);
    QCOMPARE(bar->height(), 27);
    QToolButton* more = bar->OverflowButton();
    QCOMPARE(more->isVisible(), overflows);

    QList<QAction*> reachable;
    for (QToolButton* button : bar->findChildren<QToolButton*>()) {
      if (!button->isVisible() || button == more) continue;
      QVERIFY2(bar->rect().contains(button->geometry()), qPrintable(button->text()));
      // A null rectangle intersects nothing, so this check matters only while the overflow button
      // is visible.
      QVERIFY(!button->geometry().intersects(more->isVisible() ? more->geometry() : QRect()));
      reachable << button->defaultAction();
    }
    if (overflows) {
      QMenu* list = more->menu();
      // Queued before the click, so that it can fire in the event loop that runs while the list is
      // open. Without it the click could wait for a user to close the list.
      QTimer::singleShot(0, list, [list] { list->close(); });
      more->click();
      const QList<QAction*> listed = list->actions();
      QVERIFY(!listed.isEmpty());
      reachable << listed;
    }
    // Nine entries that contain all nine different actions leave no room for a repeat. So each
    // action is reachable exactly once, on the bar or in the list, but not in both.
    QCOMPARE(reachable.size(), 9);
    for (int i = 0; i < 9; ++i)
      QVERIFY(reachable.contains(window_->ManejadorDeAcciones->ActionByIndex(i)));
  }

  void accessKeysRunActionsBeforeMenus() {
    ModuleInfoManager().AddCategory(QStringLiteral("Tablas"), 0);
    Register<AltaFrame>("Alpha", "Tablas");
    MakeWindow();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QAction* alta = AppActions()->ActionByIndex(kAcAlta);
    QVERIFY(alta->isVisible() && alta->isEnabled());
    QVERIFY(!AppActions()->ActionByIndex(kAcModificar)->isVisible());

    // "&Añadir" and "&Archivo" share Alt+A: the action comes first.
    QTest::keyClick(window_.get(), Qt::Key_A, Qt::AltModifier);
    QCOMPARE(TestFrame::altaRuns, 1);
    QVERIFY(!window_->Archivo1->isVisible());

    // A hidden or disabled action leaves the key to the menu.
    alta->setEnabled(false);
    QTest::keyClick(window_.get(), Qt::Key_A, Qt::AltModifier);
    QCOMPARE(TestFrame::altaRuns, 1);
    // Opening the menu may take a few turns of the event loop, so the check is retried until its
    // timeout instead of being made once.
    QTRY_VERIFY(window_->Archivo1->isVisible());
    window_->Archivo1->close();

    // Alt+M would be "&Modificar", which this module does not show.
    QTest::keyClick(window_.get(), Qt::Key_M, Qt::AltModifier);
    QCOMPARE(TestFrame::altaRuns, 1);
  }

  void contextMenuOnlyWithEntries() {
    ModuleInfoManager().AddCategory(QStringLiteral("Tablas"), 0);
    Register<TestFrame>("Nada", "Tablas");  // binds nothing, so the bar shows no action
    Register<AltaFrame>("Alpha", "Tablas");
    MakeWindow();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    ActionBar* bar = window_->BarraDeAcciones;
    QMenu* menu = window_->BarraDeAccionesMenu;
    const QPoint empty(bar->width() - 5, bar->height() / 2);

    RightClick(bar, empty);
    QVERIFY(!menu->isVisible());
    QVERIFY(!QApplication::activePopupWidget());

    // The next click is a real one, and the menu works from then on.
    QTest::mouseClick(window_->ctaBtns->Button(0, 0), Qt::LeftButton);  // Alpha
    QCOMPARE(ModuleInfoManager().ActiveModule()->Name, QStringLiteral("Alpha"));
    // Two rounds show that closing the menu with Escape leaves it able to open again.
    for (int round = 0; round < 2; ++round) {
      RightClick(bar, empty);
      QTRY_VERIFY(menu->isVisible());
      QCOMPARE(QApplication::activePopupWidget(), menu);
      QTest::keyClick(menu, Qt::Key_Escape);
      QTRY_VERIFY(!menu->isVisible());
    }
    // On the button of a disabled action too.
    QAction* alta = AppActions()->ActionByIndex(kAcAlta);
    alta->setEnabled(false);
    QWidget* button = bar->ButtonFor(alta);
    RightClick(button, button->rect().center());
    QTRY_VERIFY(menu->isVisible());
    QTest::keyClick(menu, Qt::Key_Escape);
  }

  void mainWindowAccessHooks() {
    MakeWindow();
    QVERIFY(bool(frmMainAccess().OpenModule));
    QVERIFY(bool(frmMainAccess().FocusNextControl));
    // Destroying the window must clear the hooks, since a call through them afterwards would reach
    // a window that no longer exists.
    window_.reset();
    QVERIFY(!frmMainAccess().OpenModule);
    QVERIFY(!frmMainAccess().OpenModuleWithParams);
  }

  void geometryFromSettings_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QRect>("expected");  // a null size: the designed size
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("no settings") << QByteArray() << QRect(224, 95, 0, 0) << false << kStockPrefix;
    // The rectangle takes left before top, so TOP=10 and LEFT=20 become the corner (20, 10).
    QTest::newRow("stored geometry")
        << QByteArray("[MAINSDI]\nTOP=10\nLEFT=20\nWIDTH=700\nHEIGHT=500\n")
        << QRect(20, 10, 700, 500) << false << kStockPrefix;
    // Section and key names are matched without regard to case. The width 0x320 is 3 * 256 + 2 *
    // 16 = 800, the missing left falls back to 224 alone, and top is taken as it is, even far off
    // the screen. "500px" is not a number, so the row gives a height of 0 and the height is not
    // compared.
    QTest::newRow("hex and bad values")
        << QByteArray("[mainsdi]\nwidth=0x320\nheight=500px\ntop=-5000\n")
        << QRect(224, -5000, 800, 0) << false << kStockPrefix;
    QTest::newRow("maximised")
        << QByteArray("[MAINSDI]\nTOP=10\nLEFT=20\nWIDTH=700\nHEIGHT=500\nISMAXIMIXED=1\n")
        << QRect(20, 10, 700, 500) << true << kStockPrefix;
    // Only the value 1 turns the flag on in these rows; 2 and "yes" both leave the window in its
    // normal state.
    QTest::newRow("flag 2") << QByteArray("[MAINSDI]\nISMAXIMIXED=2\n") << QRect(224, 95, 0, 0)
                            << false << kStockPrefix;
    QTest::newRow("flag yes") << QByteArray("[MAINSDI]\nISMAXIMIXED=yes\n") << QRect(224, 95, 0, 0)
                              << false << kStockPrefix;
    // The quotes are dropped but the blanks inside them stay. In the next row the key is present
    // with no value, which gives an empty prefix and not the stock one.
    QTest::newRow("own prefix") << QByteArray("[APLICACION]\nCAPTION=\"  Mi empresa -  \"\n")
                                << QRect(224, 95, 0, 0) << false << "  Mi empresa -  ";
    QTest::newRow("empty prefix") << QByteArray("[APLICACION]\nCAPTION=\n") << QRect(224, 95, 0, 0)
                                  << false << "";
  }

  void geometryFromSettings() {
    QFETCH(QByteArray, content);
    QFETCH(QRect, expected);
    QFETCH(bool, maximised);
    QFETCH(QString, prefix);
    if (!content.isEmpty()) WriteAll(settingsPath_, content);
    MakeWindow();
    QCOMPARE(window_->isMaximized(), maximised);
    // Once maximised the platform owns the geometry; the stored one is checked elsewhere.
    const QRect outer = maximised ? window_->normalGeometry() : window_->frameGeometry();
    QCOMPARE(outer.topLeft(), expected.topLeft());
    // A width of 0 in the row stands for the designed 601 pixels.
    QCOMPARE(outer.width(), expected.width() ? expected.width() : 601);
    if (expected.height()) QCOMPARE(outer.height(), expected.height());
    QCOMPARE(window_->CaptionPrefix, prefix);
    QCOMPARE(window_->windowTitle(), prefix + kVersionPart);
    // Building the window only reads the settings: it must neither add keys nor reformat what is
    // there.
    QVERIFY(!QFile::exists(settingsPath_) || ReadAll(settingsPath_) == content);
  }

  void firstCloseWritesGeometry() {
    MakeWindow();
    window_->show();
    window_->setGeometry(30, 40, 640, 480);
    QVERIFY(window_->close());
    // The file holds the outer rectangle, frame included, while setGeometry above sets the inner
    // one. The expected numbers are therefore read back from the window and not taken from 30, 40,
    // 640 and 480.
    const QRect outer = window_->frameGeometry();
    QCOMPARE(ReadAll(settingsPath_), QStringLiteral("[MAINSDI]\nISMAXIMIXED=0\nTOP=%1\nLEFT=%2\n"
                                                    "WIDTH=%3\nHEIGHT=%4\n")
                                         .arg(outer.top())
                                         .arg(outer.left())
                                         .arg(outer.width())
                                         .arg(outer.height())
                                         .toUtf8());
    // The next window comes up where this one was.
    window_.reset();
    MakeWindow();
    QCOMPARE(window_->frameGeometry(), outer);
  }

  void maximisedCloseKeepsNormalGeometry() {
    // The comment line and the odd sizes are there to be preserved. Only the flag may change when
    // a maximised window closes, so the old normal geometry survives for the day the window is
    // restored.
    const QByteArray before =
        "; by hand\n[MAINSDI]\nISMAXIMIXED=0\nTOP=1\nLEFT=2\nWIDTH=600\nHEIGHT=400\n";
    WriteAll(settingsPath_, before);
    QByteArray after = before;
    after.replace("ISMAXIMIXED=0", "ISMAXIMIXED=1");
    for (int round = 0; round < 2; ++round) {
      MakeWindow();
      // The first round maximises the window by hand; the second finds ISMAXIMIXED=1 in the file,
      // comes up maximised by itself and must write the same bytes again.
      if (round == 0) window_->setWindowState(Qt::WindowMaximized);
      QVERIFY(window_->isMaximized());
      window_->show();
      QVERIFY(window_->close());
      QCOMPARE(ReadAll(settingsPath_), after);
      window_.reset();
    }
  }

  void failedGeometryWriteStillCloses() {
    // The temporary folder exists but its subfolder "missing" does not, so the write on closing
    // has to fail. The user gets one message with the full path, and the window closes all the
    // same.
    const QString path = dir_->filePath(QStringLiteral("missing/corvandel.INI"));
    SetMainSettingsPath(path);
    MakeWindow();
    window_->show();
    QVERIFY(window_->close());
    QVERIFY(!window_->isVisible());
    QCOMPARE(dialogs_->messages.size(), 1);
    QCOMPARE(dialogs_->messages[0].text,
             QStringLiteral("No se puede escribir el archivo de configuración «%1»: la carpeta "
                            "no existe.")
                 .arg(path));
  }

 private:
  // Replaces any earlier window. Tests that build a second one reset window_ first, so that the
  // old window is gone before the new constructor reads the settings.
  void MakeWindow() { window_ = std::make_unique<TfrmMain>(); }

  // Members are destroyed in reverse order, so a window that is still alive would go before the
  // dialogs and the folder it uses.
  std::unique_ptr<QTemporaryDir> dir_;
  QString settingsPath_;
  std::unique_ptr<ScriptedDialogs> dialogs_;
  std::unique_ptr<TfrmMain> window_;
};

// Supplies main with a QApplication, which exists before initTestCase runs. The moc output is
// included below because a class with Q_OBJECT defined in a .cpp file needs its generated code in
// the same translation unit.
QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
