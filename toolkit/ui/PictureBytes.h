#pragma once
// Pictures as the bytes a blob stores: which files and clipboard contents are pictures this
// program can show, and what format stored bytes are in. Plain functions; owns nothing.
//
// A picture is stored exactly as its file or clipboard format holds it, never re-encoded, so
// saving it again gives the same bytes back.

#include <QByteArray>
#include <QImage>
#include <QString>

class QMimeData;

// The largest picture accepted: 16 MiB (16,777,216 bytes).
constexpr qint64 kMaxPictureBytes = qint64(16) * 1024 * 1024;

// The most pixels a picture may have: what a 16 MB file of a compressed format plausibly
// holds (a 100-megapixel photograph), far above Qt's own default.
constexpr qint64 kMaxPicturePixels = qint64(128) * 1024 * 1024;

// The file's bytes when it is a regular file (after following links), Qt can read it as a
// picture and it is not over the limits; otherwise raises the general error with a Spanish
// sentence naming the file and why (a folder, a FIFO, a device, too large, too many pixels...).
// Never blocks and never reads more than the limit.
QByteArray ReadPictureFile(const QString& path);

// The picture the bytes hold; a null image when they hold none or one of too many pixels.
QImage DecodePicture(const QByteArray& bytes);

// Bytes of a picture on the clipboard or in a drop: the bytes of a picture format that Qt reads,
// as they are, else the image encoded as PNG; empty when the data holds no picture. Raises the
// Spanish error when the picture is over the limit.
QByteArray PictureFromMimeData(const QMimeData& data);

// Puts a picture on the clipboard or into a drag: its own bytes under its format's MIME type,
// and the image itself for programs that take only that.
void PutPictureInto(QMimeData& data, const QByteArray& bytes);

// "Imágenes" patterns of every format Qt reads here, such as "*.bmp *.gif *.jpeg *.jpg *.png".
QString PictureFilePatterns();

// The format that the bytes are in ("png", "jpeg", ...), empty when Qt cannot read them.
QByteArray PictureFormat(const QByteArray& bytes);
// The usual file extension for stored bytes, without the dot: "jpg" for JPEG, the format's own
// name for others, "bin" when the bytes are no picture that Qt reads.
QString PictureExtension(const QByteArray& bytes);
