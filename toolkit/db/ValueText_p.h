#pragma once
// Private to the data layer: the text a number, date or time is shown as (see TextOf), written
// as bytes (ASCII, hence UTF-8) onto the end of a buffer. TextOf shows its values through these,
// and a reader that writes every row out (the CSV export) formats straight from the message
// with them, so both agree byte for byte. Plain functions; own nothing.

#include <string>

// Decimal comma without grouping and never an exponent: the shortest text that reads back as
// the same double, cut to 15 significant digits.
void AppendNumberText(std::string& out, double value);
void AppendIntegerText(std::string& out, long long value);

// dd/MM/yyyy.
void AppendDateText(std::string& out, int year, int month, int day);
// hh:mm:ss (the milliseconds are not shown).
void AppendTimeText(std::string& out, int hour, int minute, int second);
// The date, then " hh:mm:ss" unless the time is exactly midnight.
void AppendTimestampText(std::string& out, int year, int month, int day, int hour, int minute,
                         int second, int millisecond);
