#include "toolkit/ui/CsvExport.h"

#include <QByteArrayView>
#include <QSaveFile>
#include <string>
#include <vector>

#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/Dataset.h"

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

void Write(QSaveFile& file, std::string& buffer, bool force) {
  if (!force && buffer.size() < kFlushBytes) return;
  if (file.write(buffer.data(), static_cast<qint64>(buffer.size())) !=
      static_cast<qint64>(buffer.size()))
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

qint64 ExportCsv(Dataset& dataset, const QString& path,
                 const std::function<bool(qint64)>& progress) {
  const QStringList names = ExportedFields(dataset);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    throw DatabaseError(
        QStringLiteral("No se puede crear el archivo %1: %2").arg(path, file.errorString()));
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
  if (!file.commit())
    throw DatabaseError(
        QStringLiteral("No se puede guardar el archivo %1: %2").arg(path, file.errorString()));
  return written;
}
