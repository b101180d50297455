#pragma once
// Private to the data layer: turns ":NAME" parameters into positional "?" markers, leaving
// string literals, quoted identifiers and comments alone. Plain data; owns nothing.

#include <QString>
#include <QStringList>

struct NamedParams {
  QString sql;        // with "?" in place of each ":NAME"
  QStringList names;  // one per "?", in order (empty for a "?" written as such)

  static NamedParams Parse(const QString& sql);
};
