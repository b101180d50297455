#include "toolkit/db/MessageLayout_p.h"

#include <QDateTime>
#include <cmath>
#include <cstring>
#include <limits>

#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/FirebirdApi_p.h"
#include "toolkit/db/ValueConversion_p.h"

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

QDate DateOf(ISC_DATE d) {
  unsigned y = 0, m = 0, day = 0;
  Util()->decodeDate(d, &y, &m, &day);
  return QDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(day));
}

QTime TimeOf(ISC_TIME t) {
  unsigned h = 0, mi = 0, s = 0, frac = 0;
  Util()->decodeTime(t, &h, &mi, &s, &frac);
  return QTime(static_cast<int>(h), static_cast<int>(mi), static_cast<int>(s),
               static_cast<int>(frac / 10));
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

}  // namespace

QVariant Decode(const Column& c, const char* message) {
  if (c.IsNull(message)) return {};
  const char* p = message + c.offset;
  switch (c.sqlType) {
    case SQL_SHORT:
      if (c.scale < 0) return Read<short>(p) / Power10(-c.scale);
      return static_cast<int>(Read<short>(p));
    case SQL_LONG:
      if (c.scale < 0) return Read<ISC_LONG>(p) / Power10(-c.scale);
      return static_cast<int>(Read<ISC_LONG>(p));
    case SQL_INT64:
      if (c.scale < 0) return static_cast<double>(Read<ISC_INT64>(p)) / Power10(-c.scale);
      return static_cast<qlonglong>(Read<ISC_INT64>(p));
    case SQL_FLOAT:
      return static_cast<double>(Read<float>(p));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return Read<double>(p);
    case SQL_BOOLEAN:
      return static_cast<int>(Read<unsigned char>(p));
    case SQL_TIMESTAMP: {
      const ISC_TIMESTAMP ts = Read<ISC_TIMESTAMP>(p);
      return QDateTime(DateOf(ts.timestamp_date), TimeOf(ts.timestamp_time));
    }
    case SQL_TYPE_DATE:
      return DateOf(Read<ISC_DATE>(p));
    case SQL_TYPE_TIME:
      return TimeOf(Read<ISC_TIME>(p));
    case SQL_VARYING: {
      const unsigned short n = Read<unsigned short>(p);
      if (c.IsOctets()) return QByteArray(p + 2, n);
      if (c.IsUntypedText()) return QString::fromLatin1(p + 2, n);
      return QString::fromUtf8(p + 2, n);
    }
    case SQL_TEXT: {
      if (c.IsOctets()) return QByteArray(p, static_cast<int>(c.length));
      // CHAR columns come padded with spaces up to their byte length.
      unsigned n = c.length;
      while (n > 0 && p[n - 1] == ' ') --n;
      if (c.IsUntypedText()) return QString::fromLatin1(p, static_cast<int>(n));
      return QString::fromUtf8(p, static_cast<int>(n));
    }
    case SQL_BLOB:
      return QByteArray(p, sizeof(ISC_QUAD));
    default:
      return {};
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
