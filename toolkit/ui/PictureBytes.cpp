#include "toolkit/ui/PictureBytes.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QMimeDatabase>

#include "toolkit/core/Exception.h"

namespace {

QString MegabytesText(qint64 bytes) {
  return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1).replace('.', ',');
}

[[noreturn]] void TooLarge(const QString& what, qint64 bytes) {
  throw Exception(QStringLiteral("%1 ocupa %2 MB y el límite de una imagen es de 16 MB")
                      .arg(what, MegabytesText(bytes)));
}

// True when Qt decodes the bytes to a picture (reading only the header is not enough: a
// truncated file would pass).
bool Decodes(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  return !reader.read().isNull();
}

}  // namespace

QByteArray ReadPictureFile(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw Exception(
        QStringLiteral("No se puede abrir el archivo «%1»: %2").arg(name, file.errorString()));
  // Checked before reading, so a huge file is never read into memory.
  if (file.size() > kMaxPictureBytes)
    TooLarge(QStringLiteral("El archivo «%1»").arg(name), file.size());
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError)
    throw Exception(
        QStringLiteral("No se puede leer el archivo «%1»: %2").arg(name, file.errorString()));
  if (!Decodes(bytes))
    throw Exception(
        QStringLiteral("El archivo «%1» no es una imagen que se pueda mostrar").arg(name));
  return bytes;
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
    if (Decodes(bytes)) return bytes;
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
  data.setImageData(QImage::fromData(bytes));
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
