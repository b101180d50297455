#include "toolkit/db/ValueConversion.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

#include "toolkit/db/DatabaseError.h"

namespace {

[[noreturn]] void NotANumber(const QString& shown, const QString& fieldName) {
  throw DatabaseError(QStringLiteral("El valor '%1' no es un número válido para el campo %2")
                          .arg(shown, fieldName));
}

[[noreturn]] void OutOfRange(const QString& shown, const QString& fieldName) {
  throw DatabaseError(
      QStringLiteral("El valor '%1' está fuera del rango permitido para el campo %2")
          .arg(shown, fieldName));
}

[[noreturn]] void NotADate(const QString& shown, const QString& fieldName) {
  throw DatabaseError(
      QStringLiteral("'%1' no es una fecha válida para el campo %2").arg(shown, fieldName));
}

QString NumberText(double value) {
  QString text = QString::number(value, 'g', 15);
  text.replace(QLatin1Char('.'), QLatin1Char(','));
  return text;
}

bool IsNumberType(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
      return true;
    default:
      return false;
  }
}

double ParseDouble(const QString& text, const QString& fieldName) {
  QString t = text.trimmed();
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double d = QLocale::c().toDouble(t, &ok);
  if (!ok || !std::isfinite(d)) NotANumber(text, fieldName);
  return d;
}

qlonglong ToInteger(const QVariant& value, qlonglong min, qlonglong max, const QString& fieldName) {
  if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::floor(d)) NotANumber(NumberText(d), fieldName);
    if (d < static_cast<double>(min) || d > static_cast<double>(max))
      OutOfRange(NumberText(d), fieldName);
    return static_cast<qlonglong>(d);
  }
  bool ok = false;
  qlonglong n = 0;
  QString shown;
  if (IsNumberType(value)) {
    n = value.toLongLong(&ok);
    shown = value.toString();
  } else {
    shown = value.toString();
    n = shown.trimmed().toLongLong(&ok);
    if (!ok) {
      // "12,0" or "12.0" are integers too.
      QString t = shown.trimmed();
      t.replace(QLatin1Char(','), QLatin1Char('.'));
      const double d = QLocale::c().toDouble(t, &ok);
      if (ok && std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18)
        n = static_cast<qlonglong>(d);
      else
        ok = false;
    }
  }
  if (!ok) NotANumber(shown, fieldName);
  if (n < min || n > max) OutOfRange(shown, fieldName);
  return n;
}

QDateTime ParseDateTime(const QString& text) {
  const QString t = text.trimmed();
  static const char* const formats[] = {"d/M/yyyy",
                                        "d/M/yyyy h:mm",
                                        "d/M/yyyy h:mm:ss",
                                        "d/M/yyyy h:mm:ss.zzz",
                                        "yyyy-MM-dd",
                                        "yyyy-MM-dd hh:mm:ss",
                                        "yyyy-MM-ddThh:mm:ss",
                                        "yyyy-MM-dd hh:mm",
                                        "yyyy-MM-dd hh:mm:ss.zzz"};
  for (const char* format : formats) {
    const QDateTime dt = QDateTime::fromString(t, QString::fromLatin1(format));
    if (dt.isValid()) return dt;
  }
  return {};
}

int CharCount(const QString& s) {
  int n = 0;
  for (qsizetype i = 0; i < s.size(); ++i)
    if (!s.at(i).isLowSurrogate()) ++n;
  return n;
}

[[noreturn]] void TooLong(const QString& fieldName, int maxChars) {
  throw DatabaseError(
      QStringLiteral("El texto es demasiado largo para el campo %1 (máximo %2 caracteres)")
          .arg(fieldName)
          .arg(maxChars));
}

// Bytes for an octets column: a QByteArray as it is; text one byte per character when it
// fits Latin-1 (what TextOf shows), its UTF-8 otherwise.
QByteArray OctetsOf(const QVariant& value, int maxBytes, const QString& fieldName) {
  QByteArray bytes;
  if (value.typeId() == QMetaType::QByteArray) {
    bytes = value.toByteArray();
  } else {
    const QString text = value.toString();
    const bool latin1 =
        std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() <= 0xFF; });
    bytes = latin1 ? text.toLatin1() : text.toUtf8();
  }
  if (maxBytes > 0 && bytes.size() > maxBytes) TooLong(fieldName, maxBytes);
  return bytes;
}

}  // namespace

QVariant CoerceValue(FieldType type, int maxChars, const QVariant& value, const QString& fieldName,
                     bool octets) {
  if (!value.isValid() || value.isNull()) return {};
  if (octets && type == FieldType::String) return OctetsOf(value, maxChars, fieldName);
  switch (type) {
    case FieldType::SmallInt:
      return static_cast<int>(ToInteger(value, -32768, 32767, fieldName));
    case FieldType::Integer:
      return static_cast<int>(ToInteger(value, std::numeric_limits<int>::min(),
                                        std::numeric_limits<int>::max(), fieldName));
    case FieldType::BigInt:
      return ToInteger(value, std::numeric_limits<qlonglong>::min(),
                       std::numeric_limits<qlonglong>::max(), fieldName);
    case FieldType::Double: {
      if (IsNumberType(value)) return value.toDouble();
      const QString text = value.toString();
      if (text.trimmed().isEmpty()) return {};
      return ParseDouble(text, fieldName);
    }
    case FieldType::String: {
      const QString text = value.toString();
      if (maxChars > 0 && CharCount(text) > maxChars) TooLong(fieldName, maxChars);
      return text;
    }
    case FieldType::Timestamp:
    case FieldType::Date:
    case FieldType::Time: {
      QDateTime dt;
      if (value.typeId() == QMetaType::QDateTime) {
        dt = value.toDateTime();
      } else if (value.typeId() == QMetaType::QDate) {
        dt = QDateTime(value.toDate(), QTime(0, 0));
      } else if (value.typeId() == QMetaType::QTime) {
        if (type != FieldType::Time) NotADate(value.toTime().toString(), fieldName);
        const QTime t = value.toTime();
        if (!t.isValid()) NotADate(value.toString(), fieldName);
        return t;
      } else {
        const QString text = value.toString();
        if (text.trimmed().isEmpty()) return {};
        if (type == FieldType::Time) {
          for (const char* f : {"h:mm:ss", "h:mm", "h:mm:ss.zzz"}) {
            const QTime t = QTime::fromString(text.trimmed(), QString::fromLatin1(f));
            if (t.isValid()) return t;
          }
        }
        dt = ParseDateTime(text);
        if (!dt.isValid()) NotADate(text, fieldName);
      }
      if (!dt.isValid()) NotADate(value.toString(), fieldName);
      if (type == FieldType::Date) return dt.date();
      if (type == FieldType::Time) return dt.time();
      return dt;
    }
    case FieldType::TextBlob:
      if (value.typeId() == QMetaType::QByteArray) return value.toByteArray();
      return value.toString().toUtf8();
    case FieldType::BinaryBlob:
      if (value.typeId() == QMetaType::QString) return value.toString().toUtf8();
      return value.toByteArray();
  }
  return value;
}

QVariant ParseText(FieldType type, int maxChars, const QString& text, const QString& fieldName,
                   bool octets) {
  if (text.isEmpty()) return {};
  if (type == FieldType::String || type == FieldType::TextBlob)
    return CoerceValue(type, maxChars, text, fieldName, octets);
  if (text.trimmed().isEmpty()) return {};
  return CoerceValue(type, maxChars, text, fieldName, octets);
}

QString TextOf(FieldType type, const QVariant& value, bool octets) {
  if (!value.isValid() || value.isNull()) return {};
  if (octets && type == FieldType::String) return QString::fromLatin1(value.toByteArray());
  switch (type) {
    case FieldType::Double:
      return NumberText(value.toDouble());
    case FieldType::Timestamp: {
      const QDateTime dt = value.toDateTime();
      if (dt.time() == QTime(0, 0)) return dt.toString(QStringLiteral("dd/MM/yyyy"));
      return dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    case FieldType::Date:
      return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::Time:
      return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case FieldType::TextBlob:
      return QString::fromUtf8(value.toByteArray());
    case FieldType::BinaryBlob:
      return {};
    default:
      return value.toString();
  }
}
