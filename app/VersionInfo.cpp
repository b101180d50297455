/*
 * Builds the program's version table on first use and looks values up in it. Storing and reading
 * both form the path with StringPath, so the two always agree on its layout; a lookup tries only
 * the table's first translation.
 */
#include "app/VersionInfo.h"

#ifndef CORVANDEL_FILE_VERSION
#define CORVANDEL_FILE_VERSION ""
#endif

namespace {

constexpr quint32 kSpanishWindowsLatin1 = 0x04E40C0A;  // code page 1252, language es-ES
constexpr int kMaxValueLength = 261;

// The entry written as eight hex digits with its halves swapped, language first.
QString TranslationPath(quint32 entry) {
  // Padding to eight digits keeps the halves four long: 0x04E40C0A gives "04E40C0A", returned as
  // "0C0A04E4".
  const QString digits = QStringLiteral("%1").arg(entry, 8, 16, QLatin1Char('0')).toUpper();
  return digits.mid(4) + digits.left(4);
}

QString StringPath(quint32 entry, const QString& key) {
  return QStringLiteral("\\StringFileInfo\\") + TranslationPath(entry) + QLatin1Char('\\') + key;
}

VersionInfoTable MakeProgramTable() {
  const QString version = QStringLiteral(CORVANDEL_FILE_VERSION);
  // Paired by position with VersionInfoKeys, so both lists must change together; an extra key
  // there would read past this array.
  const QString values[] = {
      QStringLiteral("Quennar programación"),
      QStringLiteral("Corvandel, gestión de datos"),
      version,
      QStringLiteral("corvandel"),
      QStringLiteral("Copyright © 2007 Quennar programación"),
      QString(),
      QStringLiteral("corvandel"),
      QStringLiteral("Corvandel"),
      version,
      QString(),
  };
  VersionInfoTable table;
  table.translations = {kSpanishWindowsLatin1};
  for (qsizetype i = 0; i < VersionInfoKeys.size(); ++i)
    table.strings.insert(StringPath(kSpanishWindowsLatin1, VersionInfoKeys.at(i)), values[i]);
  return table;
}

}  // namespace

const QStringList VersionInfoKeys = {
    QStringLiteral("CompanyName"),      QStringLiteral("FileDescription"),
    QStringLiteral("FileVersion"),      QStringLiteral("InternalName"),
    QStringLiteral("LegalCopyright"),   QStringLiteral("LegalTradeMarks"),
    QStringLiteral("OriginalFileName"), QStringLiteral("ProductName"),
    QStringLiteral("ProductVersion"),   QStringLiteral("Comments"),
};

const VersionInfoTable& ProgramVersionInfo() {
  // Built once and kept: a call from another file's static initialiser could run before
  // VersionInfoKeys is filled.
  static const VersionInfoTable table = MakeProgramTable();
  return table;
}

QString VersionInfoValue(const VersionInfoTable& table, const QString& key) {
  if (table.translations.isEmpty()) return QString();
  // The match is exact, including case: "fileversion" finds nothing.
  const auto found = table.strings.constFind(StringPath(table.translations.first(), key));
  if (found == table.strings.constEnd() || found->isEmpty()) return QString();
  QString value = *found;
  // Cut at the zero first, then by length: 300 characters with a zero at index 10 give 10.
  const qsizetype zero = value.indexOf(QChar(0));
  if (zero >= 0) value.truncate(zero);
  return value.left(kMaxValueLength);
}

QString GetVersionInfoValue(const QString& key) {
  return VersionInfoValue(ProgramVersionInfo(), key);
}
