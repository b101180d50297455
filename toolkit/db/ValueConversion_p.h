#pragma once
// Private to the data layer: turning what a caller hands over (a QVariant of any type, or text
// typed by a user) into the value a column of a given kind holds, with a Spanish error when it
// does not fit, and the text a value is shown as. Plain functions; owns nothing.

#include <QString>
#include <QVariant>

#include "toolkit/db/Field.h"

// octets: a string column of CHARACTER SET OCTETS (a row identifier, a binary code). It holds
// raw bytes, kept as QByteArray and never decoded as UTF-8, which would change or refuse them.

// The value in the canonical type of the kind (int, qlonglong, double, QString, QDateTime,
// QDate, QTime, QByteArray), or an invalid QVariant for null. maxChars 0: no length limit.
QVariant CoerceValue(FieldType type, int maxChars, const QVariant& value, const QString& fieldName,
                     bool octets = false);
// Text typed by a user; empty text is null.
QVariant ParseText(FieldType type, int maxChars, const QString& text, const QString& fieldName,
                   bool octets = false);
// The field's error for a character its column's character set cannot hold.
QString UnrepresentableText(const QString& fieldName);

// Numbers: "," separates the decimals and "." groups thousands in threes ("41.200" is 41200,
// "31.000,75" is 31000.75); a text with no such reading ("1.5") is refused. Integer kinds
// refuse fractions and values beyond their range. Dates: d/m/yyyy, d-m-yyyy, d.m.yyyy or
// yyyy-mm-dd, optionally with h:mm[:ss]; a two-digit year is 2000-2049 for 00-49, else 19yy.

// Decimal comma without grouping and never an exponent (so a shown number reads back as
// itself), dd/MM/yyyy dates with the time when it is not midnight. Octets show one
// character per byte (Latin-1), so that the shown text typed back gives the same bytes.
QString TextOf(FieldType type, const QVariant& value, bool octets = false);
