// Bounds of an index walk over the spellings of a folded text.
//
// A value that does not match differs from the text at some character. Every value between it
// and the least text that changes that character to a larger one the text allows (or, when
// none is larger, an earlier character) cannot match either, so the walk jumps there.

#include "toolkit/db/FoldedBound_p.h"

#include <algorithm>
#include <vector>

#include "toolkit/db/DatasetShape_p.h"

namespace {

QString OneCharacter(char32_t code) {
  return QString::fromUcs4(&code, 1);
}

// Whether a character whose folded form is f can stand where the rest of the text is.
bool Fits(const QString& f, const QString& rest) {
  return f.isEmpty() || rest.startsWith(f) || f.startsWith(rest);
}

// The least character above `above` (0: any) that can stand where the rest of the text is.
std::optional<char32_t> LeastFitting(const QString& rest, char32_t above) {
  std::optional<char32_t> least;
  auto consider = [&](char32_t c) {
    if (c > above && (!least || c < *least) && Fits(shape::Folded(OneCharacter(c)), rest))
      least = c;
  };
  for (const char32_t c : shape::SpellingsOf(char32_t(rest.toUcs4().value(0)))) {
    if (c > above) {
      consider(c);
      if (least && *least <= c) break;  // ascending: the first that fits is the least
    }
  }
  for (const char32_t c : shape::FoldedAway()) {
    if (c > above) {
      consider(c);
      break;
    }
  }
  return least;
}

QString TrimmedEnd(const QString& text) {
  qsizetype n = text.size();
  while (n > 0 && text.at(n - 1) == QLatin1Char(' ')) --n;
  return text.left(n);
}

}  // namespace

bool FoldedStartsWith(const QString& value, const QString& folded) {
  return shape::Folded(value).startsWith(folded);
}

std::optional<QString> NextFoldedBound(const QString* value, const QString& folded) {
  if (folded.isEmpty()) return std::nullopt;
  const QList<uint> v = value ? value->toUcs4() : QList<uint>();
  // How much of the text each character of the value stands for, up to the first that differs.
  std::vector<qsizetype> offsets;
  qsizetype off = 0;
  qsizetype k = 0;
  for (; k < v.size(); ++k) {
    offsets.push_back(off);
    if (off >= folded.size()) return std::nullopt;  // it matches
    const QString f = shape::Folded(OneCharacter(char32_t(v[k])));
    const QString rest = folded.mid(off);
    if (f.isEmpty()) continue;
    if (rest.startsWith(f)) {
      off += f.size();
      continue;
    }
    if (f.startsWith(rest)) return std::nullopt;  // it matches
    break;
  }
  if (k == v.size()) {
    if (off >= folded.size()) return std::nullopt;
    offsets.push_back(off);
  }
  // From the character that differs back to the first: the least larger one that fits.
  for (qsizetype p = k; p >= 0; --p) {
    const char32_t above = p < v.size() ? char32_t(v[p]) : 0;
    const std::optional<char32_t> c = LeastFitting(folded.mid(offsets[size_t(p)]), above);
    if (!c) continue;
    QString bound =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(v.constData()), p) + OneCharacter(*c);
    // A space at the end compares as nothing: the least that can follow it goes with it.
    qsizetype at = offsets[size_t(p)] + shape::Folded(OneCharacter(*c)).size();
    while (bound.endsWith(QLatin1Char(' ')) && at < folded.size()) {
      const std::optional<char32_t> next = LeastFitting(folded.mid(at), 0);
      if (!next) break;
      bound += OneCharacter(*next);
      at += shape::Folded(OneCharacter(*next)).size();
    }
    return bound;
  }
  return std::nullopt;
}

bool CodePointsBelow(const QString& a, const QString& b) {
  const QList<uint> x = TrimmedEnd(a).toUcs4();
  const QList<uint> y = TrimmedEnd(b).toUcs4();
  return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

std::optional<QString> MatchingBeginning(const QString& value, const QString& folded) {
  const QList<uint> v = value.toUcs4();
  for (qsizetype n = 0; n <= v.size(); ++n) {
    const QString beginning =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(v.constData()), n);
    if (shape::Folded(beginning).startsWith(folded)) return beginning;
  }
  return std::nullopt;
}

std::optional<QString> PastEveryTextBeginning(const QString& beginning) {
  QList<uint> v = beginning.toUcs4();
  // The last character that can grow grows by one; those after it are dropped.
  while (!v.isEmpty() && v.back() >= 0x10FFFF) v.pop_back();
  if (v.isEmpty()) return std::nullopt;
  v.back() = v.back() == 0xD7FF ? 0xE000 : v.back() + 1;  // over the surrogates' codes
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(v.constData()), v.size());
}
