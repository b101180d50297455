#pragma once
// Private to the data layer: text as the engine's binary collations compare it, for the probes
// that read a part down against an index walk: by code point, trailing spaces ignored.

#include <QString>
#include <string>

namespace downward {

using Text = std::u32string;

constexpr char32_t kSpace = 0x20;
constexpr char32_t kPastLast = 0x110000;  // above every code point

// The value as the engine compares it: code points, without trailing spaces.
inline Text Comparable(const QString& value) {
  QString trimmed = value;
  while (trimmed.endsWith(QLatin1Char(' '))) trimmed.chop(1);
  return trimmed.toStdU32String();
}

inline QString ToQString(const Text& text) {
  return QString::fromStdU32String(text);
}

inline bool StartsWith(const Text& text, const Text& prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// A probe's answer these rules cannot explain: the column's collation is not a binary one.
struct OtherCollation {};

}  // namespace downward
