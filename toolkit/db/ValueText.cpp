#include "toolkit/db/ValueText_p.h"

#include <QString>
#include <charconv>
#include <cmath>

namespace {

// 15 significant digits through Qt, in fixed notation: for the numbers the quick path below
// leaves out (more than 15 significant digits, very large or very small, not finite).
void AppendNumberTextThroughQt(std::string& out, double value) {
  QString text = QString::number(value, 'g', 15);
  const qsizetype e = text.indexOf(QLatin1Char('e'));
  if (e >= 0) {
    const int exponent = text.mid(e + 1).toInt();
    text = QString::number(value, 'f', qMax(0, 14 - exponent));
    if (text.contains(QLatin1Char('.'))) {
      while (text.endsWith(QLatin1Char('0'))) text.chop(1);
      if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    }
  }
  text.replace(QLatin1Char('.'), QLatin1Char(','));
  out += text.toStdString();
}

void AppendTwoDigits(std::string& out, int n) {
  out += static_cast<char>('0' + n / 10 % 10);
  out += static_cast<char>('0' + n % 10);
}

}  // namespace

void AppendNumberText(std::string& out, double value) {
  // The shortest digits that read back as the value. When there are at most 15 of them they
  // are also the value rounded to 15 significant digits (15-digit decimals lie several units
  // in the last place apart, and these are within half a unit of the value), and from 1e-4 to
  // below 1e15 the text is those digits with the comma placed.
  if (value == 0) {  // -0 too, which Qt shows as 0
    out += '0';
    return;
  }
  char buffer[32];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (error != std::errc() || !std::isfinite(value)) return AppendNumberTextThroughQt(out, value);
  const char* p = buffer;
  const bool negative = *p == '-';
  if (negative) ++p;
  char digits[20];
  int count = 0;
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') digits[count++] = *p;
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+'), end, exponent);
  if (count > 15 || exponent < -4 || exponent >= 15) return AppendNumberTextThroughQt(out, value);
  if (negative) out += '-';
  if (exponent < 0) {
    out += "0,";
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out.append(digits, static_cast<size_t>(count));
    return;
  }
  const int whole = exponent + 1;
  if (count <= whole) {
    out.append(digits, static_cast<size_t>(count));
    out.append(static_cast<size_t>(whole - count), '0');
    return;
  }
  out.append(digits, static_cast<size_t>(whole));
  out += ',';
  out.append(digits + whole, static_cast<size_t>(count - whole));
}

void AppendIntegerText(std::string& out, long long value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendDateText(std::string& out, int year, int month, int day) {
  AppendTwoDigits(out, day);
  out += '/';
  AppendTwoDigits(out, month);
  out += '/';
  AppendTwoDigits(out, year / 100);
  AppendTwoDigits(out, year);
}

void AppendTimeText(std::string& out, int hour, int minute, int second) {
  AppendTwoDigits(out, hour);
  out += ':';
  AppendTwoDigits(out, minute);
  out += ':';
  AppendTwoDigits(out, second);
}

void AppendTimestampText(std::string& out, int year, int month, int day, int hour, int minute,
                         int second, int millisecond) {
  AppendDateText(out, year, month, day);
  if (hour == 0 && minute == 0 && second == 0 && millisecond == 0) return;
  out += ' ';
  AppendTimeText(out, hour, minute, second);
}
