// What a browser reads and when: a dataset that cannot open leaves no frame, a large table
// opens without being fetched whole, pictures are read only when shown, and switching between
// modules that already have frames re-reads nothing.

#include <QApplication>
#include <QTest>

#include "data/Schema.h"
#include "framework/Modules.h"
#include "framework/dmActions.h"
#include "modules/uAnimales.h"
#include "modules/uEmpleados.h"
#include "tests/modules/BrowserFixture.h"

namespace {

// Frees every registered module's frame while the test's database is still there.
struct FreeRegistryFrames {
  ~FreeRegistryFrames() {
    for (int i = 0; i < ModuleInfoManager().ModuleCount(); ++i) {
      ModuleInfoManager().Modules(i)->FreeFrame();
    }
  }
};

bool Show(const QString& name) {
  const bool ok = RunGuarded([&] { ModuleInfoManager().ShowModule(name, BrowserFixture::host()); });
  QApplication::processEvents();
  return ok;
}

class ReReads : public DatasetObserver {
 public:
  void OnDataEvent(const DataEventArgs& args) override {
    if (args.event == DataEvent::DataSetChange || args.event == DataEvent::ActiveChange) ++count;
  }
  int count = 0;
};

}  // namespace

class BrowserLoadingTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { BrowserFixture::InstallOnce(); }

  void datasetThatCannotOpenLeavesNoFrame();
  void largeTableOpensWithoutFetchingItWhole();
  void picturesReadOnlyWhenShown();
  void switchingModulesReReadsNothing();
};

void BrowserLoadingTest::datasetThatCannotOpenLeavesNoFrame() {
  BrowserFixture fixture(false);  // no tables yet
  FreeRegistryFrames freeFrames;

  QVERIFY(!Show("Animals"));
  QCOMPARE(fixture.Errors().size(), 1);
  QVERIFY(!ModuleInfoManager().FindModule("Animals")->Frame());

  // Choosing it again tries again.
  CreateSchema(fixture.db().database(), fixture.db().transaction());
  QVERIFY2(Show("Animals"), qPrintable(fixture.Errors().join('\n')));
  QVERIFY(ModuleInfoManager().FindModule("Animals")->Frame());
  QVERIFY(ModuleInfoManager().FindModule("Animals")->Frame()->isVisible());
}

void BrowserLoadingTest::largeTableOpensWithoutFetchingItWhole() {
  BrowserFixture fixture(true, false);
  constexpr int kRows = 200000;
  fixture.db().exec(QStringLiteral("execute block as declare i integer = 1; begin "
                                   "while (i <= %1) do begin "
                                   "insert into EMPLOYEE (EMPNO, LASTNAME, FIRSTNAME, SALARY) "
                                   "values (:i, 'Apellido' || :i, 'Nombre', 30000 + :i); "
                                   "i = i + 1; end end")
                        .arg(kRows));
  auto* frame = fixture.Make<TwndEmpleados>();
  Dataset* dataset = frame->dsGeneral()->DataSet();
  QVERIFY(dataset->RowCount() > 0);
  QVERIFY2(dataset->RowCount() < 2000, qPrintable(QString::number(dataset->RowCount())));
  QVERIFY(dataset->CanFetchMore());

  // Scrolling down fetches more, still not everything.
  const int before = dataset->RowCount();
  frame->rejillaEmpleados->scrollToBottom();
  // The rows come once the connection is free: a background count may be on its way.
  QTRY_VERIFY(dataset->RowCount() > before);
  QVERIFY(dataset->RowCount() < kRows);
  // Last reaches the end.
  QVERIFY(BrowserFixture::Execute(frame, kAcUltimo));
  QCOMPARE(dataset->FieldByName("EMPNO").Value().toInt(), kRows);
}

void BrowserLoadingTest::picturesReadOnlyWhenShown() {
  BrowserFixture fixture;
  auto* frame = fixture.Make<TwndAnimales>();
  QApplication::processEvents();
  QCOMPARE(frame->fieldBMP->BlobReads(), 0);

  frame->ShowRecord(1);
  QTRY_COMPARE(frame->fieldBMP->BlobReads(), 1);
  QVERIFY(!frame->fieldBMP->Picture().isNull());
  QCOMPARE(frame->fieldBMP->Picture().size(), QSize(24, 16));
}

void BrowserLoadingTest::switchingModulesReReadsNothing() {
  BrowserFixture fixture;
  FreeRegistryFrames freeFrames;
  QVERIFY(Show("Employee"));
  QVERIFY(Show("Animals"));
  auto* animals = qobject_cast<TwndAnimales*>(ModuleInfoManager().FindModule("Animals")->Frame());
  QVERIFY(animals);
  animals->ShowRecord(1);
  QTRY_COMPARE(animals->fieldBMP->BlobReads(), 1);
  ReReads reReads;
  animals->dsGeneral()->DataSet()->AddObserver(&reReads);

  QVERIFY(Show("Biolife"));
  QVERIFY(Show("Employee"));
  QVERIFY(Show("Animals"));
  QVERIFY(Show("Biolife"));
  QVERIFY(Show("Animals"));
  QTest::qWait(50);

  animals->dsGeneral()->DataSet()->RemoveObserver(&reReads);
  QCOMPARE(reReads.count, 0);
  QCOMPARE(animals->fieldBMP->BlobReads(), 1);
  QCOMPARE(animals->pgcAnimales->currentIndex(), TTableBrowser::kRecordPage);
  QVERIFY2(fixture.Errors().isEmpty(), qPrintable(fixture.Errors().join('\n')));
}

QTEST_MAIN(BrowserLoadingTest)
#include "tst_BrowserLoading.moc"
