#include "app/MenuAccelerators.h"

namespace {
QChar KeyOf(QChar c) {
  return c.toUpper();
}
}  // namespace

QString MenuAccelerators::Mark(const QString& caption) {
  // A caption that already carries a mark keeps it ("&&" is a literal ampersand, not a mark).
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != QLatin1Char('&')) continue;
    if (caption[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    used_.insert(KeyOf(caption[i + 1]));
    return caption;
  }
  for (qsizetype i = 0; i < caption.size(); ++i) {
    const QChar c = caption[i];
    if (c == QLatin1Char('&') || !c.isLetterOrNumber() || used_.contains(KeyOf(c))) continue;
    used_.insert(KeyOf(c));
    QString marked = caption;
    marked.insert(i, QLatin1Char('&'));
    return marked;
  }
  return caption;
}
