// The runs of matching values below a row, found going up the index (see FoldedWalkBack_p.h).

#include "toolkit/db/FoldedWalkBack_p.h"

#include <optional>

#include "toolkit/db/DatasetCore_p.h"
#include "toolkit/db/FoldedBound_p.h"
#include "toolkit/db/FoldedWalkSteps_p.h"

namespace {

bool SameText(const QString& a, const QString& b) {
  return !CodePointsBelow(a, b) && !CodePointsBelow(b, a);
}

}  // namespace

MatchBefore LastMatchBefore(DatasetCore& d, int column, const QString& folded, const char* limit) {
  MatchBefore out;
  const fb::Column& c = d.Layout().columns[static_cast<size_t>(column)];
  const QString atLeast = QuotedName(c.name) + QStringLiteral(" >= ?");
  // No limit: the last match of all. A descending order reads the walk from its top.
  const std::optional<QString> limitValue =
      limit ? WalkedTextAt(d, column, limit) : std::optional<QString>();
  if (limit && !limitValue) return out;  // nulls come first: no text before them
  const bool upward = !d.Order().front().descending;
  auto justBefore = [&](std::vector<char> next) {
    out.kind = MatchBefore::Kind::JustBefore;
    out.next = std::move(next);
    return out;
  };
  auto unsure = [&] {
    out.kind = MatchBefore::Kind::Unsure;
    return out;
  };
  // The upper end of the last run of matching values below the limit's value so far.
  std::optional<QString> lastRunPast;
  std::optional<QString> lastValue;
  std::optional<QString> bound = NextFoldedBound(nullptr, folded);
  for (int probes = 0; bound; ++probes) {
    if (probes == kMostFoldedProbes) return unsure();
    bound = FittingBound(*bound, c.chars);
    std::vector<char> up;
    if (!d.FirstUpTheWalk(atLeast, {*bound}, up)) break;
    const std::optional<QString> value = WalkedTextAt(d, column, up.data());
    if (!value || CodePointsBelow(*value, *bound) ||
        (lastValue && !CodePointsBelow(*lastValue, *value)))
      return unsure();
    lastValue = value;
    if (limitValue && CodePointsBelow(*limitValue, *value)) break;  // past the limit
    const std::optional<QString> beginning = MatchingBeginning(*value, folded);
    if (!beginning) {
      bound = NextFoldedBound(&*value, folded);
      continue;
    }
    if (limitValue && SameText(*value, *limitValue)) {
      // The run starts among the limit's ties: some lie before it unless it is their first.
      std::vector<char> first;
      if (!d.FindBeyond(QuotedName(c.name) + QStringLiteral(" = ?"), {*value}, nullptr, upward,
                        first))
        return unsure();
      if (!d.SamePlace(first.data(), limit))
        return justBefore(std::vector<char>(limit, limit + d.Layout().length));
      break;
    }
    const std::optional<QString> past = PastEveryTextBeginning(*beginning);
    if (!past && !limit) return unsure();
    if (!past || (limitValue && CodePointsBelow(*limitValue, *past)))  // the limit lies inside
      return justBefore(std::vector<char>(limit, limit + d.Layout().length));
    lastRunPast = past;
    bound = past;
  }
  if (!lastRunPast) return out;
  // The run ends just before the first row at or above its upper end, or at the walk's top.
  std::vector<char> next;
  if (d.FindBeyond(atLeast, {*lastRunPast}, nullptr, upward, next))
    return justBefore(std::move(next));
  if (limit) return unsure();
  out.kind = MatchBefore::Kind::AtTop;
  return out;
}
