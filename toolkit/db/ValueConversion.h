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
// Decimal comma, dd/MM/yyyy dates with the time when it is not midnight. Octets show one
// character per byte (Latin-1), so that the shown text typed back gives the same bytes.
QString TextOf(FieldType type, const QVariant& value, bool octets = false);
