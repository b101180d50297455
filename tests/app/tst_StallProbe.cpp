// The stall probe: a held-up event loop is written down with the step it came in.

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "app/StallProbe.h"

// Holds up the event loop on purpose, from a button click or a shortcut's action, and then reads
// the log to see that the delay and the step were written. The log path reaches
// StallProbe::FromEnvironment through an environment variable, so each test sets or clears that
// variable before asking for a probe. Without the variable no probe is returned.
class TestStallProbe : public QObject {
  Q_OBJECT

 private slots:
  void stallsAreWrittenWithTheirStep_data() {
    QTest::addColumn<bool>("byClick");
    QTest::addColumn<QString>("step");
    QTest::newRow("shortcut") << false << "atajo acLento (Ctrl+J)";
    QTest::newRow("click") << true << "clic en btnLento";
  }
  void stallsAreWrittenWithTheirStep() {
    QFETCH(bool, byClick);
    QFETCH(QString, step);
    QTemporaryDir dir;
    const QString path = dir.filePath("stalls.log");
    qputenv("CORVANDEL_STALL_LOG", QFile::encodeName(path));
    const std::unique_ptr<StallProbe> probe = StallProbe::FromEnvironment();
    // Cleared before the first check, because a failing QVERIFY returns at once and would leave
    // the variable set for later tests.
    qunsetenv("CORVANDEL_STALL_LOG");
    QVERIFY(probe);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    auto* button = new QPushButton("Lento", &window);
    button->setObjectName("btnLento");
    layout->addWidget(edit);
    layout->addWidget(button);
    // The step holds the loop up well past the threshold.
    auto holdUp = [] {
      QElapsedTimer held;
      held.start();
      // Spins without returning to the event loop; a wait that processed events would cause no
      // stall.
      while (held.elapsed() < 4 * StallProbe::StallMs) {
      }
    };
    connect(button, &QPushButton::clicked, &window, holdUp);
    auto* action = new QAction(&window);
    action->setObjectName("acLento");
    action->setShortcut(QKeySequence("Ctrl+J"));
    window.addAction(action);
    connect(action, &QAction::triggered, &window, holdUp);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());

    if (byClick)
      QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                        button->mapTo(&window, button->rect().center()));
    else
      QTest::keyClick(window.windowHandle(), Qt::Key_J, Qt::ControlModifier);
    QString line;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          QFile file(path);
          if (!file.open(QIODevice::ReadOnly)) return false;
          // Runs again until a line matches or ten seconds pass, so a file not yet written only
          // means another try.
          for (const QByteArray& l : file.readAll().split('\n'))
            if (l.endsWith(step.toUtf8())) line = QString::fromUtf8(l);
          return !line.isEmpty();
        }(),
        10000);
    const QStringList parts = line.split('\t');
    QCOMPARE(parts.size(), 3);
    // The middle field is the measured time. Only the lower bound is checked; text that is no
    // number converts to 0 and fails.
    QVERIFY2(parts[1].toInt() > StallProbe::StallMs, qPrintable(line));
  }

  void noFileNoProbe() {
    qunsetenv("CORVANDEL_STALL_LOG");
    QVERIFY(!StallProbe::FromEnvironment());
  }
};

QTEST_MAIN(TestStallProbe)
#include "tst_StallProbe.moc"
