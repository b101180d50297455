// The next match after a row, found going up the index (see FoldedWalkOn_p.h).

#include "toolkit/db/FoldedWalkOn_p.h"

#include <optional>

#include "toolkit/db/DatasetCore_p.h"
#include "toolkit/db/FoldedBound_p.h"
#include "toolkit/db/FoldedWalkSteps_p.h"

MatchAfter FirstMatchAfter(DatasetCore& d, int column, const QString& folded, const char* limit) {
  MatchAfter out;
  const fb::Column& c = d.Layout().columns[static_cast<size_t>(column)];
  const QString name = QuotedName(c.name);
  auto found = [&](std::vector<char> row) {
    out.kind = MatchAfter::Kind::Found;
    out.row = std::move(row);
    return out;
  };
  auto unsure = [&] {
    out.kind = MatchAfter::Kind::Unsure;
    return out;
  };
  std::optional<QString> lastValue = WalkedTextAt(d, column, limit);
  std::optional<QString> bound;
  if (!lastValue) {
    bound = NextFoldedBound(nullptr, folded);  // nulls come first: every text lies after them
  } else if (const std::optional<QString> beginning = MatchingBeginning(*lastValue, folded)) {
    // The limit lies in a run of matching values: the next row is a match while it is in it.
    const std::optional<QString> past = PastEveryTextBeginning(*beginning);
    if (!past) return unsure();
    std::vector<char> next;
    if (d.FindBeyond(name + QStringLiteral(" < ?"), {*past}, limit, true, next))
      return found(std::move(next));
    bound = past;
  } else {
    bound = NextFoldedBound(&*lastValue, folded);
  }
  for (int probes = 0; bound; ++probes) {
    if (probes == kMostFoldedProbes) return unsure();
    bound = FittingBound(*bound, c.chars);
    std::vector<char> up;
    if (!d.FirstUpTheWalk(name + QStringLiteral(" >= ?"), {*bound}, up)) return out;
    const std::optional<QString> value = WalkedTextAt(d, column, up.data());
    if (!value || CodePointsBelow(*value, *bound) ||
        (lastValue && !CodePointsBelow(*lastValue, *value)))
      return unsure();
    lastValue = value;
    if (MatchingBeginning(*value, folded)) {
      // The first of its ties; above the limit's value, so after the limit.
      std::vector<char> first;
      if (!d.FindBeyond(name + QStringLiteral(" = ?"), {*value}, nullptr, true, first))
        return unsure();
      return found(std::move(first));
    }
    bound = NextFoldedBound(&*value, folded);
  }
  return out;
}
