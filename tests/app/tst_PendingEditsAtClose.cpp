// Closing the real main window, with the stock modules registered, while a typed edit is
// pending: the question, and what Sí, No and Cancelar do to the window, the edit and the file.

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/SettingsLocation.h"
#include "app/main.h"
#include "framework/Modules.h"
#include "framework/dmActions.h"
#include "tests/modules/BrowserFixture.h"
#include "toolkit/ui/CategoryButtons.h"

// The tests share one main window and one database fixture. Each opens a module from the menu, may
// begin an edit or an insert, closes the window, then looks at the recorded messages, the window,
// the dataset states and the stored rows. Answers to dialogs are queued before the close, because
// the question is asked and answered inside the closing call. A closed window is only hidden and
// the next test shows it again, so cleanup() must remove what a case left behind. Whether the
// settings file exists shows if the close went through.
Q_DECLARE_METATYPE(DialogButton)

namespace {

// Looks one level below the menu bar only, skips bar actions that have no menu, and returns the
// first match. Texts are compared without the access-key ampersand, so callers pass the plain
// caption. Null means no such entry.
QAction* MenuEntry(const QMenuBar* bar, const QString& text) {
  for (const QAction* top : bar->actions())
    if (top->menu())
      for (QAction* entry : top->menu()->actions())
        if (RemoveFirstAmpersand(entry->text()) == text) return entry;
  return nullptr;
}

}  // namespace

class PendingEditsAtCloseTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanupTestCase();
  void cleanup();
  void nothingPendingClosesWithoutQuestion();
  void question_data();
  void question();
  void everyPendingModuleIsSaved();
  void untouchedEditClosesWithoutQuestion_data();
  void untouchedEditClosesWithoutQuestion();
  void refusedSaveShownOverItsModule();

 private:
  QString StoredCategory();
  void CloseThrough(const QString& how);
  // Shows the window, opens the module from the "Tablas" menu and runs Modificar.
  TfrmCustomModule* OpenAndModify(const QString& module, int action = kAcModificar);

  // One program for the whole run, as the stock modules register once per process.
  std::unique_ptr<BrowserFixture> data_;
  // Declared after data_, so that even without cleanupTestCase() the window is destroyed before
  // the database fixture.
  std::unique_ptr<TfrmMain> window_;
  QTemporaryDir dir_;
};

// The settings path is redirected to the temporary folder before the window exists, so the window
// never starts on another settings file. The application name set here is the caption that
// question() expects.
void PendingEditsAtCloseTest::initTestCase() {
  QCoreApplication::setApplicationName(QStringLiteral("Corvandel"));
  SetMainSettingsPath(dir_.filePath(QStringLiteral("corvandel.INI")));
  data_ = std::make_unique<BrowserFixture>();
  window_ = std::make_unique<TfrmMain>();
}

// Takes things down from the top: the modules while the window and the database still exist, then
// the window, then the data.
void PendingEditsAtCloseTest::cleanupTestCase() {
  FreeModuleInfoManager();
  window_.reset();
  data_.reset();
  SetMainSettingsPath(QString());
}

// QtTest also runs this after a failed case, so an edit left open by a failed check does not reach
// the next one. Discarding comes before the lists are cleared, so a message it might record is
// cleared too.
void PendingEditsAtCloseTest::cleanup() {
  // The next case starts from a saved record and no settings file.
  ModuleInfoManager().DiscardPendingEdits();
  data_->dialogs().messages.clear();
  data_->dialogs().order.clear();
  QFile::remove(MainSettingsPath());
}

// Asks the database with its own query instead of reading the module's dataset, so a value that is
// only typed or pending does not count. The tests rely on species 90010 being the record Biolife
// edits when opened.
QString PendingEditsAtCloseTest::StoredCategory() {
  return data_->db().scalar("select CATEGORY from BIOLIFE where SPECIES_NO = 90010").toString();
}

// Only the exact text "Salir" takes the menu action; every other value goes through close().
void PendingEditsAtCloseTest::CloseThrough(const QString& how) {
  if (how == "Salir")
    window_->Salir1->trigger();
  else
    window_->close();
}

TfrmCustomModule* PendingEditsAtCloseTest::OpenAndModify(const QString& module, int action) {
  window_->show();
  if (!QTest::qWaitForWindowExposed(window_.get())) return nullptr;
  QAction* entry = MenuEntry(window_->MenuPrincipal, module);
  if (!entry) return nullptr;
  entry->trigger();
  TfrmCustomModule* frame = ModuleInfoManager().ActiveModule()->Frame();
  // A refused switch leaves the earlier module active, so the name is checked before the action is
  // triggered; otherwise the edit would begin in the wrong module. Callers get null and fail at
  // their own check.
  if (!frame || frame->ModuleName() != module) return nullptr;
  AppActions()->ActionByIndex(action)->trigger();
  return frame;
}

void PendingEditsAtCloseTest::nothingPendingClosesWithoutQuestion() {
  window_->show();
  QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
  CloseThrough("Salir");
  QVERIFY(!window_->isVisible());
  QVERIFY(data_->dialogs().messages.isEmpty());
  // cleanup() removes this file after each case, so finding it here means this run of the window
  // wrote it.
  QVERIFY(QFile::exists(MainSettingsPath()));
}

void PendingEditsAtCloseTest::question_data() {
  QTest::addColumn<QString>("how");  // "Salir" or the window's close button
  QTest::addColumn<QString>("edit");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<DialogButton>("answer");
  QTest::addColumn<bool>("closes");
  QTest::addColumn<QString>("error");  // start of the error shown, if any

  QTest::newRow("Sí saves and closes") << "close"
                                       << "fieldCATEGORY"
                                       << "Cherna" << DialogButton::Yes << true << "";
  // The typed key 90020 is one that another record already has, so the save fails after the user
  // has said Sí, and the close must be given up.
  QTest::newRow("Sí with a refused save stays")
      << "Salir"
      << "fieldSPECIES_NO"
      << "90020" << DialogButton::Yes << false
      << "No se han grabado los cambios de \"Biolife\": Ya existe un registro con esa clave.";
  QTest::newRow("No discards and closes") << "Salir"
                                          << "fieldCATEGORY"
                                          << "Abadejo" << DialogButton::No << true << "";
  QTest::newRow("Cancelar stays") << "close"
                                  << "fieldCATEGORY"
                                  << "Corvina" << DialogButton::Cancel << false << "";
}

void PendingEditsAtCloseTest::question() {
  QFETCH(QString, how);
  QFETCH(QString, edit);
  QFETCH(QString, typed);
  QFETCH(DialogButton, answer);
  QFETCH(bool, closes);
  QFETCH(QString, error);
  // Read anew for each row, because earlier rows change the record: once the first row has saved
  // "Cherna", that is the value the "No" row must find again, not "Abadejo".
  const QString before = StoredCategory();
  TfrmCustomModule* frame = OpenAndModify(QStringLiteral("Biolife"));
  QVERIFY(frame);
  auto* control = frame->findChild<DBEdit*>(edit);
  QVERIFY(control);
  // Typed and left in the edit: the value has not reached the record yet.
  TypeInto(control, typed);
  data_->dialogs().QueueMessageAnswer(answer);

  CloseThrough(how);

  const QList<MessageRequest>& messages = data_->dialogs().messages;
  QVERIFY(!messages.isEmpty());
  const MessageRequest& asked = messages.first();
  QCOMPARE(asked.text, QStringLiteral("¿Deseas grabar los cambios?"));
  QCOMPARE(asked.caption, QStringLiteral("Corvandel"));
  QCOMPARE(asked.buttons.size(), 3);
  QCOMPARE(asked.buttons.at(0).role, DialogButton::Yes);
  QCOMPARE(asked.buttons.at(0).text, QStringLiteral("&Sí"));
  QCOMPARE(asked.buttons.at(1).role, DialogButton::No);
  QCOMPARE(asked.buttons.at(2).role, DialogButton::Cancel);
  QCOMPARE(asked.buttons.at(2).text, QStringLiteral("Cancelar"));
  // The question belongs to the main window, not to the module that holds the edit.
  QCOMPARE(asked.parent, window_.get());

  QCOMPARE(window_->isVisible(), !closes);
  // Settings are written only by a close that goes through; a cancelled or refused one must leave
  // no file.
  QCOMPARE(QFile::exists(MainSettingsPath()), closes);
  if (error.isEmpty()) {
    QCOMPARE(messages.size(), 1);
  } else {
    QCOMPARE(messages.size(), 2);
    QVERIFY2(messages.at(1).text.startsWith(error), qPrintable(messages.at(1).text));
  }
  // Sí alone is not enough: with 90020 the answer is Yes but error is not empty, so the category
  // must still equal before.
  const bool saved = answer == DialogButton::Yes && error.isEmpty();
  QCOMPARE(StoredCategory(), saved ? typed : before);
  // Both Sí and No end the edit, one by saving and the other by discarding, so every close that
  // succeeds leaves Browse. A window that stays open keeps both the edit and the typed text.
  QCOMPARE(frame->dsGeneral()->State(), closes ? DatasetState::Browse : DatasetState::Edit);
  if (!closes) QCOMPARE(control->text(), typed);
}

void PendingEditsAtCloseTest::everyPendingModuleIsSaved() {
  // An edit left pending in one browser while the user goes on in another.
  TfrmCustomModule* biolife = OpenAndModify(QStringLiteral("Biolife"));
  QVERIFY(biolife);
  TypeInto(biolife->findChild<DBEdit*>(QStringLiteral("fieldCATEGORY")), QStringLiteral("Sargo"));
  TfrmCustomModule* animals = OpenAndModify(QStringLiteral("Animals"));
  QVERIFY(animals);
  // The first browser is now hidden with its edit still open, so the close has to look beyond the
  // active module.
  QVERIFY(!biolife->isVisible());
  TypeInto(animals->findChild<DBEdit*>(QStringLiteral("fieldAREA")), QStringLiteral("Estepa"));
  data_->dialogs().QueueMessageAnswer(DialogButton::Yes);

  CloseThrough("close");

  // One question covers both modules, and a single answer was queued for it.
  QCOMPARE(data_->dialogs().messages.size(), 1);
  QVERIFY(!window_->isVisible());
  QCOMPARE(StoredCategory(), QStringLiteral("Sargo"));
  QCOMPARE(data_->Count("select count(*) from ANIMALS where AREA = 'Estepa'"), 1);
  QCOMPARE(biolife->dsGeneral()->State(), DatasetState::Browse);
  QCOMPARE(animals->dsGeneral()->State(), DatasetState::Browse);
}

void PendingEditsAtCloseTest::untouchedEditClosesWithoutQuestion_data() {
  QTest::addColumn<int>("action");
  // The cast matches the int column, as QtTest requires each value to have exactly its column's
  // type.
  QTest::newRow("Modificar") << int(kAcModificar);
  QTest::newRow("Añadir") << int(kAcAlta);
}

void PendingEditsAtCloseTest::untouchedEditClosesWithoutQuestion() {
  // Begun and left as it was: closing loses nothing, so nothing is asked.
  QFETCH(int, action);
  TfrmCustomModule* frame = OpenAndModify(QStringLiteral("Biolife"), action);
  QVERIFY(frame);
  // Makes sure an edit or insert is really open; without it, the missing question would prove
  // nothing.
  QCOMPARE(frame->dsGeneral()->State(),
           action == kAcAlta ? DatasetState::Insert : DatasetState::Edit);
  const int rows = data_->Count("select count(*) from BIOLIFE");
  CloseThrough("close");
  QVERIFY(data_->dialogs().messages.isEmpty());
  QVERIFY(!window_->isVisible());
  // After Añadir an equal count shows that the untouched new record was dropped and not stored as
  // an empty row.
  QCOMPARE(data_->Count("select count(*) from BIOLIFE"), rows);
}

void PendingEditsAtCloseTest::refusedSaveShownOverItsModule() {
  // The species' save is refused while the animals are shown: the species come to the screen
  // under the error, which names them; the animals keep their edit too.
  TfrmCustomModule* biolife = OpenAndModify(QStringLiteral("Biolife"));
  QVERIFY(biolife);
  auto* key = biolife->findChild<DBEdit*>(QStringLiteral("fieldSPECIES_NO"));
  TypeInto(key, QStringLiteral("90020"));
  TfrmCustomModule* animals = OpenAndModify(QStringLiteral("Animals"));
  QVERIFY(animals);
  TypeInto(animals->findChild<DBEdit*>(QStringLiteral("fieldAREA")), QStringLiteral("Taiga"));
  data_->dialogs().QueueMessageAnswer(DialogButton::Yes);

  CloseThrough("Salir");

  const QList<MessageRequest>& messages = data_->dialogs().messages;
  // The question comes first, then the error; the animals add no message of their own.
  QCOMPARE(messages.size(), 2);
  QVERIFY2(messages.at(1).text.startsWith("No se han grabado los cambios de \"Biolife\""),
           qPrintable(messages.at(1).text));
  QVERIFY(window_->isVisible());
  // Animals was active when the close began, so the failed save itself must have switched modules.
  // The category button has to follow that switch as well.
  QCOMPARE(ModuleInfoManager().ActiveModule()->Name, QStringLiteral("Biolife"));
  QVERIFY(biolife->isVisible());
  QVERIFY(!animals->isVisible());
  QCOMPARE(window_->ctaBtns->SelectedCaption(), QStringLiteral("Biolife"));
  QCOMPARE(biolife->dsGeneral()->State(), DatasetState::Edit);
  QCOMPARE(key->text(), QStringLiteral("90020"));
  // The refusal for Biolife leaves the animals unsaved: their edit stays open and no row holds
  // "Taiga". cleanup() then discards both edits.
  QCOMPARE(animals->dsGeneral()->State(), DatasetState::Edit);
  QCOMPARE(data_->Count("select count(*) from ANIMALS where AREA = 'Taiga'"), 0);
}

QTEST_MAIN(PendingEditsAtCloseTest)
#include "tst_PendingEditsAtClose.moc"
