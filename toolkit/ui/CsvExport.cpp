#include "toolkit/ui/CsvExport.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <QByteArrayView>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <string>
#include <vector>

#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Dataset.h"
#include "toolkit/db/LongCall.h"

namespace {

constexpr char kSeparator = ';';
constexpr qint64 kProgressEvery = 500;
constexpr size_t kFlushBytes = 1 << 20;

// One value as a CSV field: quoted, its quotes doubled, when it holds the separator, a quote or
// a line break. Those are single bytes in UTF-8, never part of another character.
void AppendField(std::string& out, QByteArrayView value) {
  bool plain = true;
  for (const char c : value)
    if (c == kSeparator || c == '"' || c == '\n' || c == '\r') {
      plain = false;
      break;
    }
  if (plain) {
    out.append(value.data(), static_cast<size_t>(value.size()));
    return;
  }
  out += '"';
  for (const char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void AppendLine(std::string& out, const std::vector<QByteArrayView>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += kSeparator;
    AppendField(out, values[i]);
  }
  out += "\r\n";
}

bool DiskIsFull(const QString& folder) {
  struct statvfs info {};
  if (statvfs(QFile::encodeName(folder).constData(), &info) != 0) return false;
  // Less room than one buffer's worth: the write that failed did not fit.
  return qint64(info.f_bavail) * qint64(info.f_frsize) < qint64(kFlushBytes);
}

// Why the file could not be written, and what the user can do about it: the export writes a
// new file beside the old one and puts it in its place only once complete, so it needs a
// folder that takes new files even when the file itself could be written.
[[noreturn]] void RaiseFileError(const QString& path, int error, const QString& fallback) {
  const QFileInfo file(path);
  const QString name = file.fileName();
  const QString folder = file.absolutePath();
  const QByteArray folderName = QFile::encodeName(folder);
  QString why;
  if (!QFileInfo(folder).isDir()) {
    why = QStringLiteral("la carpeta «%1» no existe. Elija otra carpeta").arg(folder);
  } else if (access(folderName.constData(), W_OK | X_OK) != 0) {
    why = file.exists() && file.isWritable()
              ? QStringLiteral(
                    "el archivo se podría escribir, pero en la carpeta «%1» no se "
                    "pueden crear archivos, y la exportación escribe primero uno "
                    "nuevo para no dejar nunca un archivo a medias. Elija otra "
                    "carpeta")
                    .arg(folder)
              : QStringLiteral(
                    "en la carpeta «%1» no se pueden crear archivos (no tiene "
                    "permiso o es de solo lectura). Elija otra carpeta")
                    .arg(folder);
  } else if (error == ENOSPC || error == EDQUOT || DiskIsFull(folder)) {
    why = QStringLiteral("no queda espacio en el disco. Libere espacio o elija otro disco");
  } else {
    why = fallback;
  }
  throw DatabaseError(QStringLiteral("No se puede exportar a «%1»: %2").arg(name, why));
}

void Write(QSaveFile& file, std::string& buffer, bool force) {
  if (!force && buffer.size() < kFlushBytes) return;
  if (file.write(buffer.data(), static_cast<qint64>(buffer.size())) !=
      static_cast<qint64>(buffer.size())) {
    const int error = errno;
    RaiseFileError(file.fileName(), error, file.errorString());
  }
  buffer.clear();
}

}  // namespace

QStringList ExportedFields(const Dataset& dataset) {
  QStringList names;
  for (int i = 0; i < dataset.FieldCount(); ++i) {
    const Field* field = dataset.Fields(i);
    if (field->DataType() != FieldType::BinaryBlob) names << field->FieldName();
  }
  return names;
}

qint64 ExportCsv(Dataset& dataset, const QString& path,
                 const std::function<bool(qint64)>& progress) {
  const QStringList names = ExportedFields(dataset);
  const QFileInfo target(path);
  if (target.isDir())
    throw DatabaseError(QStringLiteral("No se puede exportar a «%1»: es una carpeta. Elija un "
                                       "nombre de archivo")
                            .arg(target.fileName()));
  if (access(QFile::encodeName(target.absolutePath()).constData(), W_OK | X_OK) != 0)
    RaiseFileError(path, errno, QString());
  // Put in its place, a read-only file would be replaced all the same: refused instead.
  if (target.exists() && !target.isWritable())
    throw DatabaseError(QStringLiteral("No se puede exportar a «%1»: el archivo es de solo "
                                       "lectura. Elija otro nombre o quite la protección del "
                                       "archivo")
                            .arg(target.fileName()));
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    const int error = errno;
    RaiseFileError(path, error, file.errorString());
  }
  std::string buffer("\xEF\xBB\xBF");  // so that spreadsheets take the text as UTF-8
  buffer.reserve(kFlushBytes + 64 * 1024);
  {
    std::vector<QByteArray> titles;
    for (const QString& name : names) titles.push_back(name.toUtf8());
    AppendLine(buffer, std::vector<QByteArrayView>(titles.begin(), titles.end()));
  }
  if (progress && !progress(0)) {
    file.cancelWriting();
    return -1;
  }
  bool cancelled = false;
  qint64 written = 0;
  const LongCallTopic topic(QStringLiteral("Exportando los registros"));
  dataset.ReadAllAsUtf8(names, [&](const std::vector<QByteArrayView>& values) {
    AppendLine(buffer, values);
    Write(file, buffer, false);
    if (++written % kProgressEvery == 0 && progress && !progress(written)) cancelled = true;
    return !cancelled;
  });
  if (!cancelled) {
    Write(file, buffer, true);
    cancelled = progress && !progress(written);
  }
  if (cancelled) {
    file.cancelWriting();
    return -1;
  }
  errno = 0;
  if (!file.commit()) {
    const int error = errno;
    RaiseFileError(path, error, file.errorString());
  }
  return written;
}
