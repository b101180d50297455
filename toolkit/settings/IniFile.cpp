#include "toolkit/settings/IniFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <limits>
#include <optional>

namespace {

constexpr int kMaxValueLength = 2047;

// Names match ignoring the case of A-Z only, as everywhere else in the program.
QChar FoldAscii(QChar c) {
  const char16_t u = c.unicode();
  return (u >= u'a' && u <= u'z') ? QChar(char16_t(u - (u'a' - u'A'))) : c;
}

bool SameName(QStringView a, QStringView b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

struct ParsedLine {
  enum Kind { Other, Section, Key } kind = Other;
  QStringView name;   // section or key name, trimmed
  QStringView value;  // raw value after "=", trimmed
};

ParsedLine ParseLine(QStringView line) {
  ParsedLine parsed;
  const QStringView trimmed = line.trimmed();
  if (trimmed.isEmpty() || trimmed.front() == u';') return parsed;
  if (trimmed.front() == u'[') {
    const qsizetype close = trimmed.indexOf(u']');
    if (close > 0) {
      parsed.kind = ParsedLine::Section;
      parsed.name = trimmed.mid(1, close - 1).trimmed();
    }
    return parsed;
  }
  const qsizetype eq = trimmed.indexOf(u'=');
  if (eq < 0) return parsed;
  parsed.kind = ParsedLine::Key;
  parsed.name = trimmed.left(eq).trimmed();
  parsed.value = trimmed.mid(eq + 1).trimmed();
  return parsed;
}

// The file's lines without their line ends; CRLF files are read as well as LF ones.
struct FileLines {
  QStringList lines;
  bool crlf = false;
  bool byteOrderMark = false;  // files saved by some editors start with one; kept on writing
};

std::optional<FileLines> ReadLines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = file.readAll();
  FileLines result;
  result.byteOrderMark = bytes.startsWith("\xef\xbb\xbf");
  if (result.byteOrderMark) bytes.remove(0, 3);
  const QString text = QString::fromUtf8(bytes);
  result.crlf = text.contains(QLatin1String("\r\n"));
  result.lines = text.split(QLatin1Char('\n'));
  for (QString& line : result.lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  // A final line end leaves one empty element behind that is not a line of its own.
  if (!result.lines.isEmpty() && result.lines.back().isEmpty()) result.lines.removeLast();
  return result;
}

QString Unquote(QStringView value) {
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
      value.back() == value.front())
    value = value.mid(1, value.size() - 2);
  return value.left(kMaxValueLength).toString();
}

std::optional<QString> FindValue(const QString& path, const QString& section, const QString& key) {
  const auto file = ReadLines(path);
  if (!file) return std::nullopt;
  bool inSection = false;
  for (const QString& line : file->lines) {
    const ParsedLine parsed = ParseLine(line);
    if (parsed.kind == ParsedLine::Section) {
      // Only the first section of that name counts; a later one of the same name is not read.
      if (inSection) return std::nullopt;
      inSection = SameName(parsed.name, section);
    } else if (inSection && parsed.kind == ParsedLine::Key && SameName(parsed.name, key)) {
      return Unquote(parsed.value);
    }
  }
  return std::nullopt;
}

// Decimal, or hexadecimal after "$", "x", "X", "0x" or "0X"; leading blanks and one sign allowed;
// nothing may follow the digits. Hexadecimal takes any 32-bit pattern, decimal the int range.
std::optional<int> ParseInteger(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i] == u' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  bool hex = false;
  if (i < text.size() && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == u'0' &&
             (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    hex = true;
    i += 2;
  }
  if (i >= text.size()) return std::nullopt;
  quint64 magnitude = 0;
  const quint64 limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    int digit;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (hex && c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    else
      return std::nullopt;
    magnitude = magnitude * (hex ? 16 : 10) + quint64(digit);
    if (magnitude > limit) return std::nullopt;
  }
  const auto bits = quint32(magnitude);
  return negative ? int(quint32(0) - bits) : int(bits);
}

[[noreturn]] void RaiseWriteError(const QString& path) {
  throw SettingsWriteError(QStringLiteral("Unable to write to ") + path);
}

}  // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

// Every write is committed to disk before WriteString returns, so there is nothing to flush.
IniFile::~IniFile() = default;

QString IniFile::ReadString(const QString& section, const QString& key,
                            const QString& defaultValue) const {
  return FindValue(path_, section, key).value_or(defaultValue);
}

int IniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const {
  QString text = ReadString(section, key, QString());
  if (text.size() >= 3 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
    text.replace(0, 2, QStringLiteral("$"));
  return ParseInteger(text).value_or(defaultValue);
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  FileLines file;
  if (QFileInfo::exists(path_)) {
    // QSaveFile would happily replace a read-only file by renaming over it.
    if (!QFileInfo(path_).isWritable()) RaiseWriteError(path_);
    auto existing = ReadLines(path_);
    if (!existing) RaiseWriteError(path_);
    file = std::move(*existing);
  }

  const QString newLine = key + QLatin1Char('=') + value;
  qsizetype sectionLine = -1;
  qsizetype lastContentLine = -1;  // last non-blank line of the section
  qsizetype keyLine = -1;
  for (qsizetype i = 0; i < file.lines.size(); ++i) {
    const ParsedLine parsed = ParseLine(file.lines[i]);
    if (parsed.kind == ParsedLine::Section) {
      if (sectionLine >= 0) break;
      if (SameName(parsed.name, section)) sectionLine = lastContentLine = i;
      continue;
    }
    if (sectionLine < 0) continue;
    if (!file.lines[i].trimmed().isEmpty()) lastContentLine = i;
    if (parsed.kind == ParsedLine::Key && SameName(parsed.name, key)) {
      keyLine = i;
      break;
    }
  }
  if (keyLine >= 0)
    file.lines[keyLine] = newLine;
  else if (sectionLine >= 0)
    file.lines.insert(lastContentLine + 1, newLine);
  else
    file.lines << QLatin1Char('[') + section + QLatin1Char(']') << newLine;

  const QString lineEnd = file.crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
  QSaveFile out(path_);
  if (!out.open(QIODevice::WriteOnly)) RaiseWriteError(path_);
  const QString bom = file.byteOrderMark ? QString(QChar(0xFEFF)) : QString();
  const QByteArray bytes = (bom + file.lines.join(lineEnd) + lineEnd).toUtf8();
  if (out.write(bytes) != bytes.size()) {
    out.cancelWriting();
    RaiseWriteError(path_);
  }
  // commit() syncs the temporary file and renames it over the original.
  if (!out.commit()) RaiseWriteError(path_);
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

QString SettingsPathFor(const QString& executablePath) {
  const qsizetype slash = executablePath.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = executablePath.lastIndexOf(QLatin1Char('.'));
  const QString stem = dot > slash ? executablePath.left(dot) : executablePath;
  return stem + QStringLiteral(".INI");
}

QString ApplicationSettingsPath() {
  return SettingsPathFor(QCoreApplication::applicationFilePath());
}
