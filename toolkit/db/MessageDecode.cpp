// A column's value read out of a message: as a QVariant, as the text a reader writes out, or as
// a blob's id.

#include <QDateTime>
#include <optional>

#include "toolkit/db/FirebirdApi_p.h"
#include "toolkit/db/MessageBytes_p.h"
#include "toolkit/db/MessageLayout_p.h"
#include "toolkit/db/ValueText_p.h"

namespace fb {

namespace {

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

}  // namespace fb
