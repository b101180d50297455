// The data-aware picture: a PNG blob stretched over the control, anything else shown empty
// without complaint, and no blob read while the control is hidden.

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTabWidget>
#include <QTest>

#include "tests/support/ScriptedDialogs.h"
#include "tests/ui/UiTestDatabase.h"
#include "toolkit/ui/DBImage.h"

namespace {

// 4 x 4 pixels: red, green, blue and yellow quarters.
QByteArray QuarterPicture() {
  QImage image(4, 4, QImage::Format_RGB32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      image.setPixelColor(x, y,
                          y < 2 ? (x < 2 ? Qt::red : Qt::green) : (x < 2 ? Qt::blue : Qt::yellow));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

}  // namespace

class TestDBImage : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    db_ = std::make_unique<UiTestDatabase>();
    db_->CreateItems(3);
    db_->SetPicture(1, QuarterPicture());
    db_->SetPicture(2, QByteArray("esto no es una imagen"));
    items_ = &db_->Items();
    items_->Open();
    source_.SetDataSet(items_);
  }
  void cleanup() {
    source_.SetDataSet(nullptr);
    db_.reset();
  }

  void pictureIsStretchedOverTheControl() {
    DBImage image;
    image.SetDataSource(&source_);
    image.SetDataField("PIC");
    image.resize(150, 120);
    image.show();
    QVERIFY(QTest::qWaitForWindowExposed(&image));
    const QImage shown = image.grab().toImage();
    QCOMPARE(image.BlobReads(), 1);
    QCOMPARE(image.Picture().size(), QSize(4, 4));
    const QRect inside = image.contentsRect();
    auto at = [&](double fx, double fy) {
      return shown.pixelColor(inside.left() + int(inside.width() * fx),
                              inside.top() + int(inside.height() * fy));
    };
    QCOMPARE(at(0.15, 0.15), QColor(Qt::red));
    QCOMPARE(at(0.85, 0.15), QColor(Qt::green));
    QCOMPARE(at(0.15, 0.85), QColor(Qt::blue));
    QCOMPARE(at(0.85, 0.85), QColor(Qt::yellow));
  }

  void anythingElseShowsEmpty_data() {
    QTest::addColumn<int>("id");
    QTest::newRow("not a picture") << 2;
    QTest::newRow("null") << 3;
  }
  void anythingElseShowsEmpty() {
    QFETCH(int, id);
    ScriptedDialogs dialogs;
    QVERIFY(items_->Locate("ID", id));
    DBImage image;
    image.SetDataSource(&source_);
    image.SetDataField("PIC");
    image.resize(60, 60);
    image.show();
    QVERIFY(QTest::qWaitForWindowExposed(&image));
    const QImage shown = image.grab().toImage();
    QVERIFY(image.Picture().isNull());
    const QColor background = shown.pixelColor(image.contentsRect().center());
    for (double f : {0.2, 0.5, 0.8})
      QCOMPARE(shown.pixelColor(int(60 * f), int(60 * f)), background);
    QVERIFY(dialogs.messages.isEmpty());
  }

  void hiddenPictureIsNotRead() {
    QTabWidget pages;
    pages.addTab(new QLabel("rejilla"), "Rejilla");
    auto* image = new DBImage;
    image->SetDataSource(&source_);
    image->SetDataField("PIC");
    pages.addTab(image, "Ficha");
    pages.resize(300, 200);
    pages.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pages));
    items_->Next();
    items_->First();
    QCoreApplication::processEvents();
    QCOMPARE(image->BlobReads(), 0);

    pages.setCurrentIndex(1);
    QTRY_COMPARE(image->BlobReads(), 1);
    QVERIFY(!image->Picture().isNull());
    image->repaint();
    QCOMPARE(image->BlobReads(), 1);  // painting again reuses the picture

    pages.setCurrentIndex(0);
    items_->Next();
    items_->Next();
    QCoreApplication::processEvents();
    QCOMPARE(image->BlobReads(), 1);
    pages.setCurrentIndex(1);
    QTRY_COMPARE(image->BlobReads(), 2);
  }

  void takesTheFocusAndReportsKeys() {
    DBImage image;
    image.SetDataSource(&source_);
    image.SetDataField("PIC");
    image.show();
    image.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&image));
    image.setFocus(Qt::TabFocusReason);
    QVERIFY(image.hasFocus());
    QList<int> keys;
    connect(&image, &DBImage::keyPress, this, [&](QKeyEvent* event) { keys << event->key(); });
    QTest::keyClick(&image, Qt::Key_Return);
    QCOMPARE(keys, QList<int>({Qt::Key_Return}));
    QCOMPARE(items_->State(), DatasetState::Browse);
  }

  void ctrlVPastesAPictureIntoTheRecord() {
    QVERIFY(items_->Locate("ID", 3));
    DBImage image;
    image.SetDataSource(&source_);
    image.SetDataField("PIC");
    image.show();
    image.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&image));
    image.setFocus();
    QImage pasted(7, 5, QImage::Format_RGB32);
    pasted.fill(Qt::magenta);
    QGuiApplication::clipboard()->setImage(pasted);
    QTest::keyClick(&image, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(items_->State(), DatasetState::Edit);
    QVERIFY(items_->Modified());
    items_->Post();
    image.grab();
    QCOMPARE(image.Picture().size(), QSize(7, 5));
    QCOMPARE(image.Picture().pixelColor(3, 2), QColor(Qt::magenta));
  }

 private:
  std::unique_ptr<UiTestDatabase> db_;
  TableDataset* items_ = nullptr;
  DataSource source_;
};

QTEST_MAIN(TestDBImage)
#include "tst_DBImage.moc"
