#pragma once
// One column of a dataset's current record. Owned by its dataset.
//
// Values: integers and small integers as int, double precision as double, strings as QString,
// timestamps as QDateTime, blobs as QByteArray (text blobs too; read on demand), null as an
// invalid QVariant. Setting a value that does not fit (text in a number, a string longer than
// its column, an invalid date) raises a Spanish DatabaseError and leaves the record as it was.

#include <QByteArray>
#include <QString>
#include <QVariant>

class Dataset;

enum class FieldType {
  Integer,
  SmallInt,
  BigInt,
  Double,
  String,
  Timestamp,
  Date,
  Time,
  TextBlob,
  BinaryBlob
};

class Field {
 public:
  virtual ~Field() = default;

  virtual const QString& FieldName() const = 0;
  virtual FieldType DataType() const = 0;
  virtual int Size() const = 0;  // characters for strings, 0 otherwise
  virtual int Index() const = 0;
  virtual bool Visible() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual Dataset& DataSet() const = 0;

  virtual bool IsNull() const = 0;
  virtual QVariant Value() const = 0;
  virtual void SetValue(const QVariant& value) = 0;
  // Text for edits and grids: decimal comma, dates as dd/MM/yyyy (with hh:mm:ss when the
  // time is not midnight), blobs as "(MEMO)" / "(BLOB)" in grids.
  virtual QString DisplayText() const = 0;
  // The text an edit box shows and edits (a text blob's whole content).
  virtual QString EditText() const = 0;
  // Parses text typed by the user; empty text means null.
  virtual void SetText(const QString& text) = 0;
  bool IsBlob() const {
    return DataType() == FieldType::TextBlob || DataType() == FieldType::BinaryBlob;
  }
};
