// Pictures on the species and animal record pages: a file loaded through the picture's context
// menu is an edit like typing, saved by the last-field question (committed byte for byte) and
// taken back by Cancelar.

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "framework/dmActions.h"
#include "modules/uAnimales.h"
#include "modules/uBiolife.h"
#include "tests/modules/BrowserFixture.h"
#include "tests/support/ContextMenu.h"
#include "toolkit/ui/DBImage.h"

// Runs one scenario against the Biolife and Animals browsers, once saving the loaded picture and
// once cancelling it. Each data row gets a new fixture, reads the stored bytes through the
// fixture's database, writes a PNG into a temporary folder and loads it through the context menu
// with a queued dialog answer. The two endings then differ: Yes must leave the loaded bytes in the
// row, Cancelar the bytes read at the start. The metatype declaration lets a QTest data column
// carry a BrowserKind.
Q_DECLARE_METATYPE(BrowserKind)

namespace {

struct PicturePage {
  const char* control;
  const char* select;  // the first row's stored picture
};

PicturePage PageOf(BrowserKind kind) {
  if (kind == BrowserKind::Biolife)
    return {"fieldGRAPHIC", "select GRAPHIC from BIOLIFE where SPECIES_NO = 90010"};
  return {"fieldBMP", "select BMP from ANIMALS where NAME = 'Cebra'"};
}

// Encodes the image again on every call. The test calls it once for the file and once for the
// expected value, so it relies on equal images giving equal PNG bytes.
QByteArray SunsetPicture() {
  QImage image(24, 16, QImage::Format_RGB32);
  image.fill(QColor(250, 140, 40));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

}  // namespace

class RecordPicturesTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { BrowserFixture::InstallOnce(); }

  void loadedPictureIsSavedOrCancelled_data() {
    QTest::addColumn<BrowserKind>("kind");
    QTest::addColumn<bool>("save");
    for (BrowserKind kind : {BrowserKind::Biolife, BrowserKind::Animals}) {
      const QByteArray name = FactsOf(kind).moduleName.toLatin1();
      QTest::addRow("%s: Enter on the picture, Yes", name.data()) << kind << true;
      QTest::addRow("%s: Cancelar", name.data()) << kind << false;
    }
  }
  void loadedPictureIsSavedOrCancelled() {
    QFETCH(BrowserKind, kind);
    QFETCH(bool, save);
    BrowserFixture fixture;
    TTableBrowser* frame = fixture.Make(kind);
    const PicturePage page = PageOf(kind);
    const QByteArray before = fixture.db().scalar(page.select).toByteArray();
    // The Cancelar rows compare against these bytes; with no stored picture, they could not show
    // that one was brought back.
    QVERIFY(!before.isEmpty());
    frame->PageControl()->setCurrentIndex(TTableBrowser::kRecordPage);
    auto* picture = frame->findChild<DBImage*>(page.control);
    QVERIFY(picture);
    QTRY_VERIFY(picture->isVisible());
    QCOMPARE(frame->dsGeneral()->State(), DatasetState::Browse);

    QTemporaryDir dir;
    const QString path = dir.filePath("atardecer.png");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(SunsetPicture());
    file.close();
    // Queued before the menu is used, because the file dialog is answered while the command runs.
    fixture.dialogs().QueueOpenFileAnswer(path);
    ChooseFromContextMenu(picture, QStringLiteral("Cargar imagen…"));
    QCOMPARE(frame->dsGeneral()->State(), DatasetState::Edit);
    QVERIFY(BrowserFixture::Enabled(kAcGuardar));
    QVERIFY(BrowserFixture::Enabled(kAcCancelar));
    // The Enter sent below goes to the focused widget, so loading has to leave the focus on the
    // picture.
    QCOMPARE(FocusName(), QString::fromLatin1(page.control));

    if (save) {
      fixture.dialogs().QueueMessageAnswer(DialogButton::Yes);
      PressOnFocus(Qt::Key_Return);
      QCOMPARE(fixture.dialogs().messages.size(), 1);
      QCOMPARE(fixture.dialogs().messages[0].text, QStringLiteral("¿Deseas grabar el registro?"));
      QCOMPARE(frame->dsGeneral()->State(), DatasetState::Browse);
      QVERIFY(fixture.db().scalar(page.select).toByteArray() == SunsetPicture());
      picture->grab();
      QCOMPARE(picture->Picture().size(), QSize(24, 16));
    } else {
      QVERIFY(BrowserFixture::Execute(frame, kAcCancelar));
      QCOMPARE(frame->dsGeneral()->State(), DatasetState::Browse);
      QVERIFY(fixture.db().scalar(page.select).toByteArray() == before);
      // The dataset's value in memory must be back too, not just the stored row.
      QVERIFY(picture->GetField()->Value().toByteArray() == before);
    }
    QVERIFY(fixture.Errors().isEmpty());
  }
};

QTEST_MAIN(RecordPicturesTest)
#include "tst_RecordPictures.moc"
