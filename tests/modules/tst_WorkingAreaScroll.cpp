// The record pages in the main window's working area at its designed size: a page larger than
// the area scrolls, and every control of it comes into view when the focus reaches it.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include "app/WorkingArea.h"
#include "modules/uAnimales.h"
#include "modules/uBiolife.h"
#include "modules/uEmpleados.h"
#include "tests/modules/BrowserFixture.h"

namespace {

// The working area of the window at its designed client size (601 x 351): the width right of
// the category column and the height between the action bar and the status bar.
constexpr QSize kDesignedWorkingArea(410, 305);

}  // namespace

class WorkingAreaScrollTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { BrowserFixture::InstallOnce(); }
  void everyRecordControlReachable_data();
  void everyRecordControlReachable();
};

void WorkingAreaScrollTest::everyRecordControlReachable_data() {
  QTest::addColumn<int>("kind");
  QTest::newRow("Employee") << int(BrowserKind::Employee);
  QTest::newRow("Biolife") << int(BrowserKind::Biolife);
  QTest::newRow("Animals") << int(BrowserKind::Animals);
}

void WorkingAreaScrollTest::everyRecordControlReachable() {
  QFETCH(int, kind);
  BrowserFixture fixture;
  TTableBrowser* frame = fixture.Make(BrowserKind(kind));
  WorkingArea area(nullptr);
  area.resize(kDesignedWorkingArea);
  auto* fill = new QVBoxLayout(area.Panel());
  fill->setContentsMargins(0, 0, 0, 0);
  frame->setParent(area.Panel());
  fill->addWidget(frame);
  area.show();
  area.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&area));
  // The grid page asks for no more room than the area has; the record page does not fit, so
  // once it is shown the area scrolls rather than cut it off.
  QTRY_COMPARE(area.verticalScrollBar()->maximum(), 0);
  frame->PageControl()->setCurrentIndex(TTableBrowser::kRecordPage);
  QTRY_VERIFY(area.verticalScrollBar()->maximum() > 0 || area.horizontalScrollBar()->maximum() > 0);
  QList<QWidget*> controls;
  for (const QString& name : FactsOf(BrowserKind(kind)).enterOrder)
    controls << frame->findChild<QWidget*>(name);
  controls << frame->btnVolver;
  QVERIFY(controls.size() > 2);
  for (QWidget* control : controls) {
    QVERIFY(control);
    control->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(control->hasFocus());
    const QRect shown(control->mapTo(area.viewport(), QPoint(0, 0)), control->size());
    QVERIFY2(area.viewport()->rect().contains(shown), qPrintable(control->objectName()));
  }
  frame->setParent(nullptr);
}

QTEST_MAIN(WorkingAreaScrollTest)
#include "tst_WorkingAreaScroll.moc"
