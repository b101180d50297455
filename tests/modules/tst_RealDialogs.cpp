// The real message boxes, with Qt's Spanish translation loaded as the program loads it: the
// deletion question's standard buttons, and the error box with the engine's text behind its
// details button.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/QtTranslations.h"
#include "framework/dmActions.h"
#include "tests/modules/BrowserFixture.h"
#include "toolkit/db/TableDataset.h"
#include "toolkit/ui/ErrorDisplay.h"

namespace {

struct BoxSeen {
  QString title;
  QString text;
  QString details;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;  // sorted
  QString defaultButton;
};

// Once the next message box is up, notes what it shows and clicks the button reading answer.
void AnswerNextBox(BoxSeen* seen, const QString& answer) {
  QTimer::singleShot(0, qApp, [seen, answer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return AnswerNextBox(seen, answer);
    seen->title = box->windowTitle();
    seen->text = box->text();
    seen->details = box->detailedText();
    seen->icon = box->icon();
    seen->defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
    QAbstractButton* chosen = nullptr;
    for (QAbstractButton* button : box->buttons()) {
      // The details button is the box's own, not one of the answers.
      if (box->buttonRole(button) == QMessageBox::ActionRole) continue;
      seen->buttons << button->text();
      if (button->text() == answer) chosen = button;
    }
    seen->buttons.sort();
    if (chosen)
      chosen->click();
    else
      box->done(0);  // no such button: the test fails on what it saw, without hanging
  });
}

}  // namespace

class RealDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    BrowserFixture::InstallOnce();
    QApplication::setApplicationDisplayName("Corvandel");
    QVERIFY(InstallQtTranslations(*qApp));
  }

  void deletionQuestionInSpanish_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("Aceptar") << "Aceptar" << true;
    QTest::newRow("Cancelar") << "Cancelar" << false;
  }
  void deletionQuestionInSpanish() {
    QFETCH(QString, answer);
    QFETCH(bool, deleted);
    BrowserFixture fixture;
    TTableBrowser* frame = fixture.Make(BrowserKind::Employee);
    SetDialogs(nullptr);  // the real boxes
    BoxSeen seen;
    AnswerNextBox(&seen, answer);
    QVERIFY(BrowserFixture::Execute(frame, kAcEliminar));
    QCOMPARE(seen.title, QString("¿Deseas eliminar el registro activo (umodulo)?"));
    QCOMPARE(seen.text, QString("Pulsa Ok para eliminar el registro activo.\r\n"
                                "Si deseas cancelar pulsa CANCEL."));
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(seen.buttons, (QStringList{"Aceptar", "Cancelar"}));
    QCOMPARE(seen.defaultButton, QString("Cancelar"));
    QCOMPARE(fixture.Count("select count(*) from EMPLOYEE"), deleted ? 2 : 3);
  }

  void errorBoxShowsTheSentenceWithTheEngineTextBehind() {
    BrowserFixture fixture;
    TableDataset employees;
    employees.SetDatabase(&fixture.db().database());
    employees.SetTransaction(&fixture.db().transaction());
    employees.SetTableName("EMPLOYEE");
    employees.Open();
    employees.Insert();
    employees.FieldByName("EMPNO").SetValue(2);  // taken
    SetDialogs(nullptr);
    BoxSeen seen;
    AnswerNextBox(&seen, "Aceptar");
    QVERIFY(!RunGuarded([&] { employees.Post(); }));
    QCOMPARE(seen.title, QString("Corvandel"));
    QCOMPARE(seen.text, QString("Ya existe un registro con esa clave."));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.buttons, QStringList{"Aceptar"});
    QVERIFY2(seen.details.contains("violation of PRIMARY or UNIQUE KEY"), qPrintable(seen.details));
    QCOMPARE(employees.State(), DatasetState::Insert);
  }
};

QTEST_MAIN(RealDialogsTest)
#include "tst_RealDialogs.moc"
