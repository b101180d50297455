// The data-aware picture: a PNG blob stretched over the control, anything else shown empty
// without complaint, no blob read while the control is hidden; pictures loaded from files,
// dropped, saved, copied, pasted and removed through the context menu and the keys, stored
// byte for byte; a visible focus frame.

#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "tests/support/ContextMenu.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/ui/UiTestDatabase.h"
#include "toolkit/ui/DBImage.h"
#include "toolkit/ui/PictureBytes.h"

namespace {

// 4 x 4 pixels: red, green, blue and yellow quarters.
QByteArray QuarterPicture() {
  // Encoded anew on each call. Tests compare stored bytes with a fresh call, so the same image
  // must give the same PNG bytes every time within one run.
  QImage image(4, 4, QImage::Format_RGB32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      image.setPixelColor(x, y,
                          y < 2 ? (x < 2 ? Qt::red : Qt::green) : (x < 2 ? Qt::blue : Qt::yellow));
  // The buffer writes into png while it is open, so the array holds the whole file once save
  // returns.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

// Encodes in memory with Qt's own writer for the named format. Tests use it for JPEG and BMP
// contents, and for a PNG that differs from the quarter picture.
QByteArray Encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// The CRC that closes each PNG chunk, worked out bit by bit over the chunk's type and data but not
// its length. For the four bytes IEND it gives 0xae426082, the value written out at the end of
// PngHeaderOnly.
quint32 Crc32(const QByteArray& bytes) {
  quint32 crc = 0xffffffffu;
  for (char c : bytes) {
    // The cast matters where char is signed: a byte such as 0x89 would otherwise be extended with
    // ones and disturb the upper 24 bits.
    crc ^= quint8(c);
    // The subtraction makes a mask: all ones when the lowest bit is set, zero when it is not, so
    // the polynomial is applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The quarter picture as a PNG of exactly size bytes: a private chunk before the end chunk
// carries the filler, which every reader skips.
QByteArray PictureOfSize(qsizetype size) {
  QByteArray png = QuarterPicture();
  // The end chunk has no data: 4 bytes of length, 4 of type and 4 of CRC.
  constexpr qsizetype kEndChunk = 12;
  constexpr qsizetype kChunkOverhead = 12;
  // If the encoded picture took 80 bytes, a size of 65536 would leave 65536 - 80 - 12 = 65444
  // bytes of filler.
  const qsizetype filler = size - png.size() - kChunkOverhead;
  // The smallest size that can be asked for is the encoded picture plus 12 bytes, which gives a
  // chunk with no filler.
  Q_ASSERT(filler >= 0);
  QByteArray chunk(4, Qt::Uninitialized);
  // PNG numbers are big-endian, and the length counts the data alone, without type or CRC.
  qToBigEndian(quint32(filler), chunk.data());
  // The case of the letters carries meaning in PNG: a small first letter marks a chunk that
  // readers may ignore, a small second one a private chunk.
  QByteArray typed = QByteArray("cvPd") + QByteArray(filler, 'x');
  // Marks in the uniform filler let a comparison notice blocks that were swapped or repeated. The
  // step is 3 more than 4096, so the marks drift through such blocks: index 4 gets 4, index 4103
  // gets 87, index 8202 gets 170.
  for (qsizetype i = 4; i < typed.size(); i += 4099) typed[i] = char(i % 251);
  chunk += typed;
  QByteArray crc(4, Qt::Uninitialized);
  // Must come after the marks are set, since the CRC covers them.
  qToBigEndian(Crc32(typed), crc.data());
  chunk += crc;
  // The end chunk has to stay last, so the filler goes in just ahead of its 12 bytes, behind the
  // pixel data.
  png.insert(png.size() - kEndChunk, chunk);
  return png;
}

// A PNG whose header claims width x height pixels of 8-bit RGB, with a token of pixel data:
// enough for a reader that judges the size before decoding.
QByteArray PngHeaderOnly(quint32 width, quint32 height) {
  // The type goes in front of the data because the CRC is taken over both together.
  QByteArray ihdr("IHDR");
  QByteArray field(4, Qt::Uninitialized);
  qToBigEndian(width, field.data());
  ihdr += field;
  qToBigEndian(height, field.data());
  ihdr += field;
  // Bit depth 8, colour type 2 (RGB), then compression, filter and interlace methods 0. The
  // explicit length is needed because the bytes include zeros, which would end a plain C string.
  ihdr += QByteArray("\x08\x02\x00\x00\x00", 5);
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  // Width, height and the five bytes above make 4 + 4 + 5 = 13 bytes of data; the type is not
  // counted.
  qToBigEndian(quint32(13), field.data());
  png += field + ihdr;
  qToBigEndian(Crc32(ihdr), field.data());
  png += field;
  const QByteArray idat = QByteArray("IDAT") + QByteArray("\x78\x9c\x03\x00", 4);
  // Takes the 4 letters of the type off again, leaving a data length of 4.
  qToBigEndian(quint32(idat.size() - 4), field.data());
  png += field + idat;
  qToBigEndian(Crc32(idat), field.data());
  png += field;
  // A complete end chunk with its CRC already worked out. It starts with zeros, so the length of
  // 12 must be given.
  png += QByteArray("\x00\x00\x00\x00IEND\xae\x42\x60\x82", 12);
  return png;
}

}  // namespace

// Drives a real DBImage over a small ITEMS table: row 1 holds the quarter picture, row 2 bytes
// that are no picture, row 3 nothing. A test picks its row, acts through keys, menu, clipboard or
// drop events, and then checks the dataset state, the field value, the painted result or the
// database itself. Answers to file dialogs are queued before the action that opens the dialog.
class TestDBImage : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before every data row, but after the _data function, so _data functions
  // cannot use the database or the dataset. The pictures are stored before Open so that the
  // dataset finds them.
  void init() {
    db_ = std::make_unique<UiTestDatabase>();
    db_->CreateItems(3);
    db_->SetPicture(1, QuarterPicture());
    db_->SetPicture(2, QByteArray("esto no es una imagen"));
    items_ = &db_->Items();
    items_->Open();
    source_.SetDataSet(items_);
  }
  // source_ lives as long as the test object, so it has to let go of the dataset before the
  // database behind it is destroyed.
  void cleanup() {
    source_.SetDataSet(nullptr);
    db_.reset();
  }

  // A shown, active control on the ITEMS row with that ID.
  std::unique_ptr<DBImage> ShownOn(int id) {
    // Returns null instead of using QVERIFY, whose bare return does not compile in a function with
    // a result. Callers check the pointer themselves.
    if (!items_->Locate("ID", id)) return nullptr;
    auto image = std::make_unique<DBImage>();
    image->SetDataSource(&source_);
    image->SetDataField("PIC");
    image->resize(120, 120);
    image->show();
    image->activateWindow();
    // Keyboard focus only takes effect in an active window, so the wait comes before setFocus;
    // without it the key tests could miss the control.
    if (!QTest::qWaitForWindowActive(image.get())) return nullptr;
    image->setFocus();
    return image;
  }

  // Gives the path back, or a null string when the file could not be opened or fully written. An
  // existing file of that name is overwritten.
  QString WriteFile(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    return path;
  }

  // Stores a picture with the dataset closed, as another program would have.
  void ReplacePicture(int id, const QByteArray& bytes) {
    // Reopening gives up the current row, so call this before ShownOn, which locates the row
    // again.
    items_->Close();
    db_->SetPicture(id, bytes);
    items_->Open();
  }

  // Asks the database directly, past the dataset and the control, so it shows what was really
  // stored rather than what an edit holds. A null column comes back as an empty array.
  QByteArray StoredPicture(int id) {
    return db_->fixture()
        .scalar(QStringLiteral("select PIC from ITEMS where ID = %1").arg(id))
        .toByteArray();
  }

  void pictureIsStretchedOverTheControl() {
    DBImage image;
    image.SetDataSource(&source_);
    image.SetDataField("PIC");
    image.resize(150, 120);
    image.show();
    QVERIFY(QTest::qWaitForWindowExposed(&image));
    const QImage shown = image.grab().toImage();
    // Showing and grabbing may paint more than once, yet the blob is fetched a single time.
    QCOMPARE(image.BlobReads(), 1);
    QCOMPARE(image.Picture().size(), QSize(4, 4));
    const QRect inside = image.contentsRect();
    // Takes fractions of the contents area. On 150 x 120 pixels (0.85, 0.15) is the point (127,
    // 18), well inside the green quarter and away from the blended edges that smooth scaling may
    // produce.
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
    // Stands in for the message boxes, so the last check can prove that none was raised.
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
    // The centre serves as reference and three points on the diagonal must match it, so a partial
    // picture or a drawn placeholder would show up.
    const QColor background = shown.pixelColor(image.contentsRect().center());
    for (double f : {0.2, 0.5, 0.8})
      QCOMPARE(shown.pixelColor(int(60 * f), int(60 * f)), background);
    QVERIFY(dialogs.messages.isEmpty());
  }

  void hiddenPictureIsNotRead() {
    QTabWidget pages;
    pages.addTab(new QLabel("rejilla"), "Rejilla");
    // The tab widget becomes the parent and deletes the control at the end of the test, before
    // cleanup detaches the source.
    auto* image = new DBImage;
    image->SetDataSource(&source_);
    image->SetDataField("PIC");
    pages.addTab(image, "Ficha");
    pages.resize(300, 200);
    pages.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pages));
    // Two moves that end on the first row again, whose picture is then there to be read when the
    // page is opened.
    items_->Next();
    items_->First();
    QCoreApplication::processEvents();
    QCOMPARE(image->BlobReads(), 0);

    pages.setCurrentIndex(1);
    // The read comes with showing and painting the page, which needs the event loop, hence the
    // retrying comparison.
    QTRY_COMPARE(image->BlobReads(), 1);
    QVERIFY(!image->Picture().isNull());
    image->repaint();
    QCOMPARE(image->BlobReads(), 1);  // painting again reuses the picture

    pages.setCurrentIndex(0);
    // Two moves while hidden must cost one read when the page comes back, not one per row passed:
    // the count goes from 1 to 2.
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
    // The key code is copied out during the signal, because the event does not outlive its
    // delivery.
    connect(&image, &DBImage::keyPress, this, [&](QKeyEvent* event) { keys << event->key(); });
    QTest::keyClick(&image, Qt::Key_Return);
    QCOMPARE(keys, QList<int>({Qt::Key_Return}));
    // A key that is merely reported must not start an edit.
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
    // 7 x 5 cannot be mistaken for the 4 x 4 picture of row 1, so the size alone tells which
    // picture is shown.
    QImage pasted(7, 5, QImage::Format_RGB32);
    pasted.fill(Qt::magenta);
    QGuiApplication::clipboard()->setImage(pasted);
    QTest::keyClick(&image, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(items_->State(), DatasetState::Edit);
    QVERIFY(items_->Modified());
    items_->Post();
    // Painting makes the control take up the field's current value, so Picture is looked at after
    // a grab. The other tests do the same.
    image.grab();
    QCOMPARE(image.Picture().size(), QSize(7, 5));
    QCOMPARE(image.Picture().pixelColor(3, 2), QColor(Qt::magenta));
  }

  void loadedFileIsStoredByteForByte_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("small PNG") << QuarterPicture();
    QImage photo(40, 30, QImage::Format_RGB32);
    photo.fill(QColor(20, 120, 200));
    QTest::newRow("JPEG") << Encoded(photo, "JPEG");
    // One byte below, at and above 2^16, where a 16-bit length or a 64 KB block would overflow,
    // and a size that needs 77 such blocks.
    for (qsizetype size : {65535, 65536, 65537, 5000000})
      QTest::addRow("PNG of %lld bytes", qlonglong(size)) << PictureOfSize(size);
    // More pixels than Qt decodes by default (128 MB of pixels), in a file of a few hundred KB.
    QImage large(6000, 6000, QImage::Format_RGB32);
    // 36 million pixels of 4 bytes are 144,000,000 bytes, above the 134,217,728 of the default
    // limit. The single colour is what keeps the file small.
    large.fill(QColor(90, 160, 60));
    QTest::newRow("36-megapixel JPEG") << Encoded(large, "JPEG");
  }
  void loadedFileIsStoredByteForByte() {
    QFETCH(QByteArray, bytes);
    ScriptedDialogs dialogs;
    auto image = ShownOn(3);
    QVERIFY(image);
    // PNG and JPEG contents share this name, so the extension gives no hint of the format.
    const QString path = WriteFile("cargada.img", bytes);
    dialogs.QueueOpenFileAnswer(path);
    ChooseFromContextMenu(image.get(), QStringLiteral("Cargar imagen…"));
    QCOMPARE(dialogs.fileRequests.size(), 1);
    QCOMPARE(dialogs.fileRequests[0].caption, QStringLiteral("Cargar imagen"));
    QCOMPARE(dialogs.fileRequests[0].filterDescription, QStringLiteral("Imágenes"));
    for (const char* pattern : {"*.png", "*.jpg", "*.jpeg", "*.bmp", "*.gif"})
      QVERIFY2(dialogs.fileRequests[0].filterPattern.split(' ').contains(pattern), pattern);
    QVERIFY(dialogs.messages.isEmpty());
    // Loading started the edit, as typing does, and the record holds the new value.
    QCOMPARE(items_->State(), DatasetState::Edit);
    QVERIFY(items_->Modified());
    items_->Post();
    db_->fixture().transaction().CommitRetaining();

    QVERIFY(StoredPicture(3) == bytes);
    // Closing and reopening makes the dataset fetch the value again, so the next check does not
    // just see what the edit left in memory.
    items_->Close();
    items_->Open();
    QVERIFY(items_->Locate("ID", 3));
    QVERIFY(image->GetField()->Value().toByteArray() == bytes);
    image->grab();
    QCOMPARE(image->Picture().size(), QImage::fromData(bytes).size());
  }

  // Makes what the user picks at path: a file of those bytes, or for a kind in angle brackets
  // something else at that name. False when this system cannot make it.
  bool MakeOddFile(const QString& path, const QString& kind, const QByteArray& bytes) {
    // The POSIX calls below take the name as bytes in the file system's encoding.
    const QByteArray name = QFile::encodeName(path);
    // What an earlier row left there goes first; a link is removed, never what it leads to.
    if (QFileInfo(path).isSymLink() || !QFileInfo(path).isDir())
      QFile::remove(path);
    else
      QDir(path).removeRecursively();
    // mkfifo and symlink both fail when the name already exists, which is why the old entry was
    // removed first.
    if (kind == "<fifo>") return mkfifo(name.constData(), 0600) == 0;
    // The device never reports an end, so code that read until the end of the file would not come
    // back.
    if (kind == "<link to /dev/zero>") return symlink("/dev/zero", name.constData()) == 0;
    if (kind == "<directory>") return QDir().mkdir(path);
    if (kind == "<link to a directory>") {
      const QString folder = dir_.filePath("carpeta");
      return QDir().mkpath(folder) &&
             symlink(QFile::encodeName(folder).constData(), name.constData()) == 0;
    }
    // symlink does not ask whether its target exists, and no test creates "nada".
    if (kind == "<dangling link>")
      return symlink(QFile::encodeName(dir_.filePath("nada")).constData(), name.constData()) == 0;
    // WriteFile puts the file in dir_ under its bare name, so path has to lie directly in that
    // directory.
    if (!WriteFile(QFileInfo(path).fileName(), bytes).isEmpty()) {
      if (kind != "<unreadable>") return true;
      // Permissions go after the bytes are written. A later row can still delete the file, since
      // that depends on the directory's mode and not on the file's.
      return chmod(name.constData(), 0) == 0;
    }
    return false;
  }

  // Everything a user may pick that is no picture to load, each refused at once with the
  // sentence that says why; the record keeps its picture.
  void refusedFileKeepsThePicture_data() {
    QTest::addColumn<QString>("kind");  // a kind in angle brackets, else a plain file of bytes
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QString notAPicture =
        QStringLiteral("El archivo «rechazada.img» no es una imagen que se pueda mostrar.");
    QTest::newRow("text") << "" << QByteArray("esto no es una imagen\r\n") << notAPicture;
    QTest::newRow("empty file") << "" << QByteArray("")
                                << QStringLiteral("El archivo «rechazada.img» está vacío.");
    QTest::newRow("one byte") << "" << QByteArray("P") << notAPicture;
    // The cut falls in the filler, behind complete pixel data. A decoder that stopped after the
    // pixels could still show something, but the file must be refused.
    QTest::newRow("cut-off PNG") << "" << PictureOfSize(70000).left(30000) << notAPicture;
    // A single byte over the limit. Rounded to one decimal the size reads 16,0 MB, the same figure
    // as the limit it exceeds.
    QTest::newRow("over 16 MB") << "" << PictureOfSize(kMaxPictureBytes + 1)
                                << QStringLiteral(
                                       "El archivo «rechazada.img» ocupa 16,0 MB y el límite de "
                                       "una imagen es de 16 MB.");
    // 400 million pixels claimed by a file of 61 bytes: the size in bytes passes, so the refusal
    // has to come from the dimensions in the header.
    QTest::newRow("too many pixels")
        << "" << PngHeaderOnly(20000, 20000)
        << QStringLiteral(
               "La imagen «rechazada.img» mide 20.000 x 20.000 píxeles y una imagen "
               "puede tener como mucho 134 millones de píxeles.");
    // Opening a FIFO for reading normally waits for a writer and none ever comes, so the kind of
    // file must be known before a blocking open.
    QTest::newRow("FIFO") << "<fifo>" << QByteArray()
                          << QStringLiteral(
                                 "«rechazada.img» es una tubería (FIFO), no un archivo "
                                 "normal.");
    // A link is judged by what it leads to: here the message speaks of a device, below of a
    // folder. Only a link that leads nowhere is named as a link.
    QTest::newRow("link to /dev/zero")
        << "<link to /dev/zero>" << QByteArray()
        << QStringLiteral("«rechazada.img» es un dispositivo, no un archivo.");
    QTest::newRow("directory") << "<directory>" << QByteArray()
                               << QStringLiteral("«rechazada.img» es una carpeta, no un archivo.");
    QTest::newRow("link to a directory")
        << "<link to a directory>" << QByteArray()
        << QStringLiteral("«rechazada.img» es una carpeta, no un archivo.");
    QTest::newRow("dangling link")
        << "<dangling link>" << QByteArray()
        << QStringLiteral("El enlace «rechazada.img» lleva a un archivo que no existe.");
    // The contents are a valid picture, so the missing permission is the only ground for refusal.
    QTest::newRow("unreadable") << "<unreadable>" << QuarterPicture()
                                << QStringLiteral(
                                       "No tiene permiso para leer el archivo «rechazada.img».");
  }
  void refusedFileKeepsThePicture() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    if (kind == "<unreadable>" && geteuid() == 0) QSKIP("file modes do not stop the superuser");
    ScriptedDialogs dialogs;
    auto image = ShownOn(1);
    QVERIFY(image);
    image->grab();
    // Taken after a grab, so it is the decoded picture and can be compared pixel by pixel after
    // the refusal.
    const QImage before = image->Picture();
    QVERIFY(!before.isNull());
    const QString path = dir_.filePath("rechazada.img");
    QVERIFY(MakeOddFile(path, kind, bytes));
    dialogs.QueueOpenFileAnswer(path);
    QTest::keyClick(image.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].icon, DialogIcon::Error);
    QCOMPARE(dialogs.messages[0].text, message);
    // Still browsing: a refused file must not even open the edit.
    QCOMPARE(items_->State(), DatasetState::Browse);
    image->grab();
    QCOMPARE(image->Picture(), before);
    QVERIFY(StoredPicture(1) == QuarterPicture());
  }

  // A picture loaded but not saved yet stays in the record when the next pick is refused, also
  // when it is dropped rather than chosen.
  void refusedFileKeepsThePendingEdit_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("dropped");
    QTest::newRow("FIFO chosen") << "<fifo>" << false;
    QTest::newRow("link to /dev/zero dropped") << "<link to /dev/zero>" << true;
  }
  // Row 3 first gets a valid picture that stays unposted, then an odd file. The refusal may
  // neither cancel the edit nor touch the bytes already in it.
  void refusedFileKeepsThePendingEdit() {
    QFETCH(QString, kind);
    QFETCH(bool, dropped);
    ScriptedDialogs dialogs;
    auto image = ShownOn(3);
    QVERIFY(image);
    const QByteArray loaded = PictureOfSize(65536);
    dialogs.QueueOpenFileAnswer(WriteFile("primera.png", loaded));
    QTest::keyClick(image.get(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(items_->State(), DatasetState::Edit);
    const QString path = dir_.filePath("rara");
    QVERIFY(MakeOddFile(path, kind, {}));
    if (dropped) {
      // Gone at the end of this block, while the message is awaited further down; work done after
      // the drop cannot rely on it.
      QMimeData data;
      data.setUrls({QUrl::fromLocalFile(path)});
      const QPointF at = image->rect().center();
      QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
      QApplication::sendEvent(image.get(), &enter);
      QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
      QApplication::sendEvent(image.get(), &drop);
    } else {
      dialogs.QueueOpenFileAnswer(path);
      QTest::keyClick(image.get(), Qt::Key_O, Qt::ControlModifier);
    }
    // A drop may be dealt with after its event has returned, so the message is waited for. For the
    // chosen file the same check simply passes at once.
    QTRY_COMPARE(dialogs.messages.size(), 1);
    QCOMPARE(items_->State(), DatasetState::Edit);
    QVERIFY(image->GetField()->Value().toByteArray() == loaded);
  }

  void cancelBringsTheOldPictureBack() {
    ScriptedDialogs dialogs;
    auto image = ShownOn(1);
    QVERIFY(image);
    QImage other(9, 9, QImage::Format_RGB32);
    other.fill(Qt::cyan);
    dialogs.QueueOpenFileAnswer(WriteFile("otra.png", Encoded(other, "PNG")));
    ChooseFromContextMenu(image.get(), QStringLiteral("Cargar imagen…"));
    image->grab();
    QCOMPARE(image->Picture().size(), QSize(9, 9));
    // Cancel must also reach the control: the next grab has to show 4 x 4 instead of 9 x 9.
    items_->Cancel();
    image->grab();
    QCOMPARE(image->Picture().size(), QSize(4, 4));
    QVERIFY(image->GetField()->Value().toByteArray() == QuarterPicture());
  }

  void droppedFileLoads() {
    ScriptedDialogs dialogs;
    auto image = ShownOn(3);
    QVERIFY(image);
    const QByteArray bytes = PictureOfSize(65536);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(WriteFile("soltada.png", bytes))});
    const QPointF at = image->rect().center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(image.get(), &enter);
    // In a real drag Qt delivers a drop only to a widget that accepted the enter event, so both
    // acceptances are checked.
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(image.get(), &drop);
    QVERIFY(drop.isAccepted());
    QTRY_COMPARE(items_->State(), DatasetState::Edit);
    QVERIFY(image->GetField()->Value().toByteArray() == bytes);
    QVERIFY(dialogs.messages.isEmpty());
  }

  void savedFileHoldsTheStoredBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("extension");
    QImage photo(30, 20, QImage::Format_RGB32);
    photo.fill(QColor(200, 80, 10));
    QTest::newRow("PNG") << PictureOfSize(65537) << "png";
    QTest::newRow("JPEG") << Encoded(photo, "JPEG") << "jpg";
    QTest::newRow("BMP") << Encoded(photo, "BMP") << "bmp";
  }
  // The proposed name, the filter and the suffix all follow from the stored bytes, as the table
  // has no file name. JPEG data must give "jpg", not "jpeg".
  void savedFileHoldsTheStoredBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, extension);
    // Before ShownOn, because it closes and reopens the dataset.
    ReplacePicture(2, bytes);
    ScriptedDialogs dialogs;
    auto image = ShownOn(2);
    QVERIFY(image);
    const QString path = dir_.filePath("guardada." + extension);
    dialogs.QueueSaveFileAnswer(path);
    ChooseFromContextMenu(image.get(), QStringLiteral("Guardar imagen como…"));
    QCOMPARE(dialogs.saveRequests.size(), 1);
    QCOMPARE(dialogs.saveRequests[0].caption, QStringLiteral("Guardar imagen como"));
    QCOMPARE(dialogs.saveRequests[0].proposedFileName, "imagen." + extension);
    QCOMPARE(dialogs.saveRequests[0].filterPattern, "*." + extension);
    QCOMPARE(dialogs.saveRequests[0].defaultSuffix, extension);
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll() == bytes);
    // Saving to a file only reads the record and leaves it out of edit mode.
    QCOMPARE(items_->State(), DatasetState::Browse);
  }

  // The filler chunk is the witness: a picture encoded again from its pixels would lose it, so
  // equal bytes show that the original data went through the clipboard. The 4 x 4 image check
  // covers programs that paste only pixels.
  void copiedPicturePastesTheSameBytes() {
    const QByteArray bytes = PictureOfSize(70000);
    ReplacePicture(2, bytes);
    auto image = ShownOn(2);
    QVERIFY(image);
    QTest::keyClick(image.get(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->image().size(), QSize(4, 4));
    QVERIFY(items_->Locate("ID", 3));
    ChooseFromContextMenu(image.get(), QStringLiteral("Pegar"));
    QCOMPARE(items_->State(), DatasetState::Edit);
    items_->Post();
    db_->fixture().transaction().CommitRetaining();
    QVERIFY(StoredPicture(3) == bytes);
  }

  void pastedFileIsStoredAsItIs() {
    const QByteArray bytes = PictureOfSize(65537);
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(WriteFile("copiada.png", bytes))});
    // The clipboard takes ownership of the mime data, so it is made with new and not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    auto image = ShownOn(3);
    QVERIFY(image);
    ChooseFromContextMenu(image.get(), QStringLiteral("Pegar"));
    QCOMPARE(items_->State(), DatasetState::Edit);
    QVERIFY(image->GetField()->Value().toByteArray() == bytes);
  }

  void removeLeavesTheRecordWithoutPicture() {
    ScriptedDialogs dialogs;
    auto image = ShownOn(1);
    QVERIFY(image);
    QTest::keyClick(image.get(), Qt::Key_Delete);
    QCOMPARE(items_->State(), DatasetState::Edit);
    QVERIFY(items_->Modified());
    // Removing leaves a null, not an empty blob; the query at the end confirms the same in the
    // database through an invalid QVariant.
    QVERIFY(image->GetField()->IsNull());
    items_->Post();
    db_->fixture().transaction().CommitRetaining();
    QVERIFY(!db_->fixture().scalar("select PIC from ITEMS where ID = 1").isValid());
  }

  // The five flags follow the order of the menu: load, save, copy, paste, remove.
  void menuOffersWhatTheRecordAllows_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QByteArray>("stored");  // null: as the fixture stored it
    QTest::addColumn<QList<bool>>("enabled");
    QTest::newRow("a picture") << 1 << QByteArray() << QList<bool>{true, true, true, true, true};
    QTest::newRow("no picture") << 3 << QByteArray()
                                << QList<bool>{true, false, false, true, false};
    // Bytes that are no picture can still be saved to a file, but not copied as a picture.
    QTest::newRow("not a picture")
        << 2 << QByteArray() << QList<bool>{true, true, false, true, true};
    // Empty but not null, so the test does store it. The field then has a value that can be
    // removed, yet no bytes to save or copy.
    QTest::newRow("empty picture")
        << 2 << QByteArray("") << QList<bool>{true, false, false, true, true};
  }
  void menuOffersWhatTheRecordAllows() {
    QFETCH(int, id);
    QFETCH(QByteArray, stored);
    QFETCH(QList<bool>, enabled);
    if (!stored.isNull()) ReplacePicture(id, stored);
    // Every row gets a picture on the clipboard, so Paste is expected to be enabled throughout.
    QGuiApplication::clipboard()->setImage(QImage::fromData(QuarterPicture()));
    auto image = ShownOn(id);
    QVERIFY(image);
    QMenu* menu = OpenContextMenu(image.get());
    QVERIFY(menu);
    QStringList captions;
    QList<bool> states;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      // Works on a copy and drops the & of the keyboard shortcuts, whose place is not part of this
      // test.
      captions << QString(action->text()).remove('&');
      states << action->isEnabled();
    }
    QCOMPARE(captions, QStringList({"Cargar imagen…", "Guardar imagen como…", "Copiar", "Pegar",
                                    "Quitar imagen"}));
    QCOMPARE(states, enabled);
    menu->close();
  }

  void focusIsFramedInTheHighlightColour() {
    auto image = ShownOn(1);
    QVERIFY(image);
    // One pixel inside the contents area: the focus frame covers it, and without focus the red
    // quarter shows there.
    const QPoint corner = image->contentsRect().topLeft() + QPoint(1, 1);
    const QColor highlight = image->palette().color(QPalette::Highlight);
    QVERIFY(image->hasFocus());
    QCOMPARE(image->grab().toImage().pixelColor(corner), highlight);
    image->clearFocus();
    QCOMPARE(image->grab().toImage().pixelColor(corner), QColor(Qt::red));
  }

 private:
  // One directory for the whole run, not emptied between tests, so files of earlier rows are still
  // there when a name is used again.
  QTemporaryDir dir_;
  std::unique_ptr<UiTestDatabase> db_;
  // Points into db_ and is valid only between init and cleanup.
  TableDataset* items_ = nullptr;
  DataSource source_;
};

QTEST_MAIN(TestDBImage)
#include "tst_DBImage.moc"
