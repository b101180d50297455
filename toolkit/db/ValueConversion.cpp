/*
 * Converts values both ways between what a caller or user supplies and what a column holds.
 * CoerceValue picks the conversion by field kind: variants already numeric skip the text readers,
 * while text goes through the Spanish number and date readers, and a value that cannot be
 * converted raises a DatabaseError naming the field. ParseText settles which typed texts mean null
 * and hands the rest to CoerceValue. TextOf goes the other way, through the append functions of
 * ValueText wherever they cover the value. Nothing is kept between calls except the compiled
 * patterns.
 */
#include "toolkit/db/ValueConversion_p.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/ValueText_p.h"

namespace {

// Being noreturn lets callers use a parsed optional right after the check. Both texts go in
// through one arg() call, so a "%2" inside the typed text is left as it is.
[[noreturn]] void NotANumber(const QString& shown, const QString& fieldName) {
  throw DatabaseError(QStringLiteral("El valor '%1' no es un número válido para el campo %2")
                          .arg(shown, fieldName));
}

[[noreturn]] void OutOfRange(const QString& shown, const QString& fieldName) {
  throw DatabaseError(
      QStringLiteral("El valor '%1' está fuera del rango permitido para el campo %2")
          .arg(shown, fieldName));
}

// Raised for times of day as well, and for a bare time given to a column that needs a date.
[[noreturn]] void NotADate(const QString& shown, const QString& fieldName) {
  throw DatabaseError(
      QStringLiteral("'%1' no es una fecha válida para el campo %2").arg(shown, fieldName));
}

QString Latin1Text(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Shared by TextOf and the error messages, so a refused 1.5 is quoted as "1,5", the way it is
// shown elsewhere.
QString NumberText(double value) {
  std::string text;
  AppendNumberText(text, value);
  return Latin1Text(text);
}

// The dates a database can hold, written by the same code as the rows an export streams; Qt
// formats anything else (and invalid values).
bool FormattedHere(const QDate& date) {
  // AppendDateText writes exactly four year digits, so year 12345 would come out as "2345"; such
  // years must stay with Qt.
  return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

// These types must bypass the text readers: a double 1.5 turned into text is "1.5", which
// ReadTypedNumber refuses. A bool counts as a number, true becoming 1.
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

// A number as a Spanish user writes it: an optional sign, the integer digits either plain
// ("41200") or grouped in threes by "." ("41.200"), then optionally "," and the decimals.
// Anything else ("1.5", "1.00.000", "1,2,3", "1e5") has no reading and is refused.
struct TypedNumber {
  bool negative = false;
  QString integer;   // digits only
  QString fraction;  // digits only, possibly empty
};

std::optional<TypedNumber> ReadTypedNumber(const QString& text) {
  // The grouped form needs at least one "." group, so "41200" falls to the plain alternative and
  // "1234.567" matches neither. A comma needs digits after it: "12," is refused, while ",5" passes
  // with an empty integer part.
  static const QRegularExpression pattern(
      QStringLiteral("^([+-]?)([0-9]{1,3}(?:\\.[0-9]{3})+|[0-9]*)(?:,([0-9]+))?$"));
  const QRegularExpressionMatch m = pattern.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  TypedNumber n;
  n.negative = m.captured(1) == QLatin1String("-");
  n.integer = m.captured(2);
  n.integer.remove(QLatin1Char('.'));
  n.fraction = m.captured(3);
  // The pattern also matches an empty text or a lone sign, and neither holds a number.
  if (n.integer.isEmpty() && n.fraction.isEmpty()) return std::nullopt;
  return n;
}

// Rebuilds the number in C notation, "-1.234,5" becoming "-1234.5", so the result does not depend
// on the system's locale. A missing part is filled with "0": ",5" is read as "0.5".
double ParseDouble(const QString& text, const QString& fieldName) {
  const std::optional<TypedNumber> n = ReadTypedNumber(text);
  if (!n) NotANumber(text, fieldName);
  const QString plain =
      QStringLiteral("%1%2.%3").arg(n->negative ? QStringLiteral("-") : QString(),
                                    n->integer.isEmpty() ? QStringLiteral("0") : n->integer,
                                    n->fraction.isEmpty() ? QStringLiteral("0") : n->fraction);
  bool ok = false;
  const double d = QLocale::c().toDouble(plain, &ok);
  if (!ok) NotANumber(text, fieldName);
  if (!std::isfinite(d)) OutOfRange(text, fieldName);
  return d;
}

// Typed text into an integer kind: exact, no detour through a double. "12,0" is 12; a real
// fraction is refused, never cut off.
qlonglong ParseInteger(const QString& text, qlonglong min, qlonglong max,
                       const QString& fieldName) {
  const std::optional<TypedNumber> n = ReadTypedNumber(text);
  if (!n) NotANumber(text, fieldName);
  for (QChar ch : n->fraction)
    if (ch != QLatin1Char('0')) NotANumber(text, fieldName);
  // Magnitudes up to 2^63 fit an unsigned accumulator; anything larger is out of range.
  const unsigned long long limit = n->negative ? static_cast<unsigned long long>(-(min + 1)) + 1
                                               : static_cast<unsigned long long>(max);
  unsigned long long magnitude = 0;
  for (QChar ch : n->integer) {
    const unsigned digit = static_cast<unsigned>(ch.unicode() - '0');
    // Tested before multiplying, so the accumulator cannot wrap. With limit 32767 and magnitude
    // 3276, a digit 7 passes because (32767 - 7) / 10 is 3276, while an 8 gives 3275 and is
    // refused.
    if (magnitude > (limit - digit) / 10) OutOfRange(text, fieldName);
    magnitude = magnitude * 10 + digit;
  }
  if (!n->negative) return static_cast<qlonglong>(magnitude);
  // Negating the magnitude directly would fail for the lowest 64-bit value, since 2^63 does not
  // fit a qlonglong. Taking one off first gives -(2^63 - 1) - 1, exactly that minimum. Zero is
  // split off because magnitude - 1 would wrap.
  return magnitude == 0 ? 0 : -static_cast<qlonglong>(magnitude - 1) - 1;
}

// Each path returns a result within min and max, which is what lets CoerceValue narrow it to int
// without loss. max must not be negative, because the unsigned branch casts it.
qlonglong ToInteger(const QVariant& value, qlonglong min, qlonglong max, const QString& fieldName) {
  if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
    const double d = value.toDouble();
    // Infinity equals its own floor, so the whole-number test alone would let it through.
    if (!std::isfinite(d) || d != std::floor(d)) NotANumber(NumberText(d), fieldName);
    // 2^63 is the first double above every 64-bit integer.
    if (d < static_cast<double>(min) || d > static_cast<double>(max) || d >= 0x1p63)
      OutOfRange(NumberText(d), fieldName);
    return static_cast<qlonglong>(d);
  }
  if (!IsNumberType(value)) return ParseInteger(value.toString(), min, max, fieldName);
  const QString shown = value.toString();
  // Values above 2^63 - 1 would turn negative through toLongLong(), so they are compared as
  // unsigned first.
  if (value.typeId() == QMetaType::ULongLong) {
    if (value.toULongLong() > static_cast<unsigned long long>(max)) OutOfRange(shown, fieldName);
    return static_cast<qlonglong>(value.toULongLong());
  }
  const qlonglong n = value.toLongLong();
  if (n < min || n > max) OutOfRange(shown, fieldName);
  return n;
}

// A two-digit year yy is read as 20yy up to kTwoDigitYearPivot and as 19yy above it.
constexpr int kTwoDigitYearPivot = 49;

// Dates as typed in Spain: day, month and year separated by "/", "-" or "." (the same one
// twice), the year of four digits or two; or the ISO form yyyy-mm-dd. An optional time of day
// h:mm, h:mm:ss or h:mm:ss.zzz follows after blanks (or a "T" in the ISO form).
QDateTime ParseDateTime(const QString& text) {
  static const QRegularExpression dayFirst(
      QStringLiteral("^([0-9]{1,2})([/.-])([0-9]{1,2})\\2([0-9]{4}|[0-9]{2})"
                     "(?:\\s+([0-9]{1,2}):([0-9]{2})(?::([0-9]{2})(?:\\.([0-9]{1,3}))?)?)?$"));
  static const QRegularExpression iso(QStringLiteral(
      "^([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})"
      "(?:(?:\\s+|T)([0-9]{1,2}):([0-9]{2})(?::([0-9]{2})(?:\\.([0-9]{1,3}))?)?)?$"));
  const QString t = text.trimmed();
  int day = 0, month = 0, year = 0, timeGroup = 0;
  QRegularExpressionMatch m = dayFirst.match(t);
  if (m.hasMatch()) {
    day = m.captured(1).toInt();
    month = m.captured(3).toInt();
    year = m.captured(4).toInt();
    // Decided by the digits typed, not by the value: "49" gives 2049 and "50" gives 1950, but
    // "0050" remains the year 50.
    if (m.captured(4).size() == 2) year += year <= kTwoDigitYearPivot ? 2000 : 1900;
    // Index of the hour group; minutes, seconds and fraction follow it in both patterns, so the
    // code below serves either. The captured separator makes it 5 here against 4 for ISO.
    timeGroup = 5;
  } else {
    m = iso.match(t);
    if (!m.hasMatch()) return {};
    year = m.captured(1).toInt();
    month = m.captured(2).toInt();
    day = m.captured(3).toInt();
    timeGroup = 4;
  }
  // The patterns limit only the number of digits; 31/02/2024 gets this far and is turned away by
  // the calendar.
  const QDate date(year, month, day);
  if (!date.isValid()) return {};
  QTime time(0, 0);
  if (m.hasCaptured(timeGroup)) {
    // The digits are a decimal fraction, not a count of milliseconds: "5" is padded to "500" and
    // "05" to "050". Seconds left out capture nothing and read as 0.
    QString millis = m.captured(timeGroup + 3);
    while (!millis.isEmpty() && millis.size() < 3) millis.append(QLatin1Char('0'));
    time = QTime(m.captured(timeGroup).toInt(), m.captured(timeGroup + 1).toInt(),
                 m.captured(timeGroup + 2).toInt(), millis.toInt());
    if (!time.isValid()) return {};
  }
  return QDateTime(date, time);
}

// Counts code points, not UTF-16 units: a character beyond U+FFFF takes two units in a QString but
// counts once, at its high surrogate.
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
    // One character above U+00FF switches the whole text to UTF-8: "ñ" alone is one byte, but "ñ€"
    // takes five. The limit is therefore checked on the resulting bytes.
    const bool latin1 =
        std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() <= 0xFF; });
    bytes = latin1 ? text.toLatin1() : text.toUtf8();
  }
  if (maxBytes > 0 && bytes.size() > maxBytes) TooLong(fieldName, maxBytes);
  return bytes;
}

}  // namespace

QString UnrepresentableText(const QString& fieldName) {
  return QStringLiteral(
             "El texto del campo %1 contiene caracteres que su juego de caracteres "
             "no admite")
      .arg(fieldName);
}

QVariant CoerceValue(FieldType type, int maxChars, const QVariant& value, const QString& fieldName,
                     bool octets) {
  if (!value.isValid() || value.isNull()) return {};
  // Must come before the switch, whose String case would turn the bytes into text. maxChars limits
  // bytes here.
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
        // A time alone has no day, so only a Time column accepts it.
        if (type != FieldType::Time) NotADate(value.toTime().toString(), fieldName);
        const QTime t = value.toTime();
        if (!t.isValid()) NotADate(value.toString(), fieldName);
        return t;
      } else {
        const QString text = value.toString();
        if (text.trimmed().isEmpty()) return {};
        // Text with a date in front fails these formats and goes on to ParseDateTime; the date is
        // dropped at the end, so "1/2/2024 8:30" gives 8:30.
        if (type == FieldType::Time) {
          // "z": the fraction as typed, ".5" half a second.
          for (const char* f : {"h:mm:ss", "h:mm", "h:mm:ss.z"}) {
            const QTime t = QTime::fromString(text.trimmed(), QString::fromLatin1(f));
            if (t.isValid()) return t;
          }
        }
        dt = ParseDateTime(text);
        if (!dt.isValid()) NotADate(text, fieldName);
      }
      // Catches a QDateTime or QDate that arrived invalid; typed text was already checked above.
      if (!dt.isValid()) NotADate(value.toString(), fieldName);
      if (type == FieldType::Date) return dt.date();
      if (type == FieldType::Time) return dt.time();
      return dt;
    }
    case FieldType::TextBlob:
      // Bytes pass through unchanged and should already be UTF-8, which is how TextOf reads them.
      // Blobs are not held to maxChars.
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
  // Blanks are content in text columns, so a text of two spaces is kept there.
  if (type == FieldType::String || type == FieldType::TextBlob)
    return CoerceValue(type, maxChars, text, fieldName, octets);
  // Has to be settled before CoerceValue, whose integer kinds would refuse blank text as not a
  // number.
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
      const QDate d = dt.date();
      const QTime t = dt.time();
      if (!FormattedHere(d))
        return dt.toString(t == QTime(0, 0) ? QStringLiteral("dd/MM/yyyy")
                                            : QStringLiteral("dd/MM/yyyy hh:mm:ss"));
      std::string text;
      // The milliseconds are not shown but help decide midnight: 00:00:00.500 still gets "
      // 00:00:00", while exact midnight leaves the date alone.
      AppendTimestampText(text, d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(),
                          t.msec());
      return Latin1Text(text);
    }
    case FieldType::Date: {
      const QDate d = value.toDate();
      if (!FormattedHere(d)) return d.toString(QStringLiteral("dd/MM/yyyy"));
      std::string text;
      AppendDateText(text, d.year(), d.month(), d.day());
      return Latin1Text(text);
    }
    case FieldType::Time: {
      const QTime t = value.toTime();
      if (!t.isValid()) return {};
      std::string text;
      AppendTimeText(text, t.hour(), t.minute(), t.second());
      return Latin1Text(text);
    }
    case FieldType::TextBlob:
      return QString::fromUtf8(value.toByteArray());
    case FieldType::BinaryBlob:
      // Binary content is shown as empty text, just as null is.
      return {};
    default:
      return value.toString();
  }
}
