// The welcome page as the program opens on it: its place in the navigation, the actions it
// hides, its layout and the banner's link and hand cursor.

#include <QAbstractButton>
#include <QDesktopServices>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

#include "app/SettingsLocation.h"
#include "app/main.h"
#include "framework/Modules.h"
#include "framework/dmActions.h"
#include "modules/logo_ClickablePicture.h"
#include "modules/uLogo.h"
#include "tests/support/ScriptedDialogs.h"
#include "toolkit/ui/CategoryButtons.h"

// Binds and enables all nine actions, to show that the welcome page hides them again.
class AllActionsFrame : public TfrmCustomModule {
  Q_OBJECT
 public:
  void BindActions() override {
    for (int i = 0; i < AppActions()->ActionCount(); ++i)
      AddActionBinding(AppActions()->ActionByIndex(i), [](QObject*) {});
  }
  void UpdateActionStates() override {
    for (int i = 0; i < AppActions()->ActionCount(); ++i)
      AppActions()->ActionByIndex(i)->setEnabled(true);
  }
};

// Receives the addresses the program hands to the desktop instead of a browser.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> urls;
 public slots:
  void open(const QUrl& url) { urls << url; }
};

class TestWelcomePage : public QObject {
  Q_OBJECT

 private slots:
  // No connection module is created here: a page that reached for the database would fail.
  // One window for the whole run: the page registers itself once per process, as in the program.
  void initTestCase() {
    ModuleInfoManager().RegisterModule(
        QStringLiteral("Todas"), FrameClassOf<AllActionsFrame>("AllActionsFrame"), nullptr, 2);
    SetMainSettingsPath(dir_.filePath(QStringLiteral("corvandel.INI")));
    window_ = std::make_unique<TfrmMain>();
    window_->resize(800, 600);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    page_ = qobject_cast<TwndLogo*>(ModuleInfoManager().FindModule("Help")->Frame());
    QVERIFY(page_);
  }

  void cleanupTestCase() {
    FreeModuleInfoManager();
    window_.reset();
  }

  void opensOnTheWelcomePage() {
    QCOMPARE(ModuleInfoManager().ActiveModule()->Name, QStringLiteral("Help"));
    QCOMPARE(window_->windowTitle(), QStringLiteral("VANTARO 2007 - (2007.5.2.23) - Help"));
    QCOMPARE(window_->ctaBtns->CategoryCount(), 1);
    QCOMPARE(window_->ctaBtns->CategoryCaption(0), QStringLiteral("Home"));
    QCOMPARE(window_->ctaBtns->ButtonCaption(0, 0), QStringLiteral("Help"));
    QStringList menus;
    for (const QAction* action : window_->MenuPrincipal->actions()) menus << action->text();
    QCOMPARE(menus, QStringList({"&Archivo", "&Home"}));
    QCOMPARE(page_->parentWidget(), window_->pnlWorkingArea);
    QCOMPARE(page_->size(), window_->pnlWorkingArea->size());
  }

  void hidesAndDisablesAllActions() {
    for (int i = 0; i < AppActions()->ActionCount(); ++i) {
      QVERIFY(!AppActions()->ActionByIndex(i)->isVisible());
      QVERIFY(!AppActions()->ActionByIndex(i)->isEnabled());
    }
    // A module that showed every action before must not leave any of them behind.
    window_->OpenModule(QStringLiteral("Todas"));
    QVERIFY(AppActions()->ActionByIndex(kAcUltimo)->isVisible());
    QVERIFY(AppActions()->ActionByIndex(kAcUltimo)->isEnabled());
    window_->OpenModule(QStringLiteral("Help"));
    for (int i = 0; i < AppActions()->ActionCount(); ++i) {
      QVERIFY(!AppActions()->ActionByIndex(i)->isVisible());
      QVERIFY(!AppActions()->ActionByIndex(i)->isEnabled());
    }
  }

  void layout() {
    QCOMPARE(page_->Image1->geometry(), QRect(499, 204, 129, 126));
    QCOMPARE(page_->Image1->pixmap().size(), QSize(128, 128));
    QVERIFY(!page_->Image1->hasScaledContents());
    QCOMPARE(page_->Image2->geometry(), QRect(31, 137, 169, 105));
    QCOMPARE(page_->Image2->pixmap().size(), QSize(775, 412));
    QVERIFY(page_->Image2->hasScaledContents());
    QCOMPARE(page_->Label1->text(), QStringLiteral("Quennar programación"));
    QCOMPARE(page_->Label2->text(), page_->Label1->text());
    QCOMPARE(page_->Label2->pos() + QPoint(40, 16), page_->Label1->pos());
    QVERIFY(page_->Label2->font().bold() && !page_->Label1->font().bold());
    QCOMPARE(page_->Label1->font().pixelSize(), 48);
    QCOMPARE(page_->Label1->palette().color(QPalette::WindowText), QColor(192, 192, 192));
    QCOMPARE(page_->Label3->text(), QStringLiteral("2007"));
    QCOMPARE(page_->Nota->text(), QStringLiteral("Nota"));
    QCOMPARE(page_->Memo1->geometry(), QRect(31, 288, 394, 199));
    QCOMPARE(page_->Memo1->document()->blockCount(), 14);
    QVERIFY(!page_->Memo1->isReadOnly());
    // Paint order: the title over its shadow.
    const QObjectList children = page_->children();
    QVERIFY(children.indexOf(page_->Label2) > children.indexOf(page_->Label1));

    // The bar keeps its distance to the right edge.
    const int before = page_->Label4->width();
    QCOMPARE(page_->Label4->x(), 213);
    QCOMPARE(page_->Label4->height(), 13);
    page_->resize(page_->width() + 50, page_->height());
    QCOMPARE(page_->Label4->width(), before + 50);
    QCOMPARE(page_->Label4->width(), 900 + page_->width() - 451);
  }

  void bannerOpensThePublisherPage() {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QTest::mouseClick(page_->Image2, Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(catcher.urls, QList<QUrl>({QUrl(kPublisherWebAddress)}));
    QVERIFY(QUrl(kPublisherWebAddress).isValid());
  }

  void bannerHoverShowsTheHandEverywhere() {
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    page_->Image2MouseEnter(page_->Image2);
    page_->Image2MouseEnter(page_->Image2);
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    page_->Image2MouseLeave(page_->Image2);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

    // Hidden under the pointer (another module shown), the page gives the cursor back.
    page_->Image2MouseEnter(page_->Image2);
    window_->OpenModule(QStringLiteral("Todas"));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    window_->OpenModule(QStringLiteral("Help"));
  }

  void noteTextSurvivesASwitch() {
    page_->Memo1->setPlainText(QStringLiteral("escrito por el usuario"));
    window_->OpenModule(QStringLiteral("Todas"));
    window_->OpenModule(QStringLiteral("help"));
    QCOMPARE(page_->Memo1->toPlainText(), QStringLiteral("escrito por el usuario"));
  }

 private:
  QTemporaryDir dir_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<TfrmMain> window_;
  TwndLogo* page_ = nullptr;
};

QTEST_MAIN(TestWelcomePage)
#include "tst_WelcomePage.moc"
