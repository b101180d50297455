#include "toolkit/ui/PictureBytes.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLocale>
#include <QMimeData>
#include <QMimeDatabase>
#include <cstring>

#include "toolkit/core/Exception.h"
#include "toolkit/core/RegularFileRead.h"

namespace {

QString MegabytesText(qint64 bytes) {
  return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1).replace('.', ',');
}

[[noreturn]] void TooLarge(const QString& what, qint64 bytes) {
  throw Exception(QStringLiteral("%1 ocupa %2 MB y el límite de una imagen es de 16 MB")
                      .arg(what, MegabytesText(bytes)));
}

// Qt refuses to decode pictures whose pixels take more memory than its allocation limit (128 MB
// by default, about 33 megapixels): raised so that any picture up to kMaxPicturePixels decodes,
// in 64-bit pixel formats too.
constexpr int kDecodingLimitMegabytes = int(kMaxPicturePixels * 8 / (1024 * 1024));

void AllowPicturesUpToTheLimit() {
  if (QImageReader::allocationLimit() != kDecodingLimitMegabytes)
    QImageReader::setAllocationLimit(kDecodingLimitMegabytes);
}

QString Thousands(qint64 n) {
  return QLocale(QLocale::Spanish, QLocale::Spain).toString(n);
}

// The picture the reader holds, or a null image when it is none; a picture of more pixels than
// can be shown raises the Spanish error with its size.
QImage ReadChecked(QImageReader& reader, const QString& what) {
  AllowPicturesUpToTheLimit();
  const QSize size = reader.size();
  if (size.isValid() && qint64(size.width()) * size.height() > kMaxPicturePixels)
    throw Exception(QStringLiteral("%1 mide %2 x %3 píxeles y una imagen puede tener como mucho "
                                   "%4 millones de píxeles")
                        .arg(what, Thousands(size.width()), Thousands(size.height()),
                             Thousands(kMaxPicturePixels / 1000000)));
  return reader.read();
}

// True when Qt decodes the bytes to a picture (reading only the header is not enough: a
// truncated file would pass).
bool Decodes(const QByteArray& bytes, const QString& what) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  return !ReadChecked(reader, what).isNull();
}

// Why the file at path is not read, as the end of a sentence that names it.
QString NotARegularFile(mode_t type) {
  if (S_ISDIR(type)) return QStringLiteral("es una carpeta, no un archivo");
  if (S_ISFIFO(type)) return QStringLiteral("es una tubería (FIFO), no un archivo normal");
  if (S_ISCHR(type) || S_ISBLK(type)) return QStringLiteral("es un dispositivo, no un archivo");
  if (S_ISSOCK(type)) return QStringLiteral("es un socket, no un archivo");
  return QStringLiteral("no es un archivo normal");
}

}  // namespace

QByteArray ReadPictureFile(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const QString file = QStringLiteral("El archivo «%1»").arg(name);
  // A FIFO, a device or a directory is turned away before anything is read from it, and no
  // more than the limit is ever read, so neither a pipe without writer nor /dev/zero can stall
  // the program or fill its memory.
  const RegularFileRead read = ReadRegularFile(path, kMaxPictureBytes);
  switch (read.outcome) {
    case RegularFileRead::Outcome::Read:
      break;
    case RegularFileRead::Outcome::Missing:
      if (QFileInfo(path).isSymLink())
        throw Exception(
            QStringLiteral("El enlace «%1» lleva a un archivo que no existe").arg(name));
      throw Exception(QStringLiteral("%1 no existe").arg(file));
    case RegularFileRead::Outcome::NotRegular:
      throw Exception(QStringLiteral("«%1» %2").arg(name, NotARegularFile(read.type)));
    case RegularFileRead::Outcome::TooLarge:
      TooLarge(file, read.size);
    case RegularFileRead::Outcome::Unreadable:
      if (read.error == EACCES || read.error == EPERM)
        throw Exception(QStringLiteral("No tiene permiso para leer el archivo «%1»").arg(name));
      throw Exception(QStringLiteral("No se puede leer el archivo «%1»: %2")
                          .arg(name, QString::fromLocal8Bit(strerror(read.error))));
  }
  if (read.bytes.isEmpty()) throw Exception(QStringLiteral("%1 está vacío").arg(file));
  if (!Decodes(read.bytes, QStringLiteral("La imagen «%1»").arg(name)))
    throw Exception(QStringLiteral("%1 no es una imagen que se pueda mostrar").arg(file));
  return read.bytes;
}

QImage DecodePicture(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  try {
    return ReadChecked(reader, QString());
  } catch (const Exception&) {
    return {};
  }
}

QByteArray PictureFromMimeData(const QMimeData& data) {
  QMimeDatabase types;
  for (const QByteArray& format : QImageReader::supportedImageFormats()) {
    const QString type = types
                             .mimeTypeForFile(QStringLiteral("x.") + QString::fromLatin1(format),
                                              QMimeDatabase::MatchExtension)
                             .name();
    if (!data.hasFormat(type)) continue;
    const QByteArray bytes = data.data(type);
    if (bytes.size() > kMaxPictureBytes) TooLarge(QStringLiteral("La imagen"), bytes.size());
    if (Decodes(bytes, QStringLiteral("La imagen"))) return bytes;
  }
  if (!data.hasImage()) return {};
  const QImage image = qvariant_cast<QImage>(data.imageData());
  if (image.isNull()) return {};
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  if (png.size() > kMaxPictureBytes) TooLarge(QStringLiteral("La imagen"), png.size());
  return png;
}

void PutPictureInto(QMimeData& data, const QByteArray& bytes) {
  const QByteArray format = PictureFormat(bytes);
  if (format.isEmpty()) return;
  const QString type = QMimeDatabase()
                           .mimeTypeForFile(QStringLiteral("x.") + PictureExtension(bytes),
                                            QMimeDatabase::MatchExtension)
                           .name();
  data.setData(type, bytes);
  data.setImageData(DecodePicture(bytes));
}

QString PictureFilePatterns() {
  QStringList patterns;
  for (const QByteArray& format : QImageReader::supportedImageFormats())
    patterns << QStringLiteral("*.") + QString::fromLatin1(format).toLower();
  patterns.removeDuplicates();
  return patterns.join(' ');
}

QByteArray PictureFormat(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return QImageReader::imageFormat(&buffer);
}

QString PictureExtension(const QByteArray& bytes) {
  const QByteArray format = PictureFormat(bytes);
  if (format.isEmpty()) return QStringLiteral("bin");
  if (format == "jpeg") return QStringLiteral("jpg");
  if (format == "tiff") return QStringLiteral("tif");
  return QString::fromLatin1(format);
}
