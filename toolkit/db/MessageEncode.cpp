// A value written into a column of a message, checked against what the column holds (range,
// decimals, length, characters), and a blob's id set.

#include <QDateTime>
#include <cmath>
#include <cstring>
#include <limits>

#include "toolkit/db/DatabaseError.h"
#include "toolkit/db/FirebirdApi_p.h"
#include "toolkit/db/MessageBytes_p.h"
#include "toolkit/db/MessageLayout_p.h"
#include "toolkit/db/ValueConversion_p.h"

namespace fb {

namespace {

ISC_DATE EncodeDate(const QDate& d) {
  return Util()->encodeDate(static_cast<unsigned>(d.year()), static_cast<unsigned>(d.month()),
                            static_cast<unsigned>(d.day()));
}

// ISC_TIME counts ten-thousandths of a second, so the milliseconds are multiplied by ten: 250 ms
// go in as 2500.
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
  // Checked before the conversion because Latin-1 ends at U+00FF: 'é' (U+00E9) becomes the single
  // byte E9, while '€' (U+20AC) has no byte of its own and raises the error.
  for (QChar ch : text)
    if (ch.unicode() > 0xFF) throw DatabaseError(UnrepresentableText(fieldName));
  return text.toLatin1();
}

}  // namespace

// Stores only the id and clears the null flag; the blob itself must already exist, as when
// SetParam first writes it with WriteBlob.
void SetBlobId(const Column& c, char* message, const ISC_QUAD& id) {
  Write(message + c.offset, id);
  c.SetNull(message, false);
}

// The checks come before the first write into the column, so a refused value leaves the message as
// it was. The buffer must be as long as the layout's message, since the value and its null flag go
// to fixed offsets.
void Encode(const Column& c, char* message, const QVariant& value, const QString& fieldName) {
  if (!value.isValid() || value.isNull()) {
    // The flag alone makes the column null. The old value bytes stay behind it, so readers must
    // test the flag first.
    c.SetNull(message, true);
    return;
  }
  char* p = message + c.offset;
  auto outOfRange = [&] {
    throw DatabaseError(
        QStringLiteral("El valor '%1' está fuera del rango permitido para el campo %2")
            .arg(TextOf(FieldType::Double, value), fieldName));
  };
  // min and max bound the stored integer, not the value shown: a short with scale -2 takes -327.68
  // to 327.67. The check must precede the caller's cast, which would turn 40000 into -25536 in a
  // short.
  auto integral = [&](double min, double max) -> ISC_INT64 {
    if (c.scale < 0) {
      // With scale -2, 12.34 becomes 1234 and is stored; 12.345 becomes about 1234.5, half a unit
      // from the nearest integer, and is refused.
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
    // The double above serves only the range check. Converting the value itself keeps the digits
    // of integers above 2^53, which a double cannot hold exactly.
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
      // The order of the tests matters: a QByteArray goes in unconverted whatever the column's
      // character set, and only then does the character set decide how text becomes bytes.
      const QByteArray bytes = value.typeId() == QMetaType::QByteArray || c.IsOctets()
                                   ? OctetsOrUtf8(c, value)
                               : c.IsUntypedText() ? UntypedBytes(value.toString(), fieldName)
                                                   : value.toString().toUtf8();
      // The limit is in bytes, though the message speaks of characters: a UTF8 column of 10
      // characters holds 40 bytes, so 41 are refused.
      if (static_cast<unsigned>(bytes.size()) > c.length)
        throw DatabaseError(
            QStringLiteral("El texto es demasiado largo para el campo %1 (máximo %2 caracteres)")
                .arg(fieldName)
                .arg(c.chars));
      if (c.sqlType == SQL_VARYING) {
        // A varying value is a two-byte length followed by its bytes. What lies beyond that length
        // is left over from earlier values and means nothing.
        Write<unsigned short>(p, static_cast<unsigned short>(bytes.size()));
        std::memcpy(p + 2, bytes.constData(), static_cast<size_t>(bytes.size()));
      } else {
        // A fixed-length column has no length of its own, so all c.length bytes must be filled;
        // SameValue compares the padding too.
        std::memcpy(p, bytes.constData(), static_cast<size_t>(bytes.size()));
        // The engine pads octets with zero bytes and text with spaces.
        std::memset(p + bytes.size(), c.IsOctets() ? '\0' : ' ',
                    c.length - static_cast<unsigned>(bytes.size()));
      }
      break;
    }
    default:
      // Blobs end up here as well: their content never passes through Encode, only their id
      // through SetBlobId.
      throw DatabaseError(
          QStringLiteral("El campo %1 no admite este tipo de valor").arg(fieldName));
  }
  c.SetNull(message, false);
}

}  // namespace fb
