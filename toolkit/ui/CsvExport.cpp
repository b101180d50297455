#include "toolkit/ui/CsvExport.h"

#include <QSaveFile>

#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Dataset.h"

namespace {

constexpr char kSeparator = ';';
constexpr qint64 kProgressEvery = 500;
constexpr qsizetype kFlushBytes = 64 * 1024;

void Write(QSaveFile& file, QByteArray& buffer, bool force) {
  if (!force && buffer.size() < kFlushBytes) return;
  if (file.write(buffer) != buffer.size())
    throw DatabaseError(QStringLiteral("No se puede escribir el archivo %1: %2")
                            .arg(file.fileName(), file.errorString()));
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

QString CsvField(const QString& value) {
  bool plain = true;
  for (const QChar c : value)
    if (c == QLatin1Char(kSeparator) || c == QLatin1Char('"') || c == QLatin1Char('\n') ||
        c == QLatin1Char('\r')) {
      plain = false;
      break;
    }
  if (plain) return value;
  QString quoted = value;
  quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

qint64 ExportCsv(Dataset& dataset, const QString& path,
                 const std::function<bool(qint64)>& progress) {
  const QStringList names = ExportedFields(dataset);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    throw DatabaseError(
        QStringLiteral("No se puede crear el archivo %1: %2").arg(path, file.errorString()));
  QByteArray buffer("\xEF\xBB\xBF");  // so that spreadsheets take the text as UTF-8
  const auto addLine = [&](const QStringList& values) {
    for (qsizetype i = 0; i < values.size(); ++i) {
      if (i > 0) buffer += kSeparator;
      buffer += CsvField(values[i]).toUtf8();
    }
    buffer += "\r\n";
  };
  addLine(names);
  if (progress && !progress(0)) {
    file.cancelWriting();
    return -1;
  }
  bool cancelled = false;
  qint64 written = 0;
  dataset.ReadAllAsText(names, [&](const QStringList& values) {
    addLine(values);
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
  if (!file.commit())
    throw DatabaseError(
        QStringLiteral("No se puede guardar el archivo %1: %2").arg(path, file.errorString()));
  return written;
}
