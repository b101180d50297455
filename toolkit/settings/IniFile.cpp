#include "toolkit/settings/IniFile.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <optional>
#include <vector>

#include "toolkit/core/RegularFileRead.h"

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

// Only a regular file up to this size is read; anything else (a FIFO, a device, a huge file)
// reads as absent and is never written over.
constexpr qint64 kMaxFileSize = 1024 * 1024;

// A value's bytes as text: UTF-8 when they are valid UTF-8, else Latin-1 (one character per
// byte), so a file saved in the old 8-bit code page reads as its author wrote it.
QString DecodeText(QByteArrayView bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8(bytes);
  if (utf8.hasError()) return QString::fromLatin1(bytes);
  return text;
}

QByteArrayView TrimmedBytes(QByteArrayView v) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
  while (!v.isEmpty() && blank(v.front())) v = v.sliced(1);
  while (!v.isEmpty() && blank(v.back())) v.chop(1);
  return v;
}

struct ParsedLine {
  enum Kind { Other, Section, Key } kind = Other;
  QString name;          // section or key name, trimmed
  QByteArrayView value;  // raw value after "=", trimmed
};

ParsedLine ParseLine(QByteArrayView line) {
  ParsedLine parsed;
  const QByteArrayView trimmed = TrimmedBytes(line);
  if (trimmed.isEmpty() || trimmed.front() == ';') return parsed;
  if (trimmed.front() == '[') {
    const qsizetype close = trimmed.indexOf(']');
    if (close > 0) {
      parsed.kind = ParsedLine::Section;
      parsed.name = DecodeText(TrimmedBytes(trimmed.sliced(1, close - 1)));
    }
    return parsed;
  }
  const qsizetype eq = trimmed.indexOf('=');
  if (eq < 0) return parsed;
  parsed.kind = ParsedLine::Key;
  parsed.name = DecodeText(TrimmedBytes(trimmed.first(eq)));
  parsed.value = TrimmedBytes(trimmed.sliced(eq + 1));
  return parsed;
}

// The file as lines of bytes, each with its own line end ("\n", "\r\n", or none for a last
// line without one), so that writing them out again gives back every byte.
struct Line {
  QByteArray text;
  QByteArray end;
};

struct FileLines {
  std::vector<Line> lines;
  QByteArray lineEnd = "\n";  // for lines added: the file's own style
  QByteArray byteOrderMark;   // kept in front of the first line when the file has one
};

std::optional<QByteArray> ReadFileBytes(const QString& path) {
  RegularFileRead read = ReadRegularFile(path, kMaxFileSize);
  if (read.outcome != RegularFileRead::Outcome::Read) return std::nullopt;
  return std::move(read.bytes);
}

std::optional<FileLines> ReadLines(const QString& path) {
  const std::optional<QByteArray> bytes = ReadFileBytes(path);
  if (!bytes) return std::nullopt;
  FileLines result;
  // A byte order mark belongs to the file, not to its first name.
  qsizetype start = bytes->startsWith("\xef\xbb\xbf") ? 3 : 0;
  result.byteOrderMark = bytes->first(start);
  while (start < bytes->size()) {
    const qsizetype newLine = bytes->indexOf('\n', start);
    Line line;
    if (newLine < 0) {
      line.text = bytes->mid(start);
      start = bytes->size();
    } else {
      line.text = bytes->mid(start, newLine - start);
      line.end = "\n";
      if (line.text.endsWith('\r')) {
        line.text.chop(1);
        line.end = "\r\n";
        result.lineEnd = line.end;
      }
      start = newLine + 1;
    }
    result.lines.push_back(std::move(line));
  }
  return result;
}

QString Unquote(QByteArrayView value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.sliced(1, value.size() - 2);
  return DecodeText(value).left(kMaxValueLength);
}

std::optional<QString> FindValue(const QString& path, const QString& section, const QString& key) {
  const auto file = ReadLines(path);
  if (!file) return std::nullopt;
  bool inSection = false;
  for (const Line& line : file->lines) {
    const ParsedLine parsed = ParseLine(line.text);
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

// The sentence names the file and, when known, why it cannot be written.
[[noreturn]] void RaiseWriteError(const QString& path, const QString& cause) {
  QString message =
      QStringLiteral("No se puede escribir el archivo de configuración «%1»").arg(path);
  if (!cause.isEmpty()) message += QStringLiteral(": ") + cause;
  throw SettingsWriteError(message);
}

// Why an existing path cannot be written over, or an empty text when it can.
QString WhyNotWritable(const QString& path) {
  struct stat info {};
  if (stat(QFile::encodeName(path).constData(), &info) != 0) return {};
  if (S_ISDIR(info.st_mode)) return QStringLiteral("es una carpeta");
  if (!S_ISREG(info.st_mode)) return QStringLiteral("no es un archivo normal");
  if (info.st_size > kMaxFileSize)
    return QStringLiteral("ocupa más de 1 MB, lo más que el programa lee");
  if (!QFileInfo(path).isWritable()) return QStringLiteral("es de solo lectura");
  return {};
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
  return ReadIntegerValue(section, key).value_or(defaultValue);
}

std::optional<int> IniFile::ReadIntegerValue(const QString& section, const QString& key) const {
  QString text = ReadString(section, key, QString());
  if (text.size() >= 3 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
    text.replace(0, 2, QStringLiteral("$"));
  return ParseInteger(text);
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  FileLines file;
  if (QFileInfo::exists(path_)) {
    // QSaveFile would happily replace a read-only file by renaming over it, and anything that
    // is not a plain file of sane size is not ours to replace.
    const QString why = WhyNotWritable(path_);
    if (!why.isEmpty()) RaiseWriteError(path_, why);
    auto existing = ReadLines(path_);
    if (!existing) RaiseWriteError(path_, QStringLiteral("no se puede leer"));
    file = std::move(*existing);
  }

  const QByteArray newText = (key + QLatin1Char('=') + value).toUtf8();
  qsizetype sectionLine = -1;
  qsizetype lastContentLine = -1;  // last non-blank line of the section
  qsizetype keyLine = -1;
  const auto count = static_cast<qsizetype>(file.lines.size());
  for (qsizetype i = 0; i < count; ++i) {
    const QByteArray& text = file.lines[static_cast<size_t>(i)].text;
    const ParsedLine parsed = ParseLine(text);
    if (parsed.kind == ParsedLine::Section) {
      if (sectionLine >= 0) break;
      if (SameName(parsed.name, section)) sectionLine = lastContentLine = i;
      continue;
    }
    if (sectionLine < 0) continue;
    if (!TrimmedBytes(text).isEmpty()) lastContentLine = i;
    if (parsed.kind == ParsedLine::Key && SameName(parsed.name, key)) {
      keyLine = i;
      break;
    }
  }
  // Lines added after a last line that has no line end give it one.
  auto insertAt = [&](qsizetype at, std::vector<Line> added) {
    if (at > 0 && file.lines[static_cast<size_t>(at - 1)].end.isEmpty())
      file.lines[static_cast<size_t>(at - 1)].end = file.lineEnd;
    file.lines.insert(file.lines.begin() + at, added.begin(), added.end());
  };
  if (keyLine >= 0) {
    Line& line = file.lines[static_cast<size_t>(keyLine)];
    line.text = newText;
    if (line.end.isEmpty()) line.end = file.lineEnd;
  } else if (sectionLine >= 0) {
    insertAt(lastContentLine + 1, {Line{newText, file.lineEnd}});
  } else {
    insertAt(count, {Line{(QLatin1Char('[') + section + QLatin1Char(']')).toUtf8(), file.lineEnd},
                     Line{newText, file.lineEnd}});
  }

  QByteArray bytes = file.byteOrderMark;
  for (const Line& line : file.lines) bytes += line.text + line.end;
  // A file the reader would turn away loses every setting at the next start: refused, and the
  // file stays as it was.
  if (bytes.size() > kMaxFileSize)
    RaiseWriteError(path_, QStringLiteral("pasaría de 1 MB y ya no se podría leer; quite del "
                                          "archivo lo que no sea de la configuración"));
  QSaveFile out(path_);
  if (!out.open(QIODevice::WriteOnly))
    RaiseWriteError(path_, QFileInfo(QFileInfo(path_).absolutePath()).isDir()
                               ? QStringLiteral("la carpeta no admite archivos nuevos")
                               : QStringLiteral("la carpeta no existe"));
  if (out.write(bytes) != bytes.size()) {
    out.cancelWriting();
    RaiseWriteError(path_, QString());
  }
  // commit() syncs the temporary file and renames it over the original.
  if (!out.commit()) RaiseWriteError(path_, QString());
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
