#include "toolkit/db/MessageLayout_p.h"

#include <QDateTime>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/FirebirdApi_p.h"
#include "toolkit/db/ValueConversion_p.h"
#include "toolkit/db/ValueText_p.h"

namespace fb {

FieldType FieldTypeOf(unsigned sqlType, int subType, int scale) {
  switch (sqlType) {
    case SQL_SHORT:
      return scale < 0 ? FieldType::Double : FieldType::SmallInt;
    case SQL_LONG:
      return scale < 0 ? FieldType::Double : FieldType::Integer;
    case SQL_INT64:
      return scale < 0 ? FieldType::Double : FieldType::BigInt;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return FieldType::Double;
    case SQL_TIMESTAMP:
      return FieldType::Timestamp;
    case SQL_TYPE_DATE:
      return FieldType::Date;
    case SQL_TYPE_TIME:
      return FieldType::Time;
    case SQL_BLOB:
      return subType == 1 ? FieldType::TextBlob : FieldType::BinaryBlob;
    case SQL_BOOLEAN:
      return FieldType::SmallInt;
    default:
      return FieldType::String;
  }
}

Layout Layout::From(Firebird::IMessageMetadata* metadata) {
  Status status;
  Layout layout;
  const unsigned count = metadata->getCount(&status);
  status.Check();
  layout.columns.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    Column c;
    c.name = QString::fromUtf8(metadata->getAlias(&status, i));
    c.relation = QString::fromUtf8(metadata->getRelation(&status, i));
    c.sqlType = metadata->getType(&status, i) & ~1u;
    c.subType = metadata->getSubType(&status, i);
    c.scale = metadata->getScale(&status, i);
    c.length = metadata->getLength(&status, i);
    c.charSet = metadata->getCharSet(&status, i);
    c.offset = metadata->getOffset(&status, i);
    c.nullOffset = metadata->getNullOffset(&status, i);
    c.nullable = metadata->isNullable(&status, i);
    status.Check();
    c.fieldType = FieldTypeOf(c.sqlType, c.subType, c.scale);
    if (c.fieldType == FieldType::String) {
      // Octets (charset 1) hold one byte per character; UTF8 text up to four.
      c.chars = (c.charSet == Column::kOctetsCharSet || c.charSet == 0)
                    ? static_cast<int>(c.length)
                    : static_cast<int>(c.length) / kBytesPerChar;
    }
    layout.columns.push_back(std::move(c));
  }
  layout.length = metadata->getMessageLength(&status);
  status.Check();
  return layout;
}

int Layout::IndexOf(const QString& name) const {
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  return -1;
}

// Whether a row's column holds exactly the probe (encoded into the same column layout).
bool SameValue(const Column& c, const char* row, const char* probe) {
  const bool rowNull = c.IsNull(row);
  if (rowNull || c.IsNull(probe)) return rowNull == c.IsNull(probe);
  const char* a = row + c.offset;
  const char* b = probe + c.offset;
  if (c.sqlType == SQL_VARYING) {
    unsigned short la = 0, lb = 0;
    std::memcpy(&la, a, 2);
    std::memcpy(&lb, b, 2);
    return la == lb && std::memcmp(a + 2, b + 2, la) == 0;
  }
  if (c.sqlType == SQL_DOUBLE || c.sqlType == SQL_D_FLOAT) {
    double x = 0, y = 0;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x == y;
  }
  if (c.sqlType == SQL_FLOAT) {
    float x = 0, y = 0;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    return x == y;
  }
  return std::memcmp(a, b, c.length) == 0;
}

namespace {

template <typename T>
T Read(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
void Write(char* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

double Power10(int n) {
  return std::pow(10.0, n);
}

struct DateParts {
  unsigned year = 0, month = 0, day = 0;
};

struct TimeParts {
  unsigned hour = 0, minute = 0, second = 0, millisecond = 0;
};

DateParts PartsOf(ISC_DATE d) {
  DateParts parts;
  Util()->decodeDate(d, &parts.year, &parts.month, &parts.day);
  return parts;
}

TimeParts PartsOf(ISC_TIME t) {
  TimeParts parts;
  unsigned fractions = 0;  // ten-thousandths of a second
  Util()->decodeTime(t, &parts.hour, &parts.minute, &parts.second, &fractions);
  parts.millisecond = fractions / 10;
  return parts;
}

QDate DateOf(ISC_DATE d) {
  const DateParts p = PartsOf(d);
  return QDate(static_cast<int>(p.year), static_cast<int>(p.month), static_cast<int>(p.day));
}

QTime TimeOf(ISC_TIME t) {
  const TimeParts p = PartsOf(t);
  return QTime(static_cast<int>(p.hour), static_cast<int>(p.minute), static_cast<int>(p.second),
               static_cast<int>(p.millisecond));
}

// Text stored as UTF-8 as it is; bytes that are not valid UTF-8 go the way of QString, which
// puts a replacement character for each bad sequence.
void AppendUtf8(std::string& out, QByteArrayView bytes) {
  if (bytes.isValidUtf8()) {
    out.append(bytes.data(), static_cast<size_t>(bytes.size()));
  } else {
    out += QString::fromUtf8(bytes).toStdString();
  }
}

// Bytes shown one character per byte (octets, CHARACTER SET NONE), in UTF-8.
void AppendLatin1(std::string& out, QByteArrayView bytes) {
  for (const char ch : bytes) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x80) {
      out += static_cast<char>(byte);
    } else {
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
}

ISC_DATE EncodeDate(const QDate& d) {
  return Util()->encodeDate(static_cast<unsigned>(d.year()), static_cast<unsigned>(d.month()),
                            static_cast<unsigned>(d.day()));
}

ISC_TIME EncodeTime(const QTime& t) {
  return Util()->encodeTime(static_cast<unsigned>(t.hour()), static_cast<unsigned>(t.minute()),
                            static_cast<unsigned>(t.second()),
                            static_cast<unsigned>(t.msec()) * 10);
}

// A QByteArray as it is; text into an octets column one byte per character (see CoerceValue).
QByteArray OctetsOrUtf8(const Column& c, const QVariant& value) {
  if (value.typeId() == QMetaType::QByteArray) return value.toByteArray();
  return CoerceValue(FieldType::String, 0, value, c.name, c.IsOctets()).toByteArray();
}

// Text into a CHARACTER SET NONE column: one byte per character, as Decode shows it.
QByteArray UntypedBytes(const QString& text, const QString& fieldName) {
  for (QChar ch : text)
    if (ch.unicode() > 0xFF) throw DatabaseError(UnrepresentableText(fieldName));
  return text.toLatin1();
}

// A numeric column's value: exact for the integer kinds, a double for the scaled and floating
// ones; nullopt for a column of another kind.
struct Number {
  bool real = false;
  double d = 0;
  qlonglong i = 0;
};

template <typename T>
Number Scaled(const Column& c, const char* p) {
  const T raw = Read<T>(p);
  if (c.scale < 0) return {true, static_cast<double>(raw) / Power10(-c.scale), 0};
  return {false, 0, static_cast<qlonglong>(raw)};
}

std::optional<Number> NumberAt(const Column& c, const char* p) {
  switch (c.sqlType) {
    case SQL_SHORT:
      return Scaled<short>(c, p);
    case SQL_LONG:
      return Scaled<ISC_LONG>(c, p);
    case SQL_INT64:
      return Scaled<ISC_INT64>(c, p);
    case SQL_FLOAT:
      return Number{true, static_cast<double>(Read<float>(p)), 0};
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return Number{true, Read<double>(p), 0};
    case SQL_BOOLEAN:
      return Number{false, 0, Read<unsigned char>(p)};
    default:
      return std::nullopt;
  }
}

// The bytes of a CHAR or VARCHAR column; CHAR text without the spaces that pad it to its
// byte length (octets keep every byte).
QByteArrayView TextBytes(const Column& c, const char* p) {
  if (c.sqlType == SQL_VARYING) return QByteArrayView(p + 2, Read<unsigned short>(p));
  qsizetype n = c.length;
  if (!c.IsOctets())
    while (n > 0 && p[n - 1] == ' ') --n;
  return QByteArrayView(p, n);
}

}  // namespace

QVariant Decode(const Column& c, const char* message) {
  if (c.IsNull(message)) return {};
  const char* p = message + c.offset;
  if (const std::optional<Number> n = NumberAt(c, p)) {
    if (n->real) return n->d;
    if (c.sqlType == SQL_INT64) return n->i;
    return static_cast<int>(n->i);
  }
  switch (c.sqlType) {
    case SQL_TIMESTAMP: {
      const ISC_TIMESTAMP ts = Read<ISC_TIMESTAMP>(p);
      return QDateTime(DateOf(ts.timestamp_date), TimeOf(ts.timestamp_time));
    }
    case SQL_TYPE_DATE:
      return DateOf(Read<ISC_DATE>(p));
    case SQL_TYPE_TIME:
      return TimeOf(Read<ISC_TIME>(p));
    case SQL_VARYING:
    case SQL_TEXT: {
      const QByteArrayView bytes = TextBytes(c, p);
      if (c.IsOctets()) return bytes.toByteArray();
      if (c.IsUntypedText()) return QString::fromLatin1(bytes);
      return QString::fromUtf8(bytes);
    }
    case SQL_BLOB:
      return QByteArray(p, sizeof(ISC_QUAD));
    default:
      return {};
  }
}

bool AppendText(const Column& c, const char* message, std::string& out) {
  const char* p = message + c.offset;
  if (const std::optional<Number> n = NumberAt(c, p)) {
    if (n->real) {
      AppendNumberText(out, n->d);
    } else {
      AppendIntegerText(out, n->i);
    }
    return true;
  }
  switch (c.sqlType) {
    case SQL_TIMESTAMP: {
      const ISC_TIMESTAMP ts = Read<ISC_TIMESTAMP>(p);
      const DateParts d = PartsOf(ts.timestamp_date);
      const TimeParts t = PartsOf(ts.timestamp_time);
      AppendTimestampText(out, static_cast<int>(d.year), static_cast<int>(d.month),
                          static_cast<int>(d.day), static_cast<int>(t.hour),
                          static_cast<int>(t.minute), static_cast<int>(t.second),
                          static_cast<int>(t.millisecond));
      return true;
    }
    case SQL_TYPE_DATE: {
      const DateParts d = PartsOf(Read<ISC_DATE>(p));
      AppendDateText(out, static_cast<int>(d.year), static_cast<int>(d.month),
                     static_cast<int>(d.day));
      return true;
    }
    case SQL_TYPE_TIME: {
      const TimeParts t = PartsOf(Read<ISC_TIME>(p));
      AppendTimeText(out, static_cast<int>(t.hour), static_cast<int>(t.minute),
                     static_cast<int>(t.second));
      return true;
    }
    case SQL_VARYING:
    case SQL_TEXT: {
      const QByteArrayView bytes = TextBytes(c, p);
      if (c.IsOctets() || c.IsUntypedText()) {
        AppendLatin1(out, bytes);
      } else {
        AppendUtf8(out, bytes);
      }
      return true;
    }
    default:
      return false;
  }
}

ISC_QUAD BlobId(const Column& c, const char* message) {
  return Read<ISC_QUAD>(message + c.offset);
}

void SetBlobId(const Column& c, char* message, const ISC_QUAD& id) {
  Write(message + c.offset, id);
  c.SetNull(message, false);
}

void Encode(const Column& c, char* message, const QVariant& value, const QString& fieldName) {
  if (!value.isValid() || value.isNull()) {
    c.SetNull(message, true);
    return;
  }
  char* p = message + c.offset;
  auto outOfRange = [&] {
    throw DatabaseError(
        QStringLiteral("El valor '%1' está fuera del rango permitido para el campo %2")
            .arg(TextOf(FieldType::Double, value), fieldName));
  };
  auto integral = [&](double min, double max) -> ISC_INT64 {
    if (c.scale < 0) {
      const double exact = value.toDouble() * Power10(-c.scale);
      const double scaled = std::round(exact);
      // More decimals than the column keeps are refused, not rounded away; the tolerance
      // only absorbs the binary noise of decimal fractions (2,35 * 100 = 235.00000000000003).
      if (std::fabs(exact - scaled) >
          64 * std::numeric_limits<double>::epsilon() * std::fmax(1.0, std::fabs(exact)))
        throw DatabaseError(
            QStringLiteral("El valor '%1' tiene más decimales de los que admite el campo %2 "
                           "(máximo %3)")
                .arg(TextOf(FieldType::Double, value), fieldName)
                .arg(-c.scale));
      if (scaled < min || scaled > max) outOfRange();
      return static_cast<ISC_INT64>(scaled);
    }
    const double d = value.toDouble();
    if (d < min || d > max) outOfRange();
    return value.toLongLong();
  };
  switch (c.sqlType) {
    case SQL_SHORT:
      Write<short>(p, static_cast<short>(integral(-32768.0, 32767.0)));
      break;
    case SQL_LONG:
      Write<ISC_LONG>(p, static_cast<ISC_LONG>(integral(-2147483648.0, 2147483647.0)));
      break;
    case SQL_INT64:
      Write<ISC_INT64>(p, integral(-9.3e18, 9.3e18));
      break;
    case SQL_FLOAT:
      Write<float>(p, static_cast<float>(value.toDouble()));
      break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      Write<double>(p, value.toDouble());
      break;
    case SQL_BOOLEAN:
      Write<unsigned char>(p, value.toBool() ? 1 : 0);
      break;
    case SQL_TIMESTAMP: {
      const QDateTime dt = value.typeId() == QMetaType::QDate
                               ? QDateTime(value.toDate(), QTime(0, 0))
                               : value.toDateTime();
      ISC_TIMESTAMP ts;
      ts.timestamp_date = EncodeDate(dt.date());
      ts.timestamp_time = EncodeTime(dt.time());
      Write(p, ts);
      break;
    }
    case SQL_TYPE_DATE:
      Write(p, EncodeDate(value.typeId() == QMetaType::QDateTime ? value.toDateTime().date()
                                                                 : value.toDate()));
      break;
    case SQL_TYPE_TIME:
      Write(p, EncodeTime(value.typeId() == QMetaType::QDateTime ? value.toDateTime().time()
                                                                 : value.toTime()));
      break;
    case SQL_VARYING:
    case SQL_TEXT: {
      const QByteArray bytes = value.typeId() == QMetaType::QByteArray || c.IsOctets()
                                   ? OctetsOrUtf8(c, value)
                               : c.IsUntypedText() ? UntypedBytes(value.toString(), fieldName)
                                                   : value.toString().toUtf8();
      if (static_cast<unsigned>(bytes.size()) > c.length)
        throw DatabaseError(
            QStringLiteral("El texto es demasiado largo para el campo %1 (máximo %2 caracteres)")
                .arg(fieldName)
                .arg(c.chars));
      if (c.sqlType == SQL_VARYING) {
        Write<unsigned short>(p, static_cast<unsigned short>(bytes.size()));
        std::memcpy(p + 2, bytes.constData(), static_cast<size_t>(bytes.size()));
      } else {
        std::memcpy(p, bytes.constData(), static_cast<size_t>(bytes.size()));
        // The engine pads octets with zero bytes and text with spaces.
        std::memset(p + bytes.size(), c.IsOctets() ? '\0' : ' ',
                    c.length - static_cast<unsigned>(bytes.size()));
      }
      break;
    }
    default:
      throw DatabaseError(
          QStringLiteral("El campo %1 no admite este tipo de valor").arg(fieldName));
  }
  c.SetNull(message, false);
}

}  // namespace fb
