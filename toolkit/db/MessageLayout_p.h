#pragma once
// Private to the data layer: where each column sits in a Firebird message, and the conversion
// between a column's raw bytes and a QVariant. Owns nothing; works on buffers of its callers.

#include <firebird/Interface.h>

#include <QString>
#include <QVariant>
#include <string>
#include <vector>

#include "toolkit/db/Field.h"

namespace fb {

struct Column {
  QString name;  // the column's alias as the statement returns it
  QString relation;
  unsigned sqlType = 0;  // without the nullable bit
  int subType = 0;
  int scale = 0;
  unsigned length = 0;  // bytes in the message
  unsigned charSet = 0;
  unsigned offset = 0;
  unsigned nullOffset = 0;
  FieldType fieldType = FieldType::String;
  int chars = 0;  // characters for strings
  bool nullable = true;

  bool IsNull(const char* message) const {
    return *reinterpret_cast<const short*>(message + nullOffset) != 0;
  }
  void SetNull(char* message, bool null) const {
    *reinterpret_cast<short*>(message + nullOffset) = null ? -1 : 0;
  }
  bool IsBlob() const { return sqlType == SQL_BLOB; }
  // Raw bytes (CHARACTER SET OCTETS, RDB$DB_KEY among them): QByteArray, never text.
  bool IsOctets() const {
    return charSet == kOctetsCharSet && (sqlType == SQL_TEXT || sqlType == SQL_VARYING);
  }
  // CHARACTER SET NONE: bytes the engine never transliterates. Shown one character per byte
  // (Latin-1) and written back the same way, so every byte survives an edit unchanged.
  bool IsUntypedText() const {
    return charSet == kNoneCharSet && (sqlType == SQL_TEXT || sqlType == SQL_VARYING);
  }
  static constexpr unsigned kNoneCharSet = 0;
  static constexpr unsigned kOctetsCharSet = 1;
};

struct Layout {
  std::vector<Column> columns;
  unsigned length = 0;

  // Reads the metadata of a statement's input or output message.
  static Layout From(Firebird::IMessageMetadata* metadata);
  int IndexOf(const QString& name) const;  // -1 when missing
};

// Bytes per character of the connection's character set (UTF8).
constexpr int kBytesPerChar = 4;

// Whether a row's column holds exactly the probe's value (both messages of the same layout).
bool SameValue(const Column& column, const char* row, const char* probe);

// Decodes a non-blob column; null gives an invalid QVariant. Blobs give their id as QByteArray.
QVariant Decode(const Column& column, const char* message);
// Appends a non-null, non-blob column's text as TextOf shows its decoded value, in UTF-8,
// formatted straight from the message; false (nothing appended) for a type it does not know.
bool AppendText(const Column& column, const char* message, std::string& out);
// Encodes a value (already of a sensible type) into the column. A value that does not fit
// raises DatabaseError naming fieldName.
void Encode(const Column& column, char* message, const QVariant& value, const QString& fieldName);
// Raw blob id of a blob column.
ISC_QUAD BlobId(const Column& column, const char* message);
void SetBlobId(const Column& column, char* message, const ISC_QUAD& id);

FieldType FieldTypeOf(unsigned sqlType, int subType, int scale);

}  // namespace fb
