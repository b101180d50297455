// The error box with long values: a value too long to show is cut in its middle, so the box
// fits the screen while the sentence and the value's two ends stay, and the whole message is
// behind the details button.

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "toolkit/ui/Dialogs.h"
#include "toolkit/ui/ErrorDisplay.h"

namespace {

const QString kEllipsis = QString(QChar(0x2026));

}  // namespace

class TestErrorDisplay : public QObject {
  Q_OBJECT

 private slots:
  void longValuesAreCut_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    const QString digits(5000, QLatin1Char('7'));
    const QString ends(44, QLatin1Char('7'));
    QTest::newRow("short message") << "El valor '12' no es válido"
                                   << "El valor '12' no es válido.";
    QTest::newRow("100 characters stay")
        << "x " + QString(100, 'a') << "x " + QString(100, 'a') + ".";
    QTest::newRow("101 characters are cut")
        << "x " + QString(101, 'a') << "x " + QString(45, 'a') + kEllipsis + QString(45, 'a') + ".";
    QTest::newRow("5,000 digits in quotes")
        << "El valor '" + digits + "' está fuera del rango permitido para el campo N"
        << "El valor '" + ends + kEllipsis + ends +
               "' está fuera del rango permitido para el campo N.";
    QTest::newRow("two long values, blanks kept")
        << QString(200, 'a') + "\n  " + QString(200, 'b')
        << QString(45, 'a') + kEllipsis + QString(45, 'a') + "\n  " + QString(45, 'b') + kEllipsis +
               QString(45, 'b') + ".";
    // A character beyond the first plane is never cut in half.
    const QString clef = QString::fromUtf8("\xf0\x9d\x84\x9e");  // two UTF-16 units
    QTest::newRow("cut beside a surrogate pair")
        << QString(44, 'a') + clef + QString(100, 'b')
        << QString(44, 'a') + clef + kEllipsis + QString(45, 'b') + ".";
    // Many short words: the text itself is cut, keeping its beginning and its end.
    const QString words = QString("palabra ").repeated(400) + "fin";
    QTest::newRow("very long text")
        << words << words.left(700) + kEllipsis + words.right(700) + ".";
  }
  void longValuesAreCut() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorBoxText(message), shown);
  }

  // The real box with a 5,000-digit value: no wider than the screen, the value's ends in
  // view, the whole message behind the details button.
  void boxWithALongValueFitsTheScreen() {
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Corvandel"));
    const QString message = "El valor '" + QString(5000, QLatin1Char('7')) +
                            "' está fuera del rango permitido para el campo N";
    int width = 0;
    QString text;
    QString details;
    bool seen = false;
    std::function<void()> look = [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) {
        QTimer::singleShot(10, qApp, look);
        return;
      }
      seen = true;
      width = box->frameGeometry().width();
      text = box->text();
      details = box->detailedText();
      box->done(0);
    };
    QTimer::singleShot(0, qApp, look);
    ShowErrorMessage(message, QStringLiteral("texto del motor"));
    QVERIFY(seen);
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    QVERIFY2(width <= screenWidth, qPrintable(QString("%1 > %2").arg(width).arg(screenWidth)));
    QVERIFY(text.startsWith("El valor '777"));
    QVERIFY(text.contains(kEllipsis));
    QVERIFY(text.endsWith("777' está fuera del rango permitido para el campo N."));
    QCOMPARE(details, message + "\n\ntexto del motor");
  }
};

QTEST_MAIN(TestErrorDisplay)
#include "tst_ErrorDisplay.moc"
