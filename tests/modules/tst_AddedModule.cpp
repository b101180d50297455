// A module added by the README's recipe (tests/modules/added) over a table of its own: it
// registers with the stock modules, shows in its category, browses and saves its rows.

#include <QTest>

#include "framework/Modules.h"
#include "framework/dmActions.h"
#include "tests/modules/BrowserFixture.h"
#include "tests/modules/added/uColores.h"
#include "tests/modules/added/udmColores.h"

class AddedModuleTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { BrowserFixture::InstallOnce(); }
  void registeredAfterTheStockModules();
  void browsesAndSaves();
};

void AddedModuleTest::registeredAfterTheStockModules() {
  TModuleInfoManager& registry = ModuleInfoManager();
  const TModuleInfo* added = registry.FindModule("Colores");
  QVERIFY(added);
  QCOMPARE(added->Category, registry.FindCategory("Tablas"));
  QCOMPARE(registry.Modules(registry.ModuleCount() - 1), added);
}

void AddedModuleTest::browsesAndSaves() {
  BrowserFixture fixture;
  fixture.db().exec(
      "create table COLORES (NOMBRE varchar(20) not null primary key, CODIGO "
      "char(7))");
  fixture.db().exec("insert into COLORES values ('Azul', '#0000ff')");
  fixture.db().exec("insert into COLORES values ('Rojo', '#ff0000')");
  fixture.db().exec("insert into COLORES values ('Verde', '#00ff00')");

  ModuleInfoManager().ShowModule("Colores", BrowserFixture::host());
  auto* frame = qobject_cast<TwndColores*>(ModuleInfoManager().FindModule("Colores")->Frame());
  QVERIFY(frame);
  QVERIFY(frame->isVisible());
  // All nine actions are the browser's; the grid shows the rows and the moves follow them.
  for (int i = 0; i < 9; ++i) QVERIFY(AppActions()->ActionByIndex(i)->isVisible());
  const QAbstractItemModel* rows = frame->Grid()->model();
  QCOMPARE(rows->data(rows->index(0, 0)).toString(), "Azul");
  QVERIFY(BrowserFixture::Execute(frame, kAcUltimo));
  QCOMPARE(frame->dsGeneral()->DataSet()->FieldByName("NOMBRE").Value().toString(), "Verde");

  // Modify on the record page and save: committed for another attachment.
  QVERIFY(BrowserFixture::Execute(frame, kAcModificar));
  QCOMPARE(frame->PageControl()->currentIndex(), int(TTableBrowser::kRecordPage));
  TypeInto(frame->fieldCODIGO, "#008000");
  PressOnFocus(Qt::Key_Return);
  // Enter on the last field follows the last-field rule with nothing wired by hand: the value
  // only now reaches the record, so there is nothing to offer to save, and the focus goes
  // back to the key edit.
  QVERIFY(fixture.dialogs().messages.isEmpty());
  QCOMPARE(FocusName(), QStringLiteral("fieldNOMBRE"));
  QVERIFY(BrowserFixture::Execute(frame, kAcGuardar));
  QVERIFY2(fixture.Errors().isEmpty(), qPrintable(fixture.Errors().join('\n')));
  QCOMPARE(fixture.db().scalar("select CODIGO from COLORES where NOMBRE = 'Verde'").toString(),
           "#008000");
  ModuleInfoManager().Modules(ModuleInfoManager().ModuleCount() - 1)->FreeFrame();
}

QTEST_MAIN(AddedModuleTest)
#include "tst_AddedModule.moc"
