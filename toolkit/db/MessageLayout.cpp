// Where each column sits in a message, read from a statement's metadata, and whether two
// messages hold the same value in a column.

#include "toolkit/db/MessageLayout_p.h"

#include <cstring>

#include "toolkit/db/FirebirdApi_p.h"

namespace fb {

// A negative scale marks a decimal stored as an integer, so NUMERIC(9,2), kept as a long with
// scale -2, is shown as a Double. Types without a case of their own fall through to String.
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
    // The lowest bit only says that the column may be null; it is cleared so that sqlType can be
    // compared directly with the SQL_ constants.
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
    // chars recovers the declared size from the byte length: VARCHAR(10) in UTF8 reports 40 bytes,
    // and 40 / 4 gives 10. Other field types leave it at 0.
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

// Ignores case and returns the first match, so when two columns share an alias the later one can
// be reached only by its index.
int Layout::IndexOf(const QString& name) const {
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  return -1;
}

// Whether a row's column holds exactly the probe (encoded into the same column layout).
bool SameValue(const Column& c, const char* row, const char* probe) {
  const bool rowNull = c.IsNull(row);
  // Two nulls count as the same and a null never equals a value. This must come first, because the
  // bytes of a null column may be stale.
  if (rowNull || c.IsNull(probe)) return rowNull == c.IsNull(probe);
  const char* a = row + c.offset;
  const char* b = probe + c.offset;
  if (c.sqlType == SQL_VARYING) {
    unsigned short la = 0, lb = 0;
    std::memcpy(&la, a, 2);
    std::memcpy(&lb, b, 2);
    // Only the bytes within the length are compared; those after it may differ between two equal
    // values.
    return la == lb && std::memcmp(a + 2, b + 2, la) == 0;
  }
  // Compared as numbers rather than bytes, so 0.0 and -0.0 are the same value although their sign
  // bits differ.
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
  // Integers, dates, times and fixed-length text have one byte form per value, padding included. A
  // blob is compared by its id, so equal content under two ids counts as different.
  return std::memcmp(a, b, c.length) == 0;
}

}  // namespace fb
