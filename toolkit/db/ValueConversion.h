#pragma once
// Private to the data layer: turning what a caller hands over (a QVariant of any type, or text
// typed by a user) into the value a column of a given kind holds, with a Spanish error when it
// does not fit, and the text a value is shown as. Plain functions; owns nothing.

#include <QString>
#include <QVariant>

#include "toolkit/db/Field.h"

// The value in the canonical type of the kind (int, qlonglong, double, QString, QDateTime,
// QDate, QTime, QByteArray), or an invalid QVariant for null. maxChars 0: no length limit.
QVariant CoerceValue(FieldType type, int maxChars, const QVariant& value, const QString& fieldName);
// Text typed by a user; empty text is null.
QVariant ParseText(FieldType type, int maxChars, const QString& text, const QString& fieldName);
// Decimal comma, dd/MM/yyyy dates with the time when it is not midnight.
QString TextOf(FieldType type, const QVariant& value);
