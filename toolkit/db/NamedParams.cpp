/*
 * Rewrites SQL in one pass from left to right, adding to the output text and the name list
 * together so that the nth marker matches the nth name. Quoted runs and comments are copied whole,
 * which keeps a colon or question mark inside them from becoming a parameter.
 */
#include "toolkit/db/NamedParams_p.h"

namespace {

bool IsNameChar(QChar c) {
  return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

}  // namespace

NamedParams NamedParams::Parse(const QString& sql) {
  NamedParams out;
  out.sql.reserve(sql.size());
  const qsizetype n = sql.size();
  qsizetype i = 0;
  auto copyUntil = [&](QChar close) {
    // Copies a quoted run; a doubled quote stays inside it.
    out.sql += sql.at(i++);
    while (i < n) {
      const QChar c = sql.at(i++);
      out.sql += c;
      if (c == close) {
        if (i < n && sql.at(i) == close) {
          out.sql += sql.at(i++);
          continue;
        }
        break;
      }
    }
  };
  while (i < n) {
    const QChar c = sql.at(i);
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      copyUntil(c);
    } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
      while (i < n && sql.at(i) != QLatin1Char('\n')) out.sql += sql.at(i++);
    } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
      // A comment that is never closed runs to the end of the text, so nothing after it is taken
      // for a parameter.
      const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
      const qsizetype stop = end < 0 ? n : end + 2;
      out.sql += sql.mid(i, stop - i);
      i = stop;
    } else if (c == QLatin1Char(':') && i + 1 < n && IsNameChar(sql.at(i + 1))) {
      qsizetype j = i + 1;
      while (j < n && IsNameChar(sql.at(j))) ++j;
      // A repeated name is listed each time: "A = :ID OR B = :ID" gives two markers and the names
      // ID, ID, so the value must be bound to both.
      out.names << sql.mid(i + 1, j - i - 1);
      out.sql += QLatin1Char('?');
      i = j;
    } else if (c == QLatin1Char('?')) {
      out.names << QString();
      out.sql += c;
      ++i;
    } else {
      out.sql += c;
      ++i;
    }
  }
  return out;
}
