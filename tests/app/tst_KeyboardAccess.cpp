// The main window with the stock modules over a real database, as a keyboard-only user and a
// screen reader meet it: names and labels, the keys that leave a grid and switch pages, the
// menu bar and context menu keys, the category buttons' arrows, line breaks in the notes, and
// text on the fixed colours readable under a light and a dark palette.

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QStyleFactory>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>

#include "app/ActionBar.h"
#include "app/SettingsLocation.h"
#include "app/main.h"
#include "framework/Modules.h"
#include "framework/dmActions.h"
#include "modules/uBiolife.h"
#include "modules/uEditEmpleado.h"
#include "modules/uEmpleados.h"
#include "tests/app/ShellWithStockModules.h"
#include "tests/modules/BrowserFixture.h"
#include "toolkit/ui/CategoryButtons.h"
#include "toolkit/ui/DBMemo.h"

namespace {

// Relative luminance of an sRGB colour, from 0 for black to 1 for white. Each channel is made
// linear before weighting: a grey of 192 is 0.753 of full scale but gives a luminance of only
// about 0.53.
double Luminance(QRgb colour) {
  const auto channel = [](int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(qRed(colour)) + 0.7152 * channel(qGreen(colour)) +
         0.0722 * channel(qBlue(colour));
}

// Runs from 1 for equal colours to 21 for black on white, (1 + 0.05) / (0 + 0.05). The order of
// the arguments does not matter, and the added 0.05 keeps the divisor above zero for black.
double Contrast(QRgb a, QRgb b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The contrast of the text drawn inside area of widget: its most common colour is the
// background, the colour farthest from it the core of the letters.
double RenderedTextContrast(QWidget* widget, const QRect& area) {
  const QImage image = widget->grab().toImage();
  QHash<QRgb, int> counts;
  // The bottom and right of a QRect are inclusive, hence the <= in both loops. Alpha is forced to
  // opaque so that one colour cannot be counted as two.
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y) | 0xff000000];
  QRgb background = 0;
  int most = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > most) {
      most = it.value();
      background = it.key();
    }
  // Starts at the contrast of a colour with itself. An area without any visible text holds a
  // single colour and returns 1, so it fails the test instead of passing unnoticed.
  double best = 1.0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    best = qMax(best, Contrast(background, it.key()));
  return best;
}

// Setting a colour without naming a group sets it for active, inactive and disabled widgets alike,
// so disabled text is white in this palette too.
QPalette DarkPalette() {
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(45, 45, 48));
  dark.setColor(QPalette::WindowText, Qt::white);
  dark.setColor(QPalette::Base, QColor(30, 30, 30));
  dark.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
  dark.setColor(QPalette::Text, Qt::white);
  dark.setColor(QPalette::Button, QColor(53, 53, 56));
  dark.setColor(QPalette::ButtonText, Qt::white);
  dark.setColor(QPalette::Highlight, QColor(38, 79, 120));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  return dark;
}

}  // namespace

// Each test, and each data row of one, gets a shell of its own: init opens it and cleanup closes
// it. No test can therefore lean on a module opened or a row edited by another.
class KeyboardAccessTest : public QObject, protected ShellWithStockModules {
  Q_OBJECT
 private slots:
  void initTestCase() { QGuiApplication::setApplicationDisplayName(QStringLiteral("Corvandel")); }

  void init() { QVERIFY(OpenShell()); }

  void cleanup() {
    // Qt Test runs cleanup after a failed check as well, when a menu may still be open; it is
    // closed before its window goes.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    CloseShell();
    // The palette belongs to the application, so a dark one left in place would colour the tests
    // that follow.
    QApplication::setPalette(QApplication::style()->standardPalette());
  }

  void editsAreNamedByTheirLabels() {
    for (const char* module : {"Employee", "Biolife", "Animals"}) {
      Open(module);
      auto* frame = qobject_cast<TTableBrowser*>(ModuleInfoManager().FindModule(module)->Frame());
      // Direct children only, so that labels nested inside other controls of the page are not
      // asked for a buddy.
      const QList<QLabel*> labels =
          frame->tabFicha->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
      // With no labels the loop below would check nothing and the test would pass.
      QVERIFY(!labels.isEmpty());
      for (QLabel* label : labels) {
        QVERIFY2(label->buddy(), qPrintable(label->text()));
        QCOMPARE(label->buddy()->accessibleName(), label->text());
        // The edit must begin no lower than the middle of its label: for a label at y = 40 with
        // height 20, its top may be at 50 at most. This catches a label tied to the edit of a
        // lower row.
        QCOMPARE(label->buddy()->y() <= label->y() + label->height() / 2, true);
      }
      for (const char* picture : {"fieldGRAPHIC", "fieldBMP"})
        if (QWidget* image = frame->findChild<QWidget*>(picture))
          QCOMPARE(image->accessibleName(), QStringLiteral("Imagen"));
    }
    auto* record = Open<TwndEmpleados>("Employee");
    QCOMPARE(record->rejillaEmpleados->accessibleName(), QStringLiteral("Empleados"));
    QCOMPARE(record->fieldSALARY->accessibleName(), QStringLiteral("Salario"));
    QCOMPARE(window_->BarraDeAcciones->accessibleName(), QStringLiteral("Acciones"));
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(window_->BarraDeAcciones);
    QCOMPARE(bar->role(), QAccessible::ToolBar);
    QToolButton* calendar = record->findChild<QToolButton*>("fieldHIREDATE_calendario");
    QVERIFY(calendar);
    QCOMPARE(calendar->accessibleName(), QStringLiteral("Elegir fecha"));
  }

  void notesTakeLineBreaks_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier);
    QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier);
    // The keypad's key has a code and a modifier of its own, so a handler that knows only
    // Key_Return would miss it.
    QTest::newRow("Ctrl+keypad Enter")
        << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier);
  }
  void notesTakeLineBreaks() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    auto* species = Open<TwndBiolife>("Biolife");
    // The page has to be in front first, as a widget on a hidden page does not get the focus.
    species->pgcBiolife->setCurrentIndex(TTableBrowser::kRecordPage);
    species->fieldNOTES->setFocus();
    // Goes to the end of whatever note the sample row holds, so that the typed text is the tail
    // that the last check looks for.
    QTest::keyClick(species->fieldNOTES, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(species->fieldNOTES, "uno");
    QTest::keyClick(species->fieldNOTES, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // The line break must not also count as the Enter that moves on to the next control.
    QCOMPARE(QApplication::focusWidget(), species->fieldNOTES);
    QTest::keyClicks(species->fieldNOTES, "dos");
    // Plain Enter still moves on, and the typed note reaches the record.
    QTest::keyClick(species->fieldNOTES, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), species->fieldGRAPHIC);
    QVERIFY(species->dsGeneral()->DataSet()->Modified());
    QVERIFY(species->dsGeneral()->DataSet()->FieldByName("NOTES").Value().toString().endsWith(
        "uno\ndos"));
  }

  void gridKeysLeaveItAndSwitchPages() {
    auto* browser = Open<TwndEmpleados>("Employee");
    DBGrid* grid = browser->rejillaEmpleados;
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), grid);  // Tab walks the cells
    // The current cell started in column 0, so one Tab brings it to column 1.
    QCOMPARE(grid->currentIndex().column(), 1);
    QTest::keyClick(grid, Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(QApplication::focusWidget() != grid);
    // The focus must not have gone to a child of the grid either, which the comparison above would
    // let through.
    QVERIFY(!grid->isAncestorOf(QApplication::focusWidget()));
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    // Having no focus at all would also differ from the grid, so the pointer itself is tested
    // first.
    QVERIFY(QApplication::focusWidget() && QApplication::focusWidget() != grid);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(browser->pgcEmpleados->currentIndex(), int(TTableBrowser::kRecordPage));
    // Switching pages must take the focus along; left on the hidden grid, it would strand a
    // keyboard user.
    QVERIFY(browser->tabFicha->isAncestorOf(QApplication::focusWidget()));
    // Sent to whichever control of the record page has the focus, which shows that the key also
    // works from inside an edit.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(browser->pgcEmpleados->currentIndex(), int(TTableBrowser::kGridPage));
    QCOMPARE(QApplication::focusWidget(), grid);
    QCOMPARE(browser->dsGeneral()->State(), DatasetState::Browse);  // nothing was edited
  }

  void gridMenuFromTheKeyboard_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    QTest::newRow("menu key") << int(Qt::Key_Menu) << 0;
  }
  void gridMenuFromTheKeyboard() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    auto* browser = Open<TwndEmpleados>("Employee");
    browser->rejillaEmpleados->setFocus();
    // The menu runs its own loop: it is read and closed from inside it.
    QString name;
    QStringList captions;
    QStringList unmarked;
    // Set up before the key is sent, because keyClick does not return until the menu has closed.
    // The captured variables are local, which is sound as the timer fires within this function
    // while the menu is open.
    QTimer::singleShot(0, this, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      // If no menu came up, the name stays empty and the comparison after the key press reports
      // it.
      if (!menu) return;
      name = menu->objectName();
      for (QAction* entry : menu->actions()) {
        if (entry->isSeparator()) continue;
        // The access-key marker is taken out so that captions can be compared as the user reads
        // them; the marker itself is tested on the next line.
        captions << QString(entry->text()).remove('&');
        if (QKeySequence::mnemonic(entry->text()).isEmpty()) unmarked << entry->text();
      }
      menu->close();
    });
    QTest::keyClick(browser->rejillaEmpleados, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(name, QStringLiteral("mnuRejilla"));
    QCOMPARE(unmarked, QStringList());  // every entry has its access key
    QVERIFY2(captions.contains(QStringLiteral("Filtrar…")), qPrintable(captions.join('|')));
  }

  void menuBarKeys_data() {
    QTest::addColumn<bool>("loneAlt");
    QTest::newRow("F10") << false;
    QTest::newRow("Alt alone") << true;
  }
  void menuBarKeys() {
    QFETCH(bool, loneAlt);
    Open("Employee");
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    if (loneAlt) {
      // Press and release are sent separately with nothing between them, since that is what makes
      // it Alt alone.
      QTest::keyPress(focus, Qt::Key_Alt, Qt::AltModifier);
      QTest::keyRelease(focus, Qt::Key_Alt);
    } else {
      QTest::keyClick(focus, Qt::Key_F10);
    }
    // Polled rather than checked once, so the menu may also open a little later from the event
    // loop.
    QTRY_VERIFY(QApplication::activePopupWidget());
    QCOMPARE(window_->MenuPrincipal->activeAction(), window_->MenuPrincipal->actions().first());
    QApplication::activePopupWidget()->close();
    // Alt with a letter is an access key, and opens no menu.
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QTest::keyPress(focus, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyClick(focus, Qt::Key_Z, Qt::AltModifier);
    // This release follows another key, so it must not be taken for Alt alone and open the menu.
    QTest::keyRelease(focus, Qt::Key_Alt);
    QVERIFY(!QApplication::activePopupWidget());
  }

  void arrowsWalkTheCategoryButtons() {
    CategoryButtons* buttons = window_->ctaBtns;
    const QList<QAbstractButton*> onScreen = buttons->ButtonsOnScreen();
    // One button in the first group and three in the second. The index into this list is therefore
    // one ahead of the position in the second group: onScreen[2] is ButtonCaption(1, 1).
    QCOMPARE(onScreen.size(), 4);
    onScreen.first()->setFocus(Qt::TabFocusReason);
    for (int i = 1; i < onScreen.size(); ++i) {
      // Sent to the focused widget instead of a fixed button, so each step starts where the
      // previous one really ended.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
      QCOMPARE(QApplication::focusWidget(), onScreen[i]);
      QCOMPARE(ActiveName(), QStringLiteral("Help"));  // nothing opened on the way
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    // The loop ended on the last button, index 3, so one step up is index 2.
    QCOMPARE(QApplication::focusWidget(), onScreen[2]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(ActiveName(), buttons->ButtonCaption(1, 1));
    onScreen[1]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(onScreen[1], Qt::Key_Return);
    QCOMPARE(ActiveName(), buttons->ButtonCaption(1, 0));
    // Read out top to bottom, as they stand.
    QAccessibleInterface* group =
        QAccessible::queryAccessibleInterface(onScreen[1]->parentWidget());
    QStringList read;
    for (int i = 0; i < group->childCount(); ++i) read << group->child(i)->text(QAccessible::Name);
    QCOMPARE(read, QStringList({"Animals", "Biolife", "Employee"}));
    QCOMPARE(QAccessible::queryAccessibleInterface(onScreen[1])->role(), QAccessible::Button);
    // The window's font, on the buttons too.
    QCOMPARE(onScreen[1]->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(onScreen[1]->font().pointSize(), 8);
  }

  void enterInTheRecordModuleMovesOn() {
    Open("Employee");
    // The browser answers this action by opening the record module in insert mode, so the active
    // module changes before trigger returns.
    AppActions()->ActionByIndex(kAcAlta)->trigger();
    QCOMPARE(ActiveName(), QStringLiteral("Ficha_empleado"));
    auto* record = qobject_cast<TwndFichaEmpleados*>(ModuleInfoManager().ActiveModule()->Frame());
    record->fieldSALARY->setFocus();
    QTest::keyClick(record->fieldSALARY, Qt::Key_Return);
    // On to the next control, one that shows the focus: round to the first edit.
    QCOMPARE(QApplication::focusWidget(), record->fieldEMPNO);
    // If the frame itself took Tab focus, Enter on the last edit could stop there, where no focus
    // is visible.
    QVERIFY(!(record->focusPolicy() & Qt::TabFocus));
  }

  void textOnFixedColoursIsReadable_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light palette") << false;
    QTest::newRow("dark palette") << true;
  }
  void textOnFixedColoursIsReadable() {
    QFETCH(bool, dark);
    // The window is already open at this point, so its controls have to follow a change of palette
    // and not merely start out with the right one.
    QApplication::setPalette(dark ? DarkPalette() : QApplication::style()->standardPalette());
    auto* browser = Open<TwndEmpleados>("Employee");
    browser->pgcEmpleados->setCurrentIndex(TTableBrowser::kRecordPage);
    DBEdit* key = browser->fieldEMPNO;
    // An edit still without text would show one colour only and measure a contrast of 1.
    QTRY_VERIFY(!key->text().isEmpty());
    window_->BarraDeAcciones->repaint();
    const auto check = [](const char* what, QWidget* widget, const QRect& area) {
      const double contrast = RenderedTextContrast(widget, area);
      // On failure QVERIFY2 returns from this lambda alone, so the remaining areas are still
      // measured and reported.
      QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1: %2:1").arg(what).arg(contrast)));
    };
    // Drawn in by 3 pixels on each side so that the edit's border is not measured as if it were
    // text.
    check("key edit", key, key->rect().adjusted(3, 3, -3, -3));
    // Nothing has been edited here, so saving is disabled while adding is available; one loop thus
    // covers both looks of a caption.
    for (int index : {kAcAlta, kAcGuardar}) {  // enabled and disabled captions
      QToolButton* button = window_->BarraDeAcciones->ButtonFor(AppActions()->ActionByIndex(index));
      check(qPrintable(button->text()), button, button->rect().adjusted(20, 3, -2, -3));
    }
    QAbstractButton* module = window_->ctaBtns->ButtonsOnScreen().at(1);
    check("category button", module, module->rect().adjusted(24, 3, -3, -3));
    QAbstractButton* header = window_->ctaBtns->CategoryHeader(1);
    check("group caption", header, header->rect().adjusted(18, 3, -3, -3));
  }

 private:
  // Returns nothing because QCOMPARE leaves the function with a plain return. A wrong module marks
  // the test as failed, but the caller still goes on.
  void Open(const char* module) {
    window_->OpenModule(QLatin1String(module));
    QCOMPARE(ActiveName(), QLatin1String(module));
  }
  template <class Frame>
  Frame* Open(const char* module) {
    Open(module);
    // Null when the active module's frame is not a Frame, so the type asked for has to match the
    // module's name.
    return qobject_cast<Frame*>(ModuleInfoManager().ActiveModule()->Frame());
  }
};

QTEST_MAIN(KeyboardAccessTest)
#include "tst_KeyboardAccess.moc"
